#pragma once
// What the label module's suites share: a host that records every event the module sends
// (and answers those a test asks it to), and the join fixtures as cutting files.

#include "HostBridge.h"
#include "LabelModel.h"
#include "XmlStream.h"
#include "common/EventParams.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QVariant>
#include <functional>

namespace labeltest {

struct SeenEvent
{
    int type = 0;
    QVariantList params;
};

// Installed on the application object; records events in the user range.
class Host : public QObject
{
public:
    Host() { qApp->installEventFilter(this); }
    ~Host() override { qApp->removeEventFilter(this); }

    QList<SeenEvent> seen;
    // Answers by event type; a function sees the parameter list.
    QMap<int, std::function<QVariant(const QVariantList &)>> answers;

    QStringList messages() const
    {
        QStringList out;
        for (const SeenEvent &e : seen) {
            if (e.type == velmor::labeling::MessageEvent)
                out << e.params.value(1).toString();
        }
        return out;
    }
    void clear() { seen.clear(); }
    QList<SeenEvent> ofType(int type) const
    {
        QList<SeenEvent> out;
        for (const SeenEvent &e : seen) {
            if (e.type == type)
                out << e;
        }
        return out;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const int type = int(event->type());
        if (watched != qApp || type < QEvent::User || type == velmor::labeling::ReloadAllEvent
            || type == velmor::labeling::ReloadMachineEvent)
            return false;
        const QVariantList params = velmor::topEventParams();
        seen.append({type, params});
        if (answers.contains(type))
            qApp->setProperty("ReturnParams", answers.value(type)(params));
        return true;
    }
};

inline QString sourceFile(const QString &relative)
{
    return QStringLiteral(VELMOR_SOURCE_DIR "/") + relative;
}

// The panel template of the report library's tests: the panel ID as text and as Code 128.
inline QString panelTemplate()
{
    return sourceFile(QStringLiteral("labelreport/tests/data/panel.lrxml"));
}

inline bool copyOver(const QString &from, const QString &to)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    QFile::remove(to);
    return QFile::copy(from, to);
}

// <stem>.Quenta and <stem>.bak from the join fixtures; returns the cutting file's path.
inline QString cuttingFiles(const QString &stem, bool withCabinet = true)
{
    copyOver(sourceFile(QStringLiteral("labeldata/tests/data/join_boards.xml")), stem + QStringLiteral(".Quenta"));
    if (withCabinet)
        copyOver(sourceFile(QStringLiteral("labeldata/tests/data/join_order.xml")), stem + QStringLiteral(".bak"));
    return stem + QStringLiteral(".Quenta");
}

// Sends a host event (1029, 1039, 1040) to a page and gives the page's answer.
inline QVariant sendToPage(QObject *page, int type)
{
    page->setProperty("ReturnParams", QVariant());
    QEvent event(static_cast<QEvent::Type>(type));
    QCoreApplication::sendEvent(page, &event);
    return page->property("ReturnParams");
}

// The machine's record as its file holds it, read without the configuration manager.
inline PRODENTITY::LabelModel storedRecord(const QString &configDir, const QString &machine)
{
    PRODENTITY::BaseModel element = PRODENTITY::XmlStream::DeserializeXml_Decrypt(
        configDir + QStringLiteral("/Machines/") + machine + QStringLiteral("/LabelConfig.xml"), true);
    return PRODENTITY::LabelModel(&element);
}

// True when the picture holds more than one colour.
inline bool isDrawn(const QImage &image)
{
    if (image.isNull())
        return false;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != first)
                return true;
        }
    }
    return false;
}

} // namespace labeltest
