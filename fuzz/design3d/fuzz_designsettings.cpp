// Input: the bytes of a design settings file, read by the base-material, price, split
// and interface-scheme readers. A price kind or drawer method outside its table is the
// price reader's one documented exception.
#include "io/BaseMaterialSetInfo.h"
#include "io/InterfaceParaSchemeInfo.h"
#include "io/PriceSetInfo.h"
#include "io/SplitSetInfo.h"

#include <osg/Notify>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string path = [] {
        osg::setNotifyLevel(osg::ALWAYS);
        char folder[] = "/tmp/fuzz_designsettings.XXXXXX";
        const std::string made = mkdtemp(folder) ? folder : "/tmp";
        return made + "/settings.xml";
    }();
    FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    BaseMaterialSetInfo materials;
    BaseMaterialSetInfo::ReadBaseMaterialSet(materials, path);
    PriceSetInfo prices;
    try {
        PriceSetInfo::ReadPriceSet(prices, path);
    } catch (const std::runtime_error &) {
    }
    SplitSetInfo split;
    SplitSetInfo::ReadSplitSet(split, path);
    InterfaceParaSchemeInfo::g_interfaceparasetfile = path;
    InterfaceParaSchemeInfo schemes;
    InterfaceParaSchemeInfo::ReadInterfaceParaSet(schemes);
    return 0;
}
