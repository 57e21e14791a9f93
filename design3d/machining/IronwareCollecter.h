#pragma once

#include "velmor_design3d_export.h"

#include <json/json.h>
#include <osg/Vec3d>

#include <string>

class BaseCupboard;
class Ironware;
class Model;

namespace braskod {

// Describes one hardware item for the bill of materials: its name and, by kind, its
// length or the door type of its hinge.
class VELMOR_DESIGN3D_EXPORT IronwareCollecter
{
public:
    // The context of the hardware being walked.
    struct VELMOR_DESIGN3D_EXPORT GlobalInfo
    {
        std::string cupboardName;
        std::string doorType; // "内嵌式", "外盖式" or "半盖式"

        // Fills the record from the cupboard just entered; left as inherited for data that
        // is no expression data.
        void fromCupboard(BaseCupboard *cupboard);
    };

    IronwareCollecter() = default;

    GlobalInfo *getCurinfo() const { return m_curinfo; }
    void setCurinfo(GlobalInfo *info) { m_curinfo = info; }

    // {"name"} plus "length" for rails and slides (scaled) or "strDoorType" for hinges.
    Json::Value getIronwareInfo(Ironware &item, const osg::Vec3d &scale);
    // Not implemented: throws std::logic_error.
    Json::Value getModelInfo(Model &model, const osg::Vec3d &scale);

    // The door type of a door group's style: 0 inset, 1 full overlay, 2 half overlay;
    // empty for any other.
    static std::string DoorTypeName(int style);

private:
    GlobalInfo *m_curinfo = nullptr;
};

} // namespace braskod
