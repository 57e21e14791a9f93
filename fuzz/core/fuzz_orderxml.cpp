// The order XML reader: bytes in any encoding into a BaseModel tree, which is then
// written back and read again (what the program does when it saves an edited order).

#include "XmlStream.h"

#include <QCoreApplication>
#include "FuzzHome.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

using PRODENTITY::BaseModel;
using PRODENTITY::XmlStream;

namespace {

int visit(BaseModel node, int depth)
{
    int count = 1;
    for (const QString &key : node.Keys())
        node.GetProperty(key.toUpper());
    if (depth < 64) {
        for (const BaseModel &child : node.ChildNodes())
            count += visit(child, depth + 1);
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QTemporaryDir &dir = fuzzHome();
    const QString in = dir.filePath(QStringLiteral("order.xml"));
    const QString out = dir.filePath(QStringLiteral("again.xml"));
    {
        QFile file(in);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    const BaseModel tree = XmlStream::DeserializeXml(in);
    if (tree.get_Name().isEmpty())
        return 0;
    visit(tree, 0);
    if (XmlStream::SerializeXml(tree, out, size % 2 == 0)) {
        const BaseModel again = XmlStream::DeserializeXml(out);
        if (again.get_Name() != tree.get_Name())
            __builtin_trap(); // what was written must read back
    }
    return 0;
}
