#include "SceneDocument.h"

#include "EncryptedDesignFile.h"
#include "EncryptedDesignFile_p.h"
#include "ReadUnitEleVisitor.h"
#include "SettingsXml_p.h"
#include "WriteUnitEleVisitor.h"

#include "common/AtomicFile.h"
#include "common/TextDecoding.h"

#include <QFile>

#include <osg/Notify>
#include <tinyxml2.h>

namespace {

// Whitespace is kept: property texts are stored as they are.
struct DesignDocument : tinyxml2::XMLDocument
{
    DesignDocument()
        : tinyxml2::XMLDocument(true, tinyxml2::PRESERVE_WHITESPACE)
    {
    }
};

} // namespace

bool SceneDocument::save(osg::Node *node, tinyxml2::XMLDocument &document)
{
    if (!node)
        return false;
    document.InsertEndChild(document.NewDeclaration());
    WriteUnitEleVisitor writer(document);
    node->accept(writer);
    document.InsertEndChild(document.NewElement("VersionInfo"))->ToElement()->SetAttribute("version", 1u);
    return writer.isComplete();
}

bool SceneDocument::save(osg::Node *node, const char *path)
{
    if (!path)
        return false;
    DesignDocument document;
    if (!save(node, document))
        return false;
    tinyxml2::XMLPrinter printer;
    document.Print(&printer);
    QString error;
    if (!velmor::writeFileAtomically(velmor::design3d::designFilePath(path),
                                     QByteArray(printer.CStr(), printer.CStrSize() - 1), &error)) {
        osg::notify(osg::NOTICE) << path << ": " << error.toStdString() << std::endl;
        return false;
    }
    return true;
}

osg::Node *SceneDocument::load(tinyxml2::XMLDocument &document)
{
    osg::ref_ptr<osg::Node> first;
    {
        ReadUnitEleVisitor reader;
        document.Accept(&reader);
        first = reader.getFirstNode();
    }
    // The reader's root is gone: the node has no parent and no owner but the caller.
    return first.release();
}

osg::Node *SceneDocument::load(const char *path)
{
    if (!path)
        return nullptr;
    QFile file(velmor::design3d::designFilePath(path));
    if (!file.open(QIODevice::ReadOnly) || file.size() > velmor::design3d::kMaxDesignFileBytes)
        return nullptr;
    // Not read(limit): that allocates the whole limit for every file.
    QByteArray bytes = file.readAll();
    // tinyxml2 reads UTF-8 only; a file saved by an older tool in its code page is decoded first.
    if (!velmor::isValidUtf8(bytes))
        bytes = velmor::decodeXmlText(bytes).toUtf8();
    DesignDocument document;
    if (document.Parse(bytes.constData(), static_cast<size_t>(bytes.size())) != tinyxml2::XML_SUCCESS)
        return nullptr;
    return load(document);
}

bool SceneDocument::saveqzt(osg::Node *node, const char *path)
{
    if (!path)
        return false;
    DesignDocument document;
    if (!save(node, document))
        return false;
    return osgUtilEx::saveEncryptXMLFile(document, path);
}

osg::Node *SceneDocument::loadqzt(const char *path)
{
    if (!path)
        return nullptr;
    DesignDocument document;
    std::string cause;
    if (!velmor::design3d::loadEncryptXMLFile(path, document, &cause)) {
        if (osg::isNotifyEnabled(osg::NOTICE))
            osg::notify(osg::NOTICE) << "read file [" << path << "] error:" << cause << std::endl;
        return nullptr;
    }
    return load(document);
}
