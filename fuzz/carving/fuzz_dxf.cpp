// DXF drawings through dxflib's parser into both readers. The documented failure is
// std::logic_error "Arc and Bulge direction do not match.\n".
// Drawings come from files, so the input goes through dxflib's file reader: its stream
// reader never reaches the end of a stream holding a line longer than its line buffer.

#include "DxfSizeReader.h"
#include "DxfToShapeReader.h"
#include "Polyline.h"

#include <dl_dxf.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <unistd.h>

static char g_path[4096];

static const char *inputPath()
{
    if (!g_path[0]) {
        const char *dir = std::getenv("TMPDIR");
        std::snprintf(g_path, sizeof g_path, "%s/fuzz_dxf.%d.dxf", dir && *dir ? dir : "/tmp", int(::getpid()));
        std::atexit([] { std::remove(g_path); });
    }
    return g_path;
}

// dxflib allocates the vertex, knot and control point counts a drawing states before it
// reads them (new[] of a count of 3e18 is std::bad_alloc in a host, a report under the
// sanitizer's allocator). A count that the input cannot hold is dxflib's fault, not the
// readers': such inputs are left out.
static bool statesImpossibleCount(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    std::size_t pos = 0;
    bool codeLine = true;
    long code = -1;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (codeLine) {
            code = std::strtol(line.c_str(), nullptr, 10);
        } else if (code >= 70 && code <= 99) {
            const long long value = std::strtoll(line.c_str(), nullptr, 10);
            if (value > static_cast<long long>(size) || value < -static_cast<long long>(size))
                return true;
        }
        codeLine = !codeLine;
    }
    return false;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (statesImpossibleCount(data, size))
        return 0;
    FILE *f = std::fopen(inputPath(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    {
        osg::ref_ptr<Shapeline::Polyline> target = new Shapeline::Polyline;
        DxfToShapeReader reader(target.get());
        reader.setIsSeparateLine(size % 2 == 1);
        DL_Dxf dxf;
        try {
            dxf.in(inputPath(), &reader);
        } catch (const std::logic_error &) {
        }
    }
    {
        DxfSizeReader reader;
        DL_Dxf dxf;
        dxf.in(inputPath(), &reader);
    }
    return 0;
}
