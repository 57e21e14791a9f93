#pragma once
// Notch creators: for one axis and one corner or side of a notch, the volumes that cut
// the panels around it and the panels that close it afterwards. Only GapCreater uses
// them; exported for the library's tests.

#include "velmor_design3d_export.h"

#include "panel/GapCreater.h"

#include <osg/BoundingBox>
#include <osg/Polytope>
#include <osg/ref_ptr>

#include <array>
#include <set>
#include <string>
#include <vector>

class Panel;
class ParamData;

namespace braskod {

enum GapSide { ZMax = 0, ZMin = 1, XMin = 2, XMax = 3, YMin = 4, YMax = 5 };

// One closing panel: its extents, its corner of smallest x, largest y and smallest z,
// the axis of its thickness and its grain.
struct VELMOR_DESIGN3D_EXPORT GapPanelBox
{
    float width = 0.0f;
    float depth = 0.0f;
    float height = 0.0f;
    float posX = 0.0f;
    float posY = 0.0f;
    float posZ = 0.0f;
    std::string direction;
    int textureDir = 0;
};

class VELMOR_DESIGN3D_EXPORT IGapCreater
{
public:
    using BoundingBox = osg::BoundingBoxImpl<osg::Vec3f>;
    using PanelSet = std::set<osg::ref_ptr<Panel>>;
    using ParamDataSet = std::set<osg::ref_ptr<ParamData>>;

    virtual ~IGapCreater();
    virtual std::vector<osg::Polytope> getCutPolytopes() = 0;
    virtual PanelSet createGapPanel(const Panel *templatePanel);
    virtual ParamDataSet buildGapPanelData(const std::vector<GapPanelBox> &boxes,
                                           const ParamData *templateData);
    virtual ParamDataSet createGapPanelData(const ParamData *templateData) = 0;
    virtual void setSize(float size) { m_size = size; }
    virtual void setBox(BoundingBox box) { m_box = box; }
    virtual void setMask(std::array<bool, 6> mask) { m_mask = mask; }
    virtual void setDirection(GapLocationDir direction) { m_direction = direction; }
    virtual void setLocation(GapLocation location) { m_location = location; }

    GapPanelBox getGapPanelBox(GapSide side) const;

    float getSize() const { return m_size; }
    const BoundingBox &getBox() const { return m_box; }
    const std::array<bool, 6> &getMask() const { return m_mask; }
    GapLocationDir getDirection() const { return m_direction; }
    GapLocation getLocation() const { return m_location; }

protected:
    float m_size = 0.0f;
    BoundingBox m_box;
    std::array<bool, 6> m_mask{};
    GapLocation m_location = L;
    GapLocationDir m_direction = X;
};

// Cuts with the gap box and, where the closing panels overlap the neighbours, a second box.
class VELMOR_DESIGN3D_EXPORT SecondBoxGapCreater : public IGapCreater
{
public:
    std::vector<osg::Polytope> getCutPolytopes() override;
    virtual BoundingBox getSecondBox() = 0;
};

// Cuts with one box, the gap box grown by the size on every side.
class VELMOR_DESIGN3D_EXPORT BigBoxGapCreater : public IGapCreater
{
public:
    std::vector<osg::Polytope> getCutPolytopes() override;
};

#define VELMOR_GAP_SECOND_BOX_KIND(Name)                                                          \
    class VELMOR_DESIGN3D_EXPORT Name : public SecondBoxGapCreater                                \
    {                                                                                             \
    public:                                                                                       \
        ParamDataSet createGapPanelData(const ParamData *templateData) override;                  \
        BoundingBox getSecondBox() override;                                                      \
    };
#define VELMOR_GAP_BIG_BOX_KIND(Name)                                                             \
    class VELMOR_DESIGN3D_EXPORT Name : public BigBoxGapCreater                                   \
    {                                                                                             \
    public:                                                                                       \
        ParamDataSet createGapPanelData(const ParamData *templateData) override;                  \
    };

VELMOR_GAP_SECOND_BOX_KIND(LU_Z_GapCreater)
VELMOR_GAP_SECOND_BOX_KIND(U_Z_GapCreater)
VELMOR_GAP_SECOND_BOX_KIND(RU_Z_GapCreater)
VELMOR_GAP_SECOND_BOX_KIND(LD_Z_GapCreater)
VELMOR_GAP_SECOND_BOX_KIND(RD_Z_GapCreater)
VELMOR_GAP_SECOND_BOX_KIND(LD_X_GapCreater)
VELMOR_GAP_BIG_BOX_KIND(LU_X_GapCreater)
VELMOR_GAP_BIG_BOX_KIND(U_X_GapCreater)
VELMOR_GAP_BIG_BOX_KIND(RU_X_GapCreater)
VELMOR_GAP_BIG_BOX_KIND(RD_X_GapCreater)

#undef VELMOR_GAP_SECOND_BOX_KIND
#undef VELMOR_GAP_BIG_BOX_KIND

// A new creator for the pair, or null when no notch can be made there.
VELMOR_DESIGN3D_EXPORT IGapCreater *createGapCreater(GapLocationDir direction, GapLocation location);

} // namespace braskod
