// DXF drawings through dxflib's parser into both readers. The documented failure is
// std::logic_error "Arc and Bulge direction do not match.\n".

#include "DxfSizeReader.h"
#include "DxfToShapeReader.h"
#include "Polyline.h"

#include <dl_dxf.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    {
        osg::ref_ptr<Shapeline::Polyline> target = new Shapeline::Polyline;
        DxfToShapeReader reader(target.get());
        reader.setIsSeparateLine(size % 2 == 1);
        std::istringstream in(text);
        DL_Dxf dxf;
        try {
            dxf.in(in, &reader);
        } catch (const std::logic_error &) {
        }
    }
    {
        DxfSizeReader reader;
        std::istringstream in(text);
        DL_Dxf dxf;
        dxf.in(in, &reader);
    }
    return 0;
}
