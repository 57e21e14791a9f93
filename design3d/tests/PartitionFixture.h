#pragma once
// A wide cabinet with vertical partitions and shelves, for the distance marks.
//
// W 1200, D 400, H 720, CT 18; the front in y -400, every panel reaching back to y 0 (its
// own y).
//   左侧板 x 0..18, 右侧板 x 1182..1200, 顶板 z 702..720, 底板 z 0..18 (x 18..1182)
//   立板1  x 400..418, 立板2 x 818..836, both from z 0.1, 684 high (own x is the right face)
//   层板A  x 18..1182 at z 150..168 (the whole width)
//   层板B  x 436..736 at z 500..518 (within 层板A's span)
//   层板C  x 836..1182 at z 500..518 (ends where 层板A ends: not within it)

#include "CabinetFixture.h"

#include <string>
#include <vector>

namespace velmor::test {

struct Upright
{
    std::string x; // left face
    std::string z = "0.1";
};

struct PartitionedLayout
{
    std::vector<Upright> partitions{{"400"}, {"818"}};
    bool leftSide = true;
    bool rightSide = true;
    bool bottom = true;
    bool shelves = true;
    std::string longShelfWidth = "W-2*CT"; // 层板A's
    bool innerBox = true; // the invisible "hide_box" that every cabinet carries
};

inline osg::ref_ptr<Cupboard> partitionedCabinet(const PartitionedLayout &layout = {})
{
    osg::ref_ptr<Cupboard> cabinet = new Cupboard;
    ExpressionData *data = cabinetData(cabinet.get(), "柜2", "1200", "400", "720");
    if (layout.leftSide)
        data->addParamData(panelData({"左侧板", "zuoceban", "X", "0", "-D", "0", "CT", "D", "H"}).get());
    if (layout.rightSide)
        data->addParamData(panelData({"右侧板", "youceban", "X", "W-CT", "-D", "0", "CT", "D", "H"}).get());
    data->addParamData(panelData({"顶板", "dingban", "Z", "CT", "0", "H-CT", "W-2*CT", "D", "CT"}).get());
    if (layout.bottom)
        data->addParamData(panelData({"底板", "diban", "Z", "CT", "0", "0", "W-2*CT", "D", "CT"}).get());
    for (size_t i = 0; i < layout.partitions.size(); ++i)
        data->addParamData(panelData({"立板" + std::to_string(i + 1), "liban", "X", layout.partitions[i].x, "-D",
                                      layout.partitions[i].z,
                                      "CT", "D", "H-2*CT"})
                               .get());
    if (layout.shelves) {
        data->addParamData(panelData({"层板A", "cengban", "Z", "CT", "0", "150", layout.longShelfWidth, "D", "CT"}).get());
        data->addParamData(panelData({"层板B", "cengban", "Z", "436", "0", "500", "300", "D", "CT"}).get());
        data->addParamData(panelData({"层板C", "cengban", "Z", "836", "0", "500", "346", "D", "CT"}).get());
    }
    cabinet->rebuild();
    if (!layout.innerBox)
        for (unsigned i = cabinet->getNumChildren(); i-- > 0;)
            if (cabinet->getChild(i)->getName() == "hide_box")
                cabinet->removeChildren(i, 1);
    return cabinet;
}

} // namespace velmor::test
