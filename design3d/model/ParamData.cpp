/*
 * Stores a description as text: a data type, two maps of properties and attributes, and a list of
 * child descriptions. Typed setters turn their value into text and end in the one string setter,
 * while the static converters turn text back into numbers. Children are reference counted and may
 * be shared between parents; a copy made with any deep flag clones them, a shallow one leaves them
 * out.
 */
#include "ParamData.h"

#include "common/NumberText.h"


ParamData::ParamData()
{
    // Both of these constructors start with this attribute; a copy takes the source's attributes
    // instead.
    m_attributes["Condition"] = "1";
}

ParamData::ParamData(std::string dataType)
    : m_dataType(std::move(dataType))
{
    m_attributes["Condition"] = "1";
}

ParamData::ParamData(const ParamData &other, const osg::CopyOp &op)
    : osg::Object(other, op)
    , m_dataType(other.m_dataType)
    , m_properties(other.m_properties)
    , m_attributes(other.m_attributes)
{
    if (op.getCopyFlags() == osg::CopyOp::SHALLOW_COPY)
        return;
    for (const osg::ref_ptr<ParamData> &child : other.m_children) {
        // clone() is virtual, so a child of a derived class keeps its class and extra data in the
        // copy. Null entries are dropped.
        if (child)
            m_children.emplace_back(static_cast<ParamData *>(child->clone(op)));
    }
}

ParamData::~ParamData() = default;

osg::Object *ParamData::cloneType() const
{
    return new ParamData;
}

osg::Object *ParamData::clone(const osg::CopyOp &op) const
{
    return new ParamData(*this, op);
}

void ParamData::setDataType(std::string dataType)
{
    m_dataType = std::move(dataType);
}

// A missing key and an empty value look the same here; findAttribute tells them apart by returning
// null for a missing key.
std::string ParamData::getAttribute(const std::string &key) const
{
    const auto found = m_attributes.find(key);
    return found == m_attributes.end() ? std::string() : found->second;
}

const std::string *ParamData::findAttribute(const std::string &key) const
{
    const auto found = m_attributes.find(key);
    return found == m_attributes.end() ? nullptr : &found->second;
}

void ParamData::setAttribute(const std::string &key, std::string value)
{
    m_attributes[key] = std::move(value);
}

bool ParamData::isHasProperty(const std::string &key) const
{
    return m_properties.count(key) != 0;
}

bool ParamData::deleteProperty(const std::string &key)
{
    return m_properties.erase(key) != 0;
}

void ParamData::setProperty(const std::string &key, std::string value)
{
    m_properties[key] = std::move(value);
}

// Without this overload a string literal would pick the bool one, since pointer to bool is a
// built-in conversion and beats the one to std::string; the property would then hold "1".
void ParamData::setProperty(const std::string &key, const char *value)
{
    setProperty(key, std::string(value ? value : ""));
}

void ParamData::setProperty(const std::string &key, int value)
{
    setProperty(key, std::to_string(value));
}

void ParamData::setProperty(const std::string &key, bool value)
{
    setProperty(key, std::string(value ? "1" : "0"));
}

void ParamData::setProperty(const std::string &key, float value)
{
    setProperty(key, velmor::fixedNumberText(value));
}

void ParamData::setProperty(const std::string &key, const osg::Quat &value)
{
    setProperty(key, velmor::streamNumbersText({value.x(), value.y(), value.z(), value.w()}));
}

void ParamData::setProperty(const std::string &key, const osg::Vec3f &value)
{
    setProperty(key, velmor::streamNumbersText({double(value.x()), double(value.y()), double(value.z())}));
}

std::string ParamData::getProperty(const std::string &key, const std::string &defaultValue) const
{
    const auto found = m_properties.find(key);
    return found == m_properties.end() ? defaultValue : found->second;
}

const std::string *ParamData::findProperty(const std::string &key) const
{
    const auto found = m_properties.find(key);
    return found == m_properties.end() ? nullptr : &found->second;
}

// Copies the references, not the children, so a change to a child shows in every list that holds
// it.
void ParamData::setParamDataList(const ParamDataList &children)
{
    m_children = children;
}

void ParamData::addParamData(ParamData *child)
{
    m_children.emplace_back(child);
}

// The list needs a heap object, so the temporary is copied into one; being shallow, the copy has
// its properties and attributes but not its children.
void ParamData::addParamData(ParamData &&child)
{
    m_children.emplace_back(new ParamData(child, osg::CopyOp::SHALLOW_COPY));
}

// Compares addresses, not contents, and removes the first match only. If the list held the last
// reference, the child is deleted and the caller's pointer dangles.
bool ParamData::removeParamData(ParamData *child)
{
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        if (it->get() == child) {
            m_children.erase(it);
            return true;
        }
    }
    return false;
}

// Reads back what the int setter wrote: 12 is stored as "12" and returns as 12.
int ParamData::stringToInt(const std::string &text)
{
    return velmor::leadingNumber<int>(text);
}

float ParamData::stringToFloat(const std::string &text)
{
    return velmor::leadingNumber<float>(text);
}
