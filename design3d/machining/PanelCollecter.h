#pragma once

#include "HoldCollecter.h"
#include "SlotCollecter.h"
#include "USlotCollecter.h"
#include "io/SplitSetInfo.h"
#include "velmor_design3d_export.h"

#include <osg/Vec2f>
#include <osg/Vec3f>

#include <json/json.h>

#include <string>
#include <utility>
#include <vector>

class BaseCupboard;
class Panel;
namespace Shapeline {
class ShapeObject;
}

namespace braskod {

// A panel's sizes for production: finished size less its kind's gaps, edge bands per
// side (front, back, left, right) and the offsets of the cut outline from the finished one.
struct VELMOR_DESIGN3D_EXPORT PanelInfo
{
    std::string cupboardName;
    std::string panelName;
    std::string textureName;
    int textureDir = 0;
    std::string baseMaterial;
    float length = 0;
    float width = 0;
    float thickness = 0;
    float area = 0;
    float cutLength = 0;
    float cutWidth = 0;
    float thickEdge = 0;
    float thinEdge = 0;
    float edges[4] = {0, 0, 0, 0};       // front, back, left, right
    float sideOffsets[4] = {0, 0, 0, 0}; // front, back, left, right

    // Where a circle's cut outline starts: (-(left offset + left band), back offset + back band, 0).
    osg::Vec3f getStuffOffset() const;
};

// Turns one panel into its production record (JSON): names, material, sizes, edge bands,
// the outline as text and the holes, slots and U-slots the collectors found on it.
class VELMOR_DESIGN3D_EXPORT PanelCollecter
{
public:
    // The cupboard a panel stands in, as the collection walk knows it.
    struct VELMOR_DESIGN3D_EXPORT GlobalInfo
    {
        std::string cupboardName;
        std::string baseMaterial;
        bool external = false;

        // Takes over what the cupboard says of itself: "stype" 1 marks it external; a
        // "Cupboard" names itself, any other part takes its parent's name; its
        // "baseMaterial" when it has one.
        void fromCupboard(BaseCupboard *cupboard);
    };

    // Reads the split settings (the default file); missing ones leave the defaults.
    PanelCollecter();
    virtual ~PanelCollecter();
    PanelCollecter(const PanelCollecter &) = default;
    PanelCollecter &operator=(const PanelCollecter &) = default;
    PanelCollecter(PanelCollecter &&) = default;
    PanelCollecter &operator=(PanelCollecter &&) = default;

    // Throws std::logic_error "<name>:轮廓异常!" for an outline that is neither a circle nor
    // a polyline (or no outline at all).
    Json::Value collectPanelInfo(Panel *panel);
    // The row of a panel its last rebuild could not make: its names and the reason as
    // "Error", no size to cut and no machining.
    Json::Value unbuiltPanelInfo(Panel *panel);

    HoldCollecter *getHoldCollecter() const { return m_holdCollecter; }
    void setHoldCollecter(HoldCollecter *collecter) { m_holdCollecter = collecter; }
    SlotCollecter *getSlotCollecter() const { return m_slotCollecter; }
    void setSlotCollecter(SlotCollecter *collecter) { m_slotCollecter = collecter; }
    USlotCollecter *getUslotCollecter() const { return m_uslotCollecter; }
    void setUslotCollecter(USlotCollecter *collecter) { m_uslotCollecter = collecter; }
    GlobalInfo *getInfo() const { return m_info; }
    virtual void setInfo(GlobalInfo *info) { m_info = info; }
    const SplitSetInfo &getSplitSetInfo() const { return m_splitSet; }

    std::vector<HoleInfo> getHoleInfoList(Panel *panel) const;
    std::vector<SlotInfo> getSoltInfoList(Panel *panel) const;

    static PanelInfo GetPanelInfo(std::string cupboardName, std::string baseMaterial, SplitSetInfo settings,
                                  Panel *panel);
    // (thin, thick) edge band of the panel's kind.
    static std::pair<double, double> GetEdgeInfo(Panel *panel, SplitSetInfo settings);
    // The unrolled size of an arc panel: false when its outline holds no valid arc.
    static bool GetArcPanelSize(Panel *panel, float &length, float &width);
    static void GetMinMaxPoint(osg::Vec3dArray *points, float &minX, float &maxX, float &minY, float &maxY);
    static bool isExternal(const Panel &panel);
    static bool isExternal(const Panel &panel, const GlobalInfo &info);

protected:
    Json::Value getHoleInfo(Panel *panel, osg::Vec3f offset) const;
    Json::Value getSoltInfo(Panel *panel, osg::Vec3f offset) const;
    Json::Value getUSoltInfo(Panel *panel, osg::Vec3f offset) const;
    Json::Value getOutShapePro(Panel *panel, const PanelInfo &info, float &length, float &width, osg::Vec3f &offset);
    std::string getShapesInfo(const PanelInfo &info, const Shapeline::ShapeObject *shape, osg::Vec3f move);
    std::string ShapeObjectToString(const Shapeline::ShapeObject *shape, osg::Vec2f shift, bool withData);

private:
    SplitSetInfo m_splitSet;
    HoldCollecter *m_holdCollecter = nullptr;
    SlotCollecter *m_slotCollecter = nullptr;
    USlotCollecter *m_uslotCollecter = nullptr;
    GlobalInfo *m_info = nullptr;
};

} // namespace braskod
