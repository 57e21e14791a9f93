// Label name patterns: the first line of the input is the pattern, the rest a label data
// record (JSON); both name expanders run on them. Every expansion must end, and a value
// of the record must never bring a folder separator of its own.

#include "FuzzHome.h"
#include "LabelConfigManager.h"
#include "LabelingAPI.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_labelnames";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = [] {
        auto *a = new QCoreApplication(argc, argv);
        a->setProperty("ConfigDir", fuzzHome().path());
        a->setProperty("CurExportTime", QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
        return a;
    }();
    (void)app;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    const int newline = text.indexOf(QLatin1Char('\n'));
    const QString pattern = newline < 0 ? text : text.left(newline);
    QJsonObject record = QJsonDocument::fromJson(newline < 0 ? QByteArray() : text.mid(newline + 1).toUtf8()).object();

    LabelConfigManager::instance()->get(QStringLiteral("fuzz"))->set_LabelNameFormat(pattern);
    const QString label = LABELAPI_GetLabelName(QStringLiteral("fuzz"), record);
    const QString folder = LABELAPI_GetLabelPDFDirName(pattern, QString(), record);
    if (label.count(QLatin1Char('/')) > pattern.count(QLatin1Char('/'))
        || folder.count(QLatin1Char('/')) > pattern.count(QLatin1Char('/')))
        __builtin_trap(); // a separator that the pattern did not hold
    return 0;
}
