#include "VelmorTranslator.h"

#include "common/XmlText.h"

#include <QFile>
#include <QLoggingCategory>
#include <QXmlStreamReader>

Q_LOGGING_CATEGORY(lcTranslator, "velmor.translator")

namespace {

QString keyOf(const QString &context, const QString &source, const QString &disambiguation)
{
    return context + QChar(0) + source + QChar(0) + disambiguation;
}

struct Message
{
    QString source;
    QString comment;
    QString translation;
    bool usable = false;
};

// <message>: <source>, <comment> (the disambiguation) and <translation>; the first numerus
// form stands for a plural translation. Unknown elements are skipped.
Message readMessage(QXmlStreamReader &xml)
{
    Message m;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("source")) {
            m.source = velmor::readElementTextBounded(xml);
        } else if (xml.name() == QLatin1String("comment")) {
            m.comment = velmor::readElementTextBounded(xml);
        } else if (xml.name() == QLatin1String("translation")) {
            const QStringRef type = xml.attributes().value(QLatin1String("type"));
            const bool dropped = type == QLatin1String("vanished") || type == QLatin1String("obsolete");
            QString text;
            bool numerus = false;
            while (!xml.atEnd()) {
                const QXmlStreamReader::TokenType token = xml.readNext();
                if (token == QXmlStreamReader::Characters && !numerus) {
                    text += xml.text();
                } else if (token == QXmlStreamReader::StartElement) {
                    const QString form = velmor::readElementTextBounded(xml);
                    if (!numerus && (xml.name() == QLatin1String("numerusform") || xml.name() == QLatin1String("lengthvariant"))) {
                        text = form;
                        numerus = true;
                    }
                } else if (token == QXmlStreamReader::EndElement) {
                    break;
                }
            }
            m.translation = text;
            m.usable = !dropped && !text.isEmpty();
        } else {
            xml.skipCurrentElement();
        }
    }
    return m;
}

bool readTs(QIODevice *device, QHash<QString, QString> &texts, QString &error)
{
    QXmlStreamReader xml(device);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("TS")) {
        error = xml.hasError() ? xml.errorString() : QStringLiteral("not a translation file (no TS element)");
        return false;
    }
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("context")) {
            xml.skipCurrentElement();
            continue;
        }
        QString context;
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("name")) {
                context = velmor::readElementTextBounded(xml);
            } else if (xml.name() == QLatin1String("message")) {
                const Message m = readMessage(xml);
                if (m.usable)
                    texts.insert(keyOf(context, m.source, m.comment), m.translation);
            } else {
                xml.skipCurrentElement();
            }
        }
    }
    if (xml.hasError()) {
        error = QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString());
        return false;
    }
    return true;
}

} // namespace

VelmorTranslator::VelmorTranslator() = default;

VelmorTranslator *VelmorTranslator::getInstance()
{
    static VelmorTranslator translator;
    return &translator;
}

bool VelmorTranslator::Load(const QString &path)
{
    QFile file(path);
    QString error;
    QHash<QString, QString> texts;
    bool ok = false;
    if (!file.open(QIODevice::ReadOnly))
        error = file.errorString();
    else
        ok = readTs(&file, texts, error);

    QWriteLocker lock(&m_lock);
    if (!ok) {
        m_error = error;
        qCWarning(lcTranslator).noquote() << "cannot load translation" << path << ":" << error;
        return false;
    }
    m_texts.swap(texts);
    m_error.clear();
    return true;
}

QString VelmorTranslator::translate(const char *context, const char *sourceText, const char *disambiguation, int) const
{
    if (!sourceText)
        return QString();
    const QString ctx = QString::fromUtf8(context);
    const QString source = QString::fromUtf8(sourceText);
    const QString comment = QString::fromUtf8(disambiguation);
    QReadLocker lock(&m_lock);
    QString text = m_texts.value(keyOf(ctx, source, comment));
    // As Qt's own translator: a text with a disambiguation falls back to the plain entry.
    if (text.isEmpty() && !comment.isEmpty())
        text = m_texts.value(keyOf(ctx, source, QString()));
    return text;
}

bool VelmorTranslator::isEmpty() const
{
    QReadLocker lock(&m_lock);
    return m_texts.isEmpty();
}

QString VelmorTranslator::errorString() const
{
    QReadLocker lock(&m_lock);
    return m_error;
}
