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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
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
