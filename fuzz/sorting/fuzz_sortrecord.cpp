// Any bytes as a sort record, and as its journal replayed onto the record read. Nothing may
// crash, hang or leak; a record read back must write itself again unchanged.
#include "RecordJournal.h"
#include "SortRecord.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {
QTemporaryDir *g_dir = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication *app = new QCoreApplication(*argc, *argv);
    Q_UNUSED(app);
    g_dir = new QTemporaryDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    SortRecord record;
    QString error;
    if (SortRecord::fromJson(bytes, &record, &error)) {
        SortRecord again;
        if (!SortRecord::fromJson(record.toJson(), &again, &error) || again.toJson() != record.toJson())
            abort();
    }
    const QString journal = g_dir->path() + QStringLiteral("/sortRecord.json.journal");
    QFile file(journal);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(bytes);
        file.close();
        bool torn = false;
        for (const QJsonObject &entry : RecordJournal::readEntries(journal, &torn))
            record.applyEntry(entry);
    }
    return 0;
}
