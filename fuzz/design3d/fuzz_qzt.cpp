// Input: the bytes of an enciphered design file (upper-case hex of the cipher text), and,
// so that the document reader behind the cipher is reached too, the same bytes enciphered.
#include "FuzzHome.h"

#include "io/EncryptedDesignFile.h"
#include "io/SceneDocument.h"
#include "StringCipher.h"

#include <QFile>

#include <osg/Node>
#include <osg/Notify>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void loadFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        __builtin_trap(); // the harness's own temp folder
    file.close();
    osg::ref_ptr<osg::Node> scene = SceneDocument::loadqzt(path.toUtf8().constData());
    (void)scene;
    (void)braskod::CheckFileVersion_qzt(path.toStdString());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString path = [] {
        osg::setNotifyLevel(osg::ALWAYS);
        // The defaults file is found beside the program; without an application object
        // that is the current folder.
        QDir::setCurrent(fuzzHome().path());
        return fuzzHome().filePath(QStringLiteral("input.qzt"));
    }();
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    loadFile(path, bytes);
    // The library's keys are in place once it has read a file.
    const std::string plain = bytes.constData(); // the cipher takes C texts
    loadFile(path, QByteArray::fromStdString(CFB_AESEncryptStr(plain.c_str())));
    return 0;
}
