/*
 * Passes geometry whose name starts with "panelface" to a callback, provided a Panel lies on the
 * node path above it; without a callback nothing is reported.
 */
#include "PanelFaceVisitor.h"

#include "panel/Panel.h"

#include <osg/Geometry>

#include <algorithm>

namespace braskod {

PanelFaceVisitor::PanelFaceVisitor(Callback callback)
    : m_callback(std::move(callback))
{
}

void PanelFaceVisitor::apply(osg::Drawable &drawable)
{
    if (!m_callback || drawable.getName().compare(0, 9, "panelface") != 0)
        return;
    const osg::NodePath &path = getNodePath();
    // The name alone is not enough: a drawable outside a Panel may bear it too.
    const bool inPanel =
        std::any_of(path.begin(), path.end(), [](osg::Node *node) { return dynamic_cast<Panel *>(node) != nullptr; });
    if (!inPanel)
        return;
    if (osg::Geometry *geometry = drawable.asGeometry())
        m_callback(geometry);
}

} // namespace braskod
