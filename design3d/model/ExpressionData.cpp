/*
 * Looks up and edits a list of named parameters. Lookups by name run through getExpression, a
 * linear search: setters change the entry it finds in place, and getters fall back to the caller's
 * default when there is none. Values are held as text, cut to one word when setExpressionValue
 * writes them and turned into a number on each typed read. Of the setters by name, setExpression
 * alone adds an entry; the others leave the list untouched for an unknown name.
 */
#include "ExpressionData.h"

#include "common/NumberText.h"

#include <sstream>

namespace {

// Extraction skips leading blanks and stops at the next one, so " 18 mm" gives "18"; blank or
// empty text gives an empty string.
std::string firstWord(const std::string &text)
{
    std::istringstream in(text);
    std::string word;
    in >> word;
    return word;
}

} // namespace

ExpressionData::ExpressionData() = default;

ExpressionData::ExpressionData(std::string dataType)
    : ParamData(std::move(dataType))
{
}

ExpressionData::ExpressionData(const ExpressionData &other)
    : ExpressionData(other, osg::CopyOp::SHALLOW_COPY)
{
}

// The named argument is an lvalue, so the base part is copied and stays intact in the source; only
// the parameter list is moved, leaving the source with an empty one.
ExpressionData::ExpressionData(ExpressionData &&other)
    : ParamData(other, osg::CopyOp::SHALLOW_COPY)
    , m_parameters(std::move(other.m_parameters))
{
}

// The copy flags decide about the base's children only; the parameter list is copied in full
// either way.
ExpressionData::ExpressionData(const ExpressionData &other, osg::CopyOp op)
    : ParamData(other, op)
    , m_parameters(other.m_parameters)
{
}

ExpressionData::~ExpressionData() = default;

osg::Object *ExpressionData::cloneType() const
{
    return new ExpressionData;
}

osg::Object *ExpressionData::clone(const osg::CopyOp &op) const
{
    return new ExpressionData(*this, op);
}

void ExpressionData::setPushParameterList(std::vector<PushParameter> parameters)
{
    m_parameters = std::move(parameters);
}

// The match is exact and the first one wins. The pointer leads into the vector, so adding an entry
// or replacing the list invalidates it.
PushParameter *ExpressionData::getExpression(const std::string &name)
{
    for (PushParameter &p : m_parameters) {
        if (p.expression == name)
            return &p;
    }
    return nullptr;
}

// An existing entry is replaced whole, range and value included, but keeps its place in the list.
void ExpressionData::setExpression(PushParameter parameter)
{
    if (PushParameter *existing = getExpression(parameter.expression))
        *existing = std::move(parameter);
    else
        m_parameters.push_back(std::move(parameter));
}

std::tuple<float, float> ExpressionData::getExpressionRange(
    const std::string &name, const std::tuple<float, float> &defaultRange)
{
    if (const PushParameter *p = getExpression(name))
        return {float(p->minValue), float(p->maxValue)};
    return defaultRange;
}

void ExpressionData::setExpressionRange(const std::string &name,
                                        const std::tuple<double, double> &range)
{
    if (PushParameter *p = getExpression(name)) {
        p->minValue = std::get<0>(range);
        p->maxValue = std::get<1>(range);
    }
}

// The default covers a missing name only; the text of a found entry is converted whatever it
// holds.
float ExpressionData::getExpressionValue(const std::string &name, float defaultValue)
{
    const PushParameter *p = getExpression(name);
    return p ? velmor::leadingNumber<float>(p->value) : defaultValue;
}

int ExpressionData::getExpressionValue(const std::string &name, int defaultValue)
{
    const PushParameter *p = getExpression(name);
    return p ? velmor::leadingNumber<int>(p->value) : defaultValue;
}

void ExpressionData::setExpressionValue(const std::string &name, float value)
{
    setExpressionValue(name, velmor::streamNumberText(value));
}

void ExpressionData::setExpressionValue(const std::string &name, const std::string &value)
{
    if (PushParameter *p = getExpression(name))
        p->value = firstWord(value);
}
