/*
 * Appends visited shapes as JSON entries to the array on top of a stack of pointers. Simple shapes
 * are copied and handed to the WriteToJson overloads, while a polyline builds its own entry and
 * makes its "children" the top for as long as its shapes are traversed.
 */
#include "JsonKey_p.h"
#include "ShapeObjectJsonWriter.h"

#include "ShapeJson.h"

#include "Arc.h"
#include "Circle.h"
#include "Line.h"
#include "Polyline.h"
#include "Rectangle.h"

#include <utility>
#include <osg/ref_ptr>

namespace Shapeline {

using felsig::operator""_key;

namespace {

// Writes a copy, so the JSON form never sees a shape that a caller changes meanwhile.
template<class S>
void appendCopy(const S &shape, Json::Value *target)
{
    osg::ref_ptr<S> copy = new S(shape);
    Json::Value entry;
    WriteToJson(*copy, entry);
    target->append(std::move(entry));
}

} // namespace

ShapeObjectJsonWriter::ShapeObjectJsonWriter(Json::Value &root)
    : m_root(root)
    , m_elements(1, &root)
{
}

ShapeObjectJsonWriter::ShapeObjectJsonWriter(const ShapeObjectJsonWriter &other) = default;

ShapeObjectJsonWriter::ShapeObjectJsonWriter(ShapeObjectJsonWriter &&other) = default;

ShapeObjectJsonWriter::~ShapeObjectJsonWriter() = default;

void ShapeObjectJsonWriter::apply(Shapeline::Rectangle &rectangle)
{
    appendCopy(rectangle, getCurEle());
}

void ShapeObjectJsonWriter::apply(Shapeline::Circle &circle)
{
    appendCopy(circle, getCurEle());
}

void ShapeObjectJsonWriter::apply(Shapeline::Arc &arc)
{
    appendCopy(arc, getCurEle());
}

void ShapeObjectJsonWriter::apply(Shapeline::Line &line)
{
    appendCopy(line, getCurEle());
}

void ShapeObjectJsonWriter::apply(Shapeline::Polyline &polyline)
{
    Json::Value entry;
    entry["type"_key] = "Polyline";
    entry["children"_key] = Json::Value(Json::arrayValue);
    m_elements.push_back(&entry["children"_key]);
    // entry dies when an exception leaves this method, so its pointer must come off the stack
    // first.
    try {
        traverse(polyline);
    } catch (...) {
        m_elements.pop_back();
        throw;
    }
    m_elements.pop_back();
    // After the pop the top is the parent's array again, which is where the finished polyline
    // belongs.
    getCurEle()->append(std::move(entry));
}

} // namespace Shapeline
