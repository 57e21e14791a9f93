/*
 * Declares a visitor that assigns or clears unit ids. Its mode is state that lasts across visits,
 * so setModel must come before the visit it is meant for.
 */
#pragma once

#include "velmor_carving_export.h"

#include "UnitVisitors.h"

namespace felsig {
class Scene;
}

namespace Shapeline {

// Gives visited units new ids by the scene's id rule, or clears them.
class VELMOR_CARVING_EXPORT ShapeUintAutoNewIDVisitor : public Shapeline::ShapeUnitVistor
{
public:
    // newAll replaces existing ids too, newIfEmpty fills in missing ones, and clearAll empties
    // them.
    enum Mode : int { newAll = 0, newIfEmpty = 1, clearAll = 2 };

    ShapeUintAutoNewIDVisitor();
    explicit ShapeUintAutoNewIDVisitor(felsig::Scene *scene);
    ShapeUintAutoNewIDVisitor(const ShapeUintAutoNewIDVisitor &other);
    ShapeUintAutoNewIDVisitor(ShapeUintAutoNewIDVisitor &&other);
    ShapeUintAutoNewIDVisitor &operator=(const ShapeUintAutoNewIDVisitor &other);
    ShapeUintAutoNewIDVisitor &operator=(ShapeUintAutoNewIDVisitor &&other);
    virtual ~ShapeUintAutoNewIDVisitor();

    using ShapeUnitVistor::apply;
    void apply(Shapeline::IShapeUnit &unit) override;
    virtual void setScene(felsig::Scene *scene);
    virtual void setModel(Mode mode);

    felsig::Scene *getScene() const { return m_scene; }
    Mode getModel() const { return m_mode; }

private:
    // A plain pointer that this class does not delete; it may be null.
    felsig::Scene *m_scene = nullptr;
    // The default leaves existing ids alone unless setModel asks for more.
    Mode m_mode = newIfEmpty;
};

} // namespace Shapeline
