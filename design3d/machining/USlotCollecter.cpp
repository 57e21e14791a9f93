/*
 * Runs the shared axis collector over the panels and U slot nodes and stores each match it reports
 * as a USlotInfo. Panels and holds must be set before run(). Repeated runs append until clear()
 * empties the panels and the result; the holds stay.
 */
#include "USlotCollecter.h"

#include "CollectorGeometry_p.h"
#include "model/ProduceNode.h"

namespace braskod {

USlotCollecter::USlotCollecter() = default;

USlotCollecter::USlotCollecter(PanelSet panels)
    : m_panels(std::move(panels))
{
}

void USlotCollecter::clear()
{
    m_panels.clear();
    m_panelHoldInfoMap.clear();
}

void USlotCollecter::run()
{
    velmor::design3d::runAxisCollector(
        m_panels, m_holds, m_minHoldDepth,
        [this](const Panel *panel, const UProduceNode *node, const std::vector<osg::Vec3d> &,
               const std::vector<osg::Vec3d> &normals, float, const osg::Matrixd &m) {
            // The node gives its points in its own coordinates, so the inverse matrix is needed to
            // store them in the panel's.
            const osg::Matrixd toPanel = osg::Matrixd::inverse(m);
            USlotInfo info;
            info.middlePoint = node->getMiddlePoint() * toPanel;
            info.headPoint = node->getHeadPoint() * toPanel;
            info.dimWide = node->getDimWide();
            info.depthWide = node->getDepthWide();
            info.dimNarrow = node->getDimNarrow();
            info.depthNarrow = node->getDepthNarrow();
            info.dir = -osg::Vec3f(normals.front());
            m_panelHoldInfoMap[panel].push_back(info);
        });
}

} // namespace braskod
