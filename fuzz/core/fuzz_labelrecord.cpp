// The label configuration file: the bytes as stored (hex of the enciphered XML) and, so
// that the XML reader and the record behind the cipher are reached too, the same bytes
// enciphered first. Every tree that parses becomes a LabelModel, whose own tree must
// rebuild an equal record.

#include "CipherKeys.h"
#include "FuzzHome.h"
#include "LabelModel.h"
#include "StringCipher.h"
#include "XmlStream.h"

#include <QByteArray>

#include <cstdint>
#include <string>

namespace {

void checkRecord(PRODENTITY::BaseModel tree)
{
    if (tree.get_Name().isEmpty())
        return;
    const PRODENTITY::LabelModel record(&tree);
    record.getDataSrcLuaScript();
    record.getLabelFixEdgeScript();
    const QSharedPointer<PRODENTITY::BaseModel> written = record.Serialize();
    PRODENTITY::BaseModel copy = *written;
    const PRODENTITY::LabelModel again(&copy);
    if (!again.Serialize()->IsEqual(*written))
        __builtin_trap(); // a saved record must read back as it was
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = [] {
        // The defaults file is found beside the program; without an application object
        // that is the current folder.
        return QDir::setCurrent(fuzzHome().path());
    }();
    (void)ready;
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    checkRecord(PRODENTITY::XmlStream::DeserializeBytes_Decrypt(bytes, true));
    checkRecord(PRODENTITY::XmlStream::DeserializeBytes_Decrypt(bytes, false));

    std::string key;
    std::string iv;
    if (!velmor::crypto::labelConfigKeyTexts(key, iv))
        __builtin_trap(); // the harness's defaults file carries the texts
    const std::string plain = bytes.constData(); // the cipher takes C texts
    const std::string hex = CFB_AESEncryptStr(key, iv, plain.c_str());
    checkRecord(PRODENTITY::XmlStream::DeserializeBytes_Decrypt(QByteArray::fromStdString(hex), true));
    return 0;
}
