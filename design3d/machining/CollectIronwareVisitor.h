#pragma once

#include "InfoStackVisitor.h"
#include "IronwareCollecter.h"
#include "velmor_design3d_export.h"

#include <deque>
#include <map>
#include <memory>
#include <string>

namespace braskod {

// Lists every innermost hardware item of a design, counted by name and by its length
// (rounded up to a tenth) or its hinge's door type.
class VELMOR_DESIGN3D_EXPORT CollectIronwareVisitor : public InfoStackVisitor<IronwareCollecter::GlobalInfo>
{
public:
    using Result = std::map<std::string, std::map<std::string, unsigned>>;

    CollectIronwareVisitor();
    ~CollectIronwareVisitor() override;
    CollectIronwareVisitor(const CollectIronwareVisitor &) = delete;
    CollectIronwareVisitor &operator=(const CollectIronwareVisitor &) = delete;

    using UnitVisitor::apply;
    void apply(BaseCupboard &cupboard) override;
    void apply(Ironware &item) override;

    const Result &getResult() const { return m_result; }
    IronwareCollecter *getCollecter() const { return m_collecter.get(); }
    void setCollecter(std::unique_ptr<IronwareCollecter> collecter);
    IronwareCollecter *getOrCreateCollecter();

    // The length key: rounded up to one decimal in single precision, written as "%f"
    // writes it in the C locale (450.43 gives "450.500000").
    static std::string LengthKey(double length);

protected:
    void store() override;
    void restore() override;

private:
    Result m_result;
    std::deque<int> m_counters;
    std::unique_ptr<IronwareCollecter> m_collecter;
};

} // namespace braskod
