#pragma once

#include "velmor_design3d_export.h"

#include <osg/Group>
#include <osg/Observer>
#include <osg/observer_ptr>

namespace dimension {

// Sits on a dimensioned node and takes the node's dimensions out of their group when the
// node is deleted or its dimensions are withdrawn. It lives while it is listed on its
// node: Uninstall or the node's deletion frees it.
class VELMOR_DESIGN3D_EXPORT DimensionObserver : public osg::Observer
{
public:
    explicit DimensionObserver(osg::Group *group);
    DimensionObserver(const DimensionObserver &other) = default;
    DimensionObserver &operator=(const DimensionObserver &other) = default;
    ~DimensionObserver() override;

    void objectDeleted(void *object) override;

    static DimensionObserver *Create(osg::Node *node);
    static DimensionObserver *GetFromNode(osg::Node *node);
    static bool IsInstall(osg::Node *node);
    static bool tryInstall(osg::Node *node, DimensionObserver *observer);
    static void Uninstall(osg::Node *node);

private:
    osg::observer_ptr<osg::Group> m_group;
    bool m_uninstalling = false;
};

} // namespace dimension
