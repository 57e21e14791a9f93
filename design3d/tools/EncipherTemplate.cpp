// Build step: checks that a template kept as XML in the tree builds a unit and writes it
// enciphered, as the design library reads templates.
//   velmor_encipher_template <template.xml> <out.qzt>

#include "io/EncryptedDesignFile.h"
#include "common/OutsideXml.h"
#include "io/SceneDocument.h"
#include "model/BaseUnit.h"

#include <QCoreApplication>
#include <QFile>

#include <osg/Notify>
#include <osg/ref_ptr>
#include <tinyxml2.h>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv); // the cipher keys come from the defaults file beside it
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <template.xml> <out.qzt>\n", argv[0]);
        return 2;
    }
    osg::setNotifyLevel(osg::WARN);
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], qPrintable(file.errorString()));
        return 1;
    }
    const QByteArray xml = file.readAll();
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (velmor::xmlDeclares(xml)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], qPrintable(velmor::xmlDeclarationsRefusedText()));
        return 1;
    }
    const QString fault = velmor::xmlBoundsFault(xml);
    if (!fault.isEmpty()) {
        std::fprintf(stderr, "%s: %s\n", argv[1], qPrintable(fault));
        return 1;
    }
    if (document.Parse(xml.constData(), size_t(xml.size())) != tinyxml2::XML_SUCCESS) {
        std::fprintf(stderr, "%s: %s\n", argv[1], document.ErrorStr());
        return 1;
    }
    {
        tinyxml2::XMLDocument copy;
        document.DeepCopy(&copy);
        osg::ref_ptr<osg::Node> unit = SceneDocument::load(copy);
        if (!dynamic_cast<BaseUnit *>(unit.get())) {
            std::fprintf(stderr, "%s: builds no unit\n", argv[1]);
            return 1;
        }
    }
    if (!osgUtilEx::saveEncryptXMLFile(document, QFile::encodeName(QString::fromLocal8Bit(argv[2])).toStdString())) {
        std::fprintf(stderr, "%s: not written\n", argv[2]);
        return 1;
    }
    return 0;
}
