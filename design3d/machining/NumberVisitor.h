#pragma once

#include "CollectPanelVisitor.h"
#include "velmor_design3d_export.h"

#include <cstdint>
#include <deque>
#include <unordered_map>
#include <utility>

class BaseUnit;
class Cupboard;

namespace braskod {

// Counts the panels of a design in walk order: a loose panel gets its number, a door
// group, drawer or other cupboard part the range of the panels inside it. It makes no
// panel records and sets no panel ids.
class VELMOR_DESIGN3D_EXPORT NumberVisitor : public CollectPanelVisitor
{
public:
    // Unit -> (last number, first number).
    using NumberRanges = std::unordered_map<BaseUnit *, std::pair<std::uint32_t, std::uint32_t>>;

    NumberVisitor();

    using CollectPanelVisitor::apply;
    void apply(Panel &panel) override;
    void apply(BaseCupboard &cupboard) override;
    void apply(Cupboard &cupboard) override;

    std::uint32_t getCount() const { return m_count; }
    const NumberRanges &getNumberRanges() const { return m_numberRanges; }

private:
    std::uint32_t m_count = 0;
    NumberRanges m_numberRanges;
    std::deque<BaseCupboard *> m_openCupboards;
};

} // namespace braskod
