// Any bytes as a local packing folder's packages.json: reading them may fail but must not
// crash, hang or leak; what is read is written back and must read again the same.
#include "LocalDataProxy_p.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication *app = new QCoreApplication(*argc, *argv);
    Q_UNUSED(app);
    QLoggingCategory::setFilterRules(QStringLiteral("*.warning=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    localpackages::Packs packs;
    localpackages::PartIds partIds;
    QString reason;
    if (!localpackages::parse(bytes, packs, partIds, &reason))
        return 0;
    const QByteArray written = localpackages::serialize(packs, partIds);
    localpackages::Packs again;
    localpackages::PartIds againIds;
    if (!localpackages::parse(written, again, againIds, &reason) || again.keys() != packs.keys() || againIds != partIds)
        std::abort();
    return 0;
}
