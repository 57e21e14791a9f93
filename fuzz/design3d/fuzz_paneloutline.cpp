// Input: the "scenedata" text, a NUL byte, the "InnerShape" text.
#include "panel/Panel.h"

#include <mpError.h>
#include <osg/Notify>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool quiet = [] {
        osg::setNotifyLevel(osg::ALWAYS);
        return true;
    }();
    (void)quiet;
    const std::string input(reinterpret_cast<const char *>(data), size);
    const size_t split = input.find('\0');
    osg::ref_ptr<Panel> panel = new Panel;
    ParamData *d = panel->getorCreateParamData();
    d->setProperty("width", std::string("600"));
    d->setProperty("depth", std::string("400"));
    d->setProperty("height", std::string("18"));
    d->setProperty("scenedata", input.substr(0, split));
    if (split != std::string::npos)
        d->setProperty("InnerShape", input.substr(split + 1));
    try {
        panel->rebuild();
    } catch (const std::exception &) {
        // Unreadable or unusable outlines are reported by exceptions (the scene reader's
        // own for unknown shape types); the host catches them.
    } catch (const mup::ParserError &) {
        // A unit formula that does not parse, raised by the scene build.
    }
    return 0;
}
