// Input: a version-0 design file (GB2312 or UTF-8 XML), converted to a version-1 design
// document that is then built into a scene.
#include "io/FileConverterV1.h"
#include "io/SceneDocument.h"

#include <osg/Node>
#include <osg/Notify>
#include <tinyxml2.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool quiet = [] {
        osg::setNotifyLevel(osg::ALWAYS);
        return true;
    }();
    (void)quiet;
    const std::string text = FileConverterV1::convertGB2312ToUTF8(reinterpret_cast<const char *>(data),
                                                                  static_cast<unsigned>(size));
    tinyxml2::XMLDocument input(true, tinyxml2::PRESERVE_WHITESPACE);
    input.Parse(text.data(), text.size());
    tinyxml2::XMLDocument output(true, tinyxml2::PRESERVE_WHITESPACE);
    FileConverterV1 converter(input, output);
    if (!converter.isgood())
        return 0;
    try {
        converter.convert();
    } catch (const std::logic_error &) {
        return 0; // a panel style that lacks a value
    }
    osg::ref_ptr<osg::Node> scene = SceneDocument::load(output);
    (void)scene;
    return 0;
}
