/*
 * Writes a scene as an XML document and reads it back, plain or enciphered. Saving sends the node
 * through WriteUnitEleVisitor into a document that is then printed or enciphered; each load ends
 * in loadDocument, which runs ReadUnitEleVisitor over the parsed tree. The class's path functions
 * forward to the namespace functions, which add a failure cause or a stop flag.
 */
#include "SceneDocument.h"

#include "EncryptedDesignFile.h"
#include "EncryptedDesignFile_p.h"
#include "ReadUnitEleVisitor.h"
#include "SceneDocument_p.h"
#include "SettingsXml_p.h"
#include "WriteUnitEleVisitor.h"

#include "common/OutsideXml.h"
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

// On false the document may already hold part of the output, so the callers drop it instead of
// writing it.
bool SceneDocument::save(osg::Node *node, tinyxml2::XMLDocument &document)
{
    if (!node)
        return false;
    document.InsertEndChild(document.NewDeclaration());
    WriteUnitEleVisitor writer(document);
    node->accept(writer);
    // Follows the design as a further top-level element; it must stay behind it, because a load
    // hands over the first top-level node built.
    document.InsertEndChild(document.NewElement("VersionInfo"))->ToElement()->SetAttribute("version", 1u);
    return writer.isComplete();
}

bool SceneDocument::save(osg::Node *node, const char *path)
{
    return velmor::design3d::saveDesignXml(node, path, nullptr);
}

namespace {

osg::Node *loadDocument(tinyxml2::XMLDocument &document, const std::atomic<bool> *stop)
{
    // This reference keeps the node alive when the reader's root group is destroyed at the end of
    // the block; without it the node would be deleted with its parent.
    osg::ref_ptr<osg::Node> first;
    {
        ReadUnitEleVisitor reader(stop);
        document.Accept(&reader);
        first = reader.getFirstNode();
    }
    // The reader's root is gone: the node has no parent and no owner but the caller.
    return first.release();
}

} // namespace

osg::Node *SceneDocument::load(tinyxml2::XMLDocument &document)
{
    return loadDocument(document, nullptr);
}

osg::Node *SceneDocument::load(const char *path)
{
    return velmor::design3d::loadDesignXml(path);
}

osg::Node *velmor::design3d::loadDesignXml(const char *path, const std::atomic<bool> *stop)
{
    if (!path)
        return nullptr;
    QFile file(velmor::design3d::designFilePath(path));
    if (!file.open(QIODevice::ReadOnly) || file.size() > velmor::design3d::kMaxDesignFileBytes)
        return nullptr;
    // Not read(limit): that allocates the whole limit for every file.
    // tinyxml2 reads UTF-8 only; a file saved by an older tool in its code page is decoded first.
    QByteArray followed;
    std::string damaged;
    const QByteArray bytes = velmor::design3d::designDocumentUtf8(file.readAll(), &followed, &damaged);
    if (!damaged.empty()) {
        osg::notify(osg::NOTICE) << path << ": " << damaged << std::endl;
        return nullptr;
    }
    DesignDocument document;
    // Both checks look at the decoded text, before tinyxml2 builds a tree from it.
    if (velmor::xmlDeclares(bytes) || !velmor::xmlBoundsFault(bytes).isEmpty())
        return nullptr;
    if (document.Parse(bytes.constData(), static_cast<size_t>(bytes.size())) != tinyxml2::XML_SUCCESS)
        return nullptr;
    // Told only once the text has parsed, so a refused file gives no notice that it was read.
    velmor::design3d::noticeFollowedDeclaration(path, followed);
    return loadDocument(document, stop);
}

bool SceneDocument::saveqzt(osg::Node *node, const char *path)
{
    return velmor::design3d::saveDesignQzt(node, path, nullptr);
}

osg::Node *SceneDocument::loadqzt(const char *path)
{
    return velmor::design3d::loadDesignQzt(path, nullptr);
}

namespace velmor::design3d {

const char *const kReadStopped = "the read was stopped";

namespace {

// Answers false in every case, so a caller can record the reason and return in one statement; a
// null `cause` is allowed.
bool failed(std::string *cause, const std::string &why)
{
    if (cause)
        *cause = why;
    return false;
}

} // namespace

bool saveDesignXml(osg::Node *node, const char *path, std::string *cause)
{
    if (!path)
        return failed(cause, "no file name");
    DesignDocument document;
    if (!SceneDocument::save(node, document))
        return failed(cause, node ? "the design cannot be written as XML (a key that is no XML name)" : "no design");
    tinyxml2::XMLPrinter printer;
    document.Print(&printer);
    // The printer's size includes the closing zero, which must not reach the file.
    const QByteArray bytes(printer.CStr(), printer.CStrSize() - 1);
    // The first reason found is kept: depth, then size, then the write itself. The write is tried
    // only while `why` is empty, so a design that could not be opened again never replaces the old
    // file.
    std::string why = designDocumentDepthFault(document);
    if (why.empty())
        why = designFileSizeFault(bytes.size());
    QString error;
    if (why.empty() && !velmor::writeFileAtomically(designFilePath(path), bytes, &error))
        why = error.toStdString();
    if (why.empty())
        return true;
    osg::notify(osg::NOTICE) << path << ": " << why << std::endl;
    return failed(cause, why);
}

bool saveDesignQzt(osg::Node *node, const char *path, std::string *cause)
{
    if (!path)
        return failed(cause, "no file name");
    DesignDocument document;
    if (!SceneDocument::save(node, document))
        return failed(cause, node ? "the design cannot be written as XML (a key that is no XML name)" : "no design");
    return saveEncryptXMLFile(document, path, cause);
}

osg::Node *loadDesignQzt(const char *path, std::string *cause, const std::atomic<bool> *stop)
{
    if (!path) {
        failed(cause, "no file name");
        return nullptr;
    }
    DesignDocument document;
    std::string why;
    if (!loadEncryptXMLFile(path, document, &why)) {
        if (osg::isNotifyEnabled(osg::NOTICE))
            osg::notify(osg::NOTICE) << "read file [" << path << "] error:" << why << std::endl;
        failed(cause, why);
        return nullptr;
    }
    osg::Node *node = loadDocument(document, stop);
    // A null node has two causes, a stopped read or a document without a unit, and the flag tells
    // them apart.
    if (!node)
        failed(cause, stop && stop->load() ? kReadStopped : "the design holds no unit");
    return node;
}

} // namespace velmor::design3d
