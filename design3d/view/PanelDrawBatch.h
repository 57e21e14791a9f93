#pragma once

#include "velmor_design3d_export.h"

#include <osg/Group>

#include <cstddef>

// The faces of a design's panels merged into a few drawables per look (veneer, grain),
// in world coordinates: a frame of ten thousand panels then costs a few draws instead of
// one per panel face. The panels keep their own faces for picking and for any look of their
// own. A panel is drawn through the batch in a frame only when the view reaches it (shown,
// in view) with the faces, look and place it had when the batch was made, and not selected;
// otherwise its own faces draw as before.
// The batch goes under the design's parent, after the design; only a cull traversal enters
// it, so intersections, bounds visitors and writers see the design alone.
class VELMOR_DESIGN3D_EXPORT PanelDrawBatch : public osg::Group
{
public:
    // Made before the design is drawn, while nothing else uses it (the faces are marked).
    explicit PanelDrawBatch(osg::Node *design);

    void traverse(osg::NodeVisitor &nv) override;

    // Panels whose faces the batch holds, and how many of them its last frame drew.
    std::size_t panelCount() const;
    std::size_t drawnLastFrame() const;

    class Faces;

protected:
    ~PanelDrawBatch() override;

private:
    osg::ref_ptr<Faces> m_faces;
};
