#pragma once

#include "velmor_design3d_export.h"

#include <osg/Group>
#include <osg/ref_ptr>

#include <tinyxml2.h>

#include <atomic>
#include <vector>

// Builds a scene from a design document: each element through the unit IO factory of its
// name, nested as the elements are; a unit directly below the root or a plain group is
// built as an outermost unit when its element ends.
class VELMOR_DESIGN3D_EXPORT ReadUnitEleVisitor : public tinyxml2::XMLVisitor
{
public:
    // `stop`, set from another thread, ends the read before the next unit.
    explicit ReadUnitEleVisitor(const std::atomic<bool> *stop = nullptr);
    ~ReadUnitEleVisitor() override;

    bool VisitEnter(const tinyxml2::XMLElement &element, const tinyxml2::XMLAttribute *firstAttribute) override;
    bool VisitExit(const tinyxml2::XMLElement &element) override;

    // The first top-level node built, or null.
    osg::Node *getFirstNode() const;
    // The read ended on `stop`: what was built is a part of the design.
    bool stopped() const { return m_stopped; }

private:
    osg::ref_ptr<osg::Group> m_root;
    std::vector<osg::ref_ptr<osg::Node>> m_stack;
    const std::atomic<bool> *m_stop = nullptr;
    bool m_stopped = false;
};
