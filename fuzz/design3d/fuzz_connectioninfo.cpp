// Input: the JSON text of a connector's "connectionInfo", read by every kind's record and
// turned into its machining nodes.
#include "machining/ConnectIronware.h"
#include "machining/ConnectionInfo.h"

#include <osg/Notify>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool quiet = [] {
        osg::setNotifyLevel(osg::ALWAYS);
        return true;
    }();
    (void)quiet;
    const std::string text(reinterpret_cast<const char *>(data), size);
    for (const IronwareType type : IronwareType::_values()) {
        const std::shared_ptr<ConnectionInfo> info = ConnectionInfo::GetConnectionInfo(type);
        if (info && info->fromJsonString(text)) {
            ConnectIronware::CreateProduceNodes(info.get());
            info->toJsonString();
        }
    }
    return 0;
}
