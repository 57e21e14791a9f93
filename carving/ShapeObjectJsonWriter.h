#pragma once

#include "velmor_carving_export.h"

#include "ShapeObjectVisitor.h"

#include <json/value.h>

#include <deque>

namespace Shapeline {

// Writes every visited shape as a plain shape object into the element on top of its stack;
// a polyline pushes its "children" so nested polylines nest. Splines write nothing.
class VELMOR_CARVING_EXPORT ShapeObjectJsonWriter : public Shapeline::ShapeObjectVisitor
{
public:
    explicit ShapeObjectJsonWriter(Json::Value &root);
    ShapeObjectJsonWriter(const ShapeObjectJsonWriter &other);
    ShapeObjectJsonWriter(ShapeObjectJsonWriter &&other);
    virtual ~ShapeObjectJsonWriter();

    void apply(Shapeline::Rectangle &rectangle) override;
    void apply(Shapeline::Polyline &polyline) override;
    void apply(Shapeline::Circle &circle) override;
    void apply(Shapeline::Arc &arc) override;
    void apply(Shapeline::Line &line) override;
    using ShapeObjectVisitor::apply;

protected:
    Json::Value *getCurEle() const { return m_elements.back(); }

private:
    Json::Value &m_root;
    std::deque<Json::Value *> m_elements;
};

} // namespace Shapeline
