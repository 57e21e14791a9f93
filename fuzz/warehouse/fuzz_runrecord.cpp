// Any bytes as a warehouse resume record: the part before the first 0xFF byte is the record
// file, the rest its journal. Reading them back as the inbound page does (into packs) and
// applying the journal may fail but must not crash, hang or leak.
#include "InstoreRecord.h"
#include "PackRunRecord.h"
#include "RecordJournal.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstdint>

namespace {
QTemporaryDir *g_home = nullptr;

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication *app = new QCoreApplication(*argc, *argv);
    Q_UNUSED(app);
    QLoggingCategory::setFilterRules(QStringLiteral("*.warning=false"));
    g_home = new QTemporaryDir();
    qputenv("VELMOR_HOME", g_home->path().toLocal8Bit());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray all(reinterpret_cast<const char *>(data), int(size));
    const int split = all.indexOf('\xff');
    const QString path = g_home->path() + QStringLiteral("/record.json");
    write(path, split < 0 ? all : all.left(split));
    write(RecordJournal::journalPathOf(path), split < 0 ? QByteArray() : all.mid(split + 1));

    QString orderNo;
    QString recordFile = path;
    QString errorText;
    {
        InstoreRecord record(orderNo, recordFile, errorText);
        QList<QSharedPointer<PackModel>> packs;
        if (record.read(packs)) {
            for (const auto &pack : packs)
                packModelToJson(*pack);
            // A change on top of what was read, then the rewrite.
            if (!packs.isEmpty() && !orderNo.isEmpty())
                record.update(*packs.first(), true);
        }
    }
    PackRunRecord raw(QStringLiteral("outStorePackes"));
    QString error;
    if (raw.load(path, &error))
        raw.toJson();
    return 0;
}
