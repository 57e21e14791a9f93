#include "NumberVisitor.h"

#include "model/BaseCupboard.h"
#include "model/Cupboard.h"
#include "panel/Panel.h"

namespace braskod {

NumberVisitor::NumberVisitor()
{
    setTraversalMode(osg::NodeVisitor::TRAVERSE_ALL_CHILDREN);
    setNodeMaskOverride(0xFFFFFFFF);
}

void NumberVisitor::apply(Panel &panel)
{
    if (PanelCollecter::isExternal(panel, getGlobalInfo()))
        return;
    ++m_count;
    if (m_openCupboards.empty())
        m_numberRanges[&panel] = {m_count, m_count};
    traverse(panel);
}

void NumberVisitor::apply(BaseCupboard &cupboard)
{
    const std::uint32_t first = m_count + 1;
    m_openCupboards.push_back(&cupboard);
    store();
    getGlobalInfo().fromCupboard(&cupboard);
    traverse(cupboard);
    restore();
    m_openCupboards.pop_back();
    const std::uint32_t last = m_count;
    if (last >= first)
        m_numberRanges[&cupboard] = {last, first};
}

void NumberVisitor::apply(Cupboard &cupboard)
{
    // A whole cabinet opens no range: its loose panels are numbered one by one. Its context
    // (an external cabinet's skipped face panels) is the one the panel list is built in, so
    // the labels count exactly the panels that get a record.
    store();
    getGlobalInfo().fromCupboard(&cupboard);
    traverse(cupboard);
    restore();
}

} // namespace braskod
