#pragma once

#include "view/DimensionUnit.h"
#include "velmor_design3d_export.h"

#include <osg/BoundingBox>
#include <osg/Group>
#include <osg/observer_ptr>

#include <map>
#include <set>
#include <vector>

namespace dimension {

using DimensionType = int;

// Dimensions one node of a cabinet against its siblings: every clear gap across an
// enabled axis that is large enough and not yet shown gets a dimension unit, filed in
// the "DimensionGroup" of the common parent.
class VELMOR_DESIGN3D_EXPORT DimensionCreator
{
public:
    static const char *const g_dimensionGroupName;

    DimensionCreator() = default;
    DimensionCreator(const DimensionCreator &) = default;
    DimensionCreator(DimensionCreator &&) = default;
    DimensionCreator &operator=(const DimensionCreator &) = default;
    DimensionCreator &operator=(DimensionCreator &&) = default;
    virtual ~DimensionCreator() = default;

    virtual void setDimensionType(DimensionType type) { m_dimensionType = type; }
    virtual void setCheckIntersectSize(int size) { m_checkSize = size; }
    virtual void setMinValueDimension(float value) { m_minValue = value; }
    virtual void setEnableDir(std::vector<osg::Vec3f> dirs) { m_enableDirs = std::move(dirs); }

    DimensionType getDimensionType() const { return m_dimensionType; }
    int getCheckIntersectSize() const { return m_checkSize; }
    float getMinValueDimension() const { return m_minValue; }
    const std::vector<osg::Vec3f> &getEnableDir() const { return m_enableDirs; }

    osg::Group *createInGroup(osg::Node *node);
    // createInGroup for every child of the group, as they were before the first unit.
    void createInGroupForChildren(osg::Group &parent);
    bool removeInGroup(osg::Node *node);

    static osg::Group *getDimensionGroup(osg::Group &group);
    static osg::Group *getOrCreateDimensionGroup(osg::Group &group);
    static std::vector<osg::ref_ptr<DimensionUnit>> GetDimensionUnitByNode(osg::Group *group, void *node);

    osg::ref_ptr<DimensionUnit> createDimensionUnit() const;
    osg::BoundingBox createCheckBox(const osg::BoundingBox &box, const osg::Vec3f &dir) const;
    std::vector<osg::BoundingBox> createCheckBoxs(const osg::BoundingBox &box, const osg::Vec3f &dir) const;
    std::vector<osg::Vec3f> createShowOffsets(const osg::BoundingBox &box, const osg::Vec3f &dir) const;
    bool isIntersectWithUnit(const osg::BoundingBox &box) const;
    bool isSameDimension(const osg::Vec3f &dir, const osg::BoundingBox &box) const;
    bool isSameTwoNode(osg::Node *a, osg::Node *b) const;
    bool isEnableDiretion(const osg::Vec3f &dir) const;
    void removeInvaildUnit();

protected:
    void createNodeBBMap(osg::Group *group);
    void sortBoxes();
    // Whether any known unit passes the test; within a call the units are held, so no lock per look.
    template <typename Test>
    bool anyUnit(Test test) const;
    void collectDimensionUnit(osg::Group *group);

private:
    int m_checkSize = 50;
    DimensionType m_dimensionType = 0;
    std::vector<osg::Vec3f> m_enableDirs;
    float m_minValue = 0;
    std::map<osg::Node *, osg::BoundingBox> m_nodeBoxes;
    // The same boxes, for isIntersectWithUnit: sorted along the axis they spread over, so a
    // look visits only the boxes that can reach it there; the few that span much farther
    // than most (a top, a back) are looked at always.
    int m_sweepAxis = 0;
    float m_narrowReach = 0;
    std::vector<osg::BoundingBox> m_narrowBoxes;
    std::vector<osg::BoundingBox> m_wideBoxes;
    osg::observer_ptr<osg::Group> m_parent;
    std::set<osg::observer_ptr<DimensionUnit>> m_units;
    std::map<osg::Node *, std::set<osg::Node *>> m_nodePairs;
    // Within createInGroupForChildren nothing moves: the boxes of the parent's units are walked once.
    bool m_boxesKept = false;
    std::vector<osg::ref_ptr<DimensionUnit>> m_held;
    bool m_holding = false;
};

} // namespace dimension
