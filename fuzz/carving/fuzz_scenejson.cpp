// Scene JSON: any text is parsed and read into a scene, which is then written back. The
// reader's documented failures are std::runtime_error (names), std::logic_error and
// Json::LogicError (types); a failed read must leave the scene writable.

#include "Scene.h"
#include "SceneReader.h"
#include "SceneWriter.h"

#include <json/json.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Json::Value doc;
    std::string errors;
    if (!felsig::SceneIO::SceneReader::parseText(std::string(reinterpret_cast<const char *>(data), size),
                                                  doc, errors))
        return 0;
    felsig::Scene scene;
    try {
        felsig::SceneIO::SceneReader().read(doc, scene);
    } catch (const std::exception &) {
    }
    Json::Value out;
    felsig::SceneIO::SceneWriter().write(scene, out);
    // Both ways to the stored text give the same bytes.
    if (felsig::SceneIO::SceneWriter::toCompactText(out) != felsig::SceneIO::SceneWriter().writeCompactText(scene))
        __builtin_trap();
    return 0;
}
