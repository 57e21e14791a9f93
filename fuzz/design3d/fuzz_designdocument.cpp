// Input: a design document (XML), built into a scene through the unit IO factories; a
// scene that was built is written back and built once more.
#include "io/SceneDocument.h"

#include <osg/Node>
#include <osg/Notify>
#include <tinyxml2.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool quiet = [] {
        osg::setNotifyLevel(osg::ALWAYS);
        return true;
    }();
    (void)quiet;
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(reinterpret_cast<const char *>(data), size) != tinyxml2::XML_SUCCESS)
        return 0;
    osg::ref_ptr<osg::Node> scene = SceneDocument::load(document);
    if (!scene)
        return 0;
    tinyxml2::XMLDocument out(true, tinyxml2::PRESERVE_WHITESPACE);
    if (SceneDocument::save(scene.get(), out)) {
        osg::ref_ptr<osg::Node> again = SceneDocument::load(out);
        (void)again;
    }
    return 0;
}
