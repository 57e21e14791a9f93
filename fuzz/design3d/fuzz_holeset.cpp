// Input: the bytes of a hole-set rules file. A "Plywood" that is no hardware kind is the
// reader's one documented exception.
#include "machining/ConfigInfo.h"

#include <osg/Notify>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string path = [] {
        osg::setNotifyLevel(osg::ALWAYS);
        char folder[] = "/tmp/fuzz_holeset.XXXXXX";
        const std::string made = mkdtemp(folder) ? folder : "/tmp";
        return made + "/holeset.xml";
    }();
    FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    ConfigInfo info;
    try {
        if (ConfigInfo::ReadConfigInfo(info, path)) {
            for (const PanelType kind : PanelType::_values())
                info.getRules(kind);
        }
    } catch (const std::runtime_error &) {
    }
    return 0;
}
