/*
 * Moves parameter data between memory and two formats, XML and JSON. The XML side handles
 * attributes, properties, parameter lists and nested data, recursing through the nested data in
 * both directions. Its public writers check the names first and then hand over to unchecked
 * helpers, so a refused write leaves the element as it was. The JSON side covers a single data
 * object without its nested data. What one direction writes under a given element name or key the
 * other looks up by the same text, so the two must change together.
 */
#include "braskodIO.h"

#include "SettingsXml_p.h"
#include "UnitIOManager.h"
#include "model/BaseUnit.h"
#include "model/ExpressionData.h"

#include "common/NumberText.h"

#include <json/json.h>
#include <tinyxml2.h>

#include <algorithm>
#include <vector>

namespace braskodIO {

namespace {

const char *const PropertyElement = "Property";
const char *const ParameterListElement = "ParameterList";

// The caller names the top element itself, so its data type is checked only for children.
bool namesWritable(const ParamData &data, bool checkType = true)
{
    if (checkType && !isXmlName(data.getDataType()))
        return false;
    // Attribute keys become XML attribute names, while property keys, parameter expressions and
    // data types become element names; all of them have to pass.
    for (const auto &attribute : data.getAttributes()) {
        if (!isXmlName(attribute.first))
            return false;
    }
    for (const auto &property : data.getPropertyMap()) {
        // An empty key is no obstacle, because the writer leaves that property out.
        if (!property.first.empty() && !isXmlName(property.first))
            return false;
    }
    // The parameter list exists only on expression data, so the cast decides whether there are
    // more names to check.
    if (const ExpressionData *expression = dynamic_cast<const ExpressionData *>(&data)) {
        for (const PushParameter &p : expression->getPushParameterList()) {
            if (!isXmlName(p.expression))
                return false;
        }
    }
    for (const osg::ref_ptr<ParamData> &child : data.getParamDataList()) {
        // The unchecked writer dereferences its children, so a null one has to be refused here.
        // The recursion checks each child's data type as well, since it names the child's element.
        if (!child || !namesWritable(*child))
            return false;
    }
    return true;
}

// The tables are hash maps: written in byte order of their keys, so that two saves of one
// design give the same bytes.
template <class Map>
std::vector<const typename Map::value_type *> byKey(const Map &map)
{
    // Holds pointers into the map, so the map must not change while the result is in use.
    std::vector<const typename Map::value_type *> entries;
    entries.reserve(map.size());
    for (const auto &entry : map)
        entries.push_back(&entry);
    // Plain string comparison, independent of the locale: "Z" comes before "a".
    std::sort(entries.begin(), entries.end(), [](const auto *a, const auto *b) { return a->first < b->first; });
    return entries;
}

// This and the other unchecked writers rely on the caller having checked the names; they report
// nothing.
void writeAttributeUnchecked(const ParamData &data, tinyxml2::XMLElement *element)
{
    for (const auto *attribute : byKey(data.getAttributes()))
        element->SetAttribute(attribute->first.c_str(), attribute->second.c_str());
}

void writePropertyUnchecked(const ParamData &data, tinyxml2::XMLElement *element)
{
    // Created even when there are no properties, so the element may be empty.
    tinyxml2::XMLElement *property = element->InsertNewChildElement(PropertyElement);
    for (const auto *entry : byKey(data.getPropertyMap())) {
        if (entry->first.empty())
            continue;
        property->InsertNewChildElement(entry->first.c_str())->SetAttribute("Value", entry->second.c_str());
    }
}

void writeParameterListUnchecked(const ExpressionData &data, tinyxml2::XMLElement *element)
{
    // Unlike the property element, an empty parameter list leaves no trace in the file.
    if (data.getPushParameterList().empty())
        return;
    tinyxml2::XMLElement *list = element->InsertNewChildElement(ParameterListElement);
    list->SetAttribute("Name", "参数列表");
    // Parameters keep the order of the list and are not sorted as the hash maps are.
    for (const PushParameter &p : data.getPushParameterList()) {
        tinyxml2::XMLElement *e = list->InsertNewChildElement(p.expression.c_str());
        e->SetAttribute("Name", p.name.c_str());
        e->SetAttribute("Value", p.value.c_str());
        // tinyxml2's "%.17g", in the C locale.
        e->SetAttribute("Max", velmor::streamNumberText(p.maxValue, 17).c_str());
        e->SetAttribute("Min", velmor::streamNumberText(p.minValue, 17).c_str());
    }
}

// Declared ahead because this function and the next call each other, one level of nested data at a
// time.
void writeSubParamDataUnchecked(const ParamData &data, tinyxml2::XMLElement *element);

void writeParamDataUnchecked(const ParamData &data, tinyxml2::XMLElement *element)
{
    writeAttributeUnchecked(data, element);
    writePropertyUnchecked(data, element);
    // Lets callers pass expression data as plain ParamData, at any depth, without losing its
    // parameter list.
    if (const ExpressionData *expression = dynamic_cast<const ExpressionData *>(&data))
        writeParameterListUnchecked(*expression, element);
    writeSubParamDataUnchecked(data, element);
}

void writeSubParamDataUnchecked(const ParamData &data, tinyxml2::XMLElement *element)
{
    for (const osg::ref_ptr<ParamData> &child : data.getParamDataList())
        writeParamDataUnchecked(*child, element->InsertNewChildElement(child->getDataType().c_str()));
}

std::string attributeText(const tinyxml2::XMLElement *element, const char *name)
{
    const char *text = element->Attribute(name);
    // Building a std::string from a null pointer is undefined, so an absent attribute has to be
    // turned into an empty text here.
    return text ? std::string(text) : std::string();
}

double attributeNumber(const tinyxml2::XMLElement *element, const char *name)
{
    // Not tinyxml2's reader: it follows the user's locale.
    return velmor::design3d::numberAttribute(element, name, 0.0);
}

} // namespace

// Follows tinyxml2's character rules, which work on bytes and accept those from 128 up, so UTF-8
// names pass. The first character has the stricter rule: "a1" is valid, "1a" is not.
bool isXmlName(const std::string &name)
{
    if (name.empty() || !tinyxml2::XMLUtil::IsNameStartChar(static_cast<unsigned char>(name[0])))
        return false;
    for (const char c : name) {
        if (!tinyxml2::XMLUtil::IsNameChar(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

void readAttribute(const tinyxml2::XMLElement *element, ParamData &data)
{
    if (!element)
        return;
    // The element name is the data type; the nested writer uses it the other way round to name the
    // element.
    data.setDataType(element->Name());
    for (const tinyxml2::XMLAttribute *a = element->FirstAttribute(); a; a = a->Next()) {
        if (a->Value())
            data.setAttribute(a->Name(), a->Value());
    }
}

void readProperty(const tinyxml2::XMLElement *element, ParamData &data)
{
    // Just the first property element is read. Without one the data stays as it is.
    const tinyxml2::XMLElement *property = element ? element->FirstChildElement(PropertyElement) : nullptr;
    if (!property)
        return;
    // An entry without a "Value" attribute is kept with an empty text.
    for (const tinyxml2::XMLElement *e = property->FirstChildElement(); e; e = e->NextSiblingElement())
        data.setProperty(e->Name(), attributeText(e, "Value"));
}

bool writeAttribute(const ParamData &data, tinyxml2::XMLElement *element)
{
    if (!element)
        return false;
    // Checked in full before the first attribute is set, so a bad key leaves no half-written
    // element.
    for (const auto &attribute : data.getAttributes()) {
        if (!isXmlName(attribute.first))
            return false;
    }
    writeAttributeUnchecked(data, element);
    return true;
}

bool writeProperty(const ParamData &data, tinyxml2::XMLElement *element)
{
    if (!element)
        return false;
    // The same check-then-write order as for attributes, with the empty key passed over.
    for (const auto &property : data.getPropertyMap()) {
        if (!property.first.empty() && !isXmlName(property.first))
            return false;
    }
    writePropertyUnchecked(data, element);
    return true;
}

void readParameterList(const tinyxml2::XMLElement *element, ExpressionData &data)
{
    const tinyxml2::XMLElement *list = element ? element->FirstChildElement(ParameterListElement) : nullptr;
    if (!list)
        return;
    for (const tinyxml2::XMLElement *e = list->FirstChildElement(); e; e = e->NextSiblingElement()) {
        PushParameter p;
        p.expression = e->Name();
        p.name = attributeText(e, "Name");
        p.value = attributeText(e, "Value");
        p.maxValue = attributeNumber(e, "Max");
        p.minValue = attributeNumber(e, "Min");
        // The file holds no default value, so it is reset here instead of being read.
        p.defaultValue = 0.0f;
        // Appended to what the list already holds; the list is not cleared first.
        data.getPushParameterList().push_back(std::move(p));
    }
}

bool writeParameterList(const ExpressionData &data, tinyxml2::XMLElement *element)
{
    if (!element)
        return false;
    // The expression is the element name and needs the check; name and value are attribute texts,
    // which tinyxml2 escapes.
    for (const PushParameter &p : data.getPushParameterList()) {
        if (!isXmlName(p.expression))
            return false;
    }
    writeParameterListUnchecked(data, element);
    return true;
}

// Rebuilds nested data from the child elements whose names are registered unit types; other
// children are passed over. The outer loop runs over the types, so the result is grouped by type
// and not in document order: elements B, A, B with types listed as A, B give A, B, B.
void readSubParamData(const tinyxml2::XMLElement *element, ParamData &data)
{
    if (!element)
        return;
    for (const std::string &type : UnitIOManager::get().getUnitFactoieNames()) {
        // The unit is created just to learn which data class belongs to the type. The ref_ptr
        // keeps it alive while the raw prototype pointer is in use.
        osg::ref_ptr<osg::Node> node = UnitIOManager::get().createUnit(type);
        BaseUnit *prototype = dynamic_cast<BaseUnit *>(node.get());
        if (!prototype)
            continue;
        for (const tinyxml2::XMLElement *e = element->FirstChildElement(type.c_str()); e;
             e = e->NextSiblingElement(type.c_str())) {
            // cloneType makes a new object of the same concrete class, so expression data is
            // recognised as such by the read below.
            osg::ref_ptr<ParamData> child =
                static_cast<ParamData *>(prototype->getorCreateParamData()->cloneType());
            // Recurses through this function for the child's own nested data, so the depth follows
            // that of the XML.
            readParamData(*child, e);
            data.addParamData(child.get());
        }
    }
}

bool writeSubParamData(const ParamData &data, tinyxml2::XMLElement *element)
{
    if (!element)
        return false;
    // The whole subtree is checked before the first child is written.
    for (const osg::ref_ptr<ParamData> &child : data.getParamDataList()) {
        if (!child || !namesWritable(*child))
            return false;
    }
    writeSubParamDataUnchecked(data, element);
    return true;
}

bool readParamData(ParamData &data, const tinyxml2::XMLElement *element)
{
    if (!element)
        return false;
    // Sends expression data to the reader that also takes the parameter list. That reader does not
    // call back here for the same object, so there is no loop.
    if (ExpressionData *expression = dynamic_cast<ExpressionData *>(&data))
        return readExpressionData(*expression, element);
    readAttribute(element, data);
    readProperty(element, data);
    readSubParamData(element, data);
    return true;
}

bool writeParamData(const ParamData &data, tinyxml2::XMLElement *element)
{
    // The data type is left unchecked because the caller has already made and named this element;
    // the nested data types are still checked.
    if (!element || !namesWritable(data, false))
        return false;
    writeParamDataUnchecked(data, element);
    return true;
}

bool readExpressionData(ExpressionData &data, const tinyxml2::XMLElement *element)
{
    if (!element)
        return false;
    readAttribute(element, data);
    readProperty(element, data);
    readParameterList(element, data);
    readSubParamData(element, data);
    return true;
}

bool writeExpressionData(const ExpressionData &data, tinyxml2::XMLElement *element)
{
    // Nothing is lost by going through the base type: the unchecked writer finds the parameter
    // list with a cast.
    return writeParamData(data, element);
}

// JSON keys may be any text, so there is no name check and no failure path.
bool writeParamData(const ParamData &data, Json::Value &value)
{
    value["DataType"] = data.getDataType();
    // The non-const lookup creates the member, so data without attributes leaves a null here,
    // which the reader passes over because it is no object.
    Json::Value &attributes = value["attributes"];
    for (const auto &attribute : data.getAttributes())
        attributes[attribute.first] = attribute.second;
    // The spelling of this key is part of the format and is the same in the reader.
    Json::Value &properties = value["propertys"];
    for (const auto &property : data.getPropertyMap())
        properties[property.first] = property.second;
    return true;
}

bool readParamData(ParamData &data, const Json::Value &value)
{
    const Json::Value &type = value["DataType"];
    // A missing type becomes an empty one, replacing what the data had before.
    data.setDataType(type.isNull() ? std::string() : type.asString());
    const Json::Value &attributes = value["attributes"];
    if (attributes.isObject()) {
        for (const std::string &name : attributes.getMemberNames())
            data.setAttribute(name, attributes[name].asString());
    }
    const Json::Value &properties = value["propertys"];
    if (properties.isObject()) {
        for (const std::string &name : properties.getMemberNames()) {
            // An empty key is dropped on reading, although the JSON writer does not filter it out.
            if (!name.empty())
                data.setProperty(name, properties[name].asString());
        }
    }
    return true;
}

bool writeExpressionData(const ExpressionData &data, Json::Value &value)
{
    writeParamData(data, value);
    // Stays null when there are no parameters; the first append turns it into an array.
    Json::Value &list = value[ParameterListElement];
    for (const PushParameter &p : data.getPushParameterList()) {
        Json::Value entry(Json::objectValue);
        entry["expression"] = p.expression;
        entry["name"] = p.name;
        entry["value"] = p.value;
        entry["maxValue"] = p.maxValue;
        entry["minValue"] = p.minValue;
        list.append(entry);
    }
    return true;
}

bool readExpressionData(ExpressionData &data, const Json::Value &value)
{
    readParamData(data, value);
    const Json::Value *list = &value[ParameterListElement];
    // Falls back to a second spelling of the key when the first is absent or null.
    if (list->isNull())
        list = &value["parameterList"];
    // No list is not an error: the attributes and properties read above are kept.
    if (!list->isArray())
        return true;
    for (const Json::Value &entry : *list) {
        PushParameter p;
        // Fields that are absent, or here not strings, leave PushParameter's initial value in
        // place.
        if (entry["expression"].isString())
            p.expression = entry["expression"].asString();
        if (entry["name"].isString())
            p.name = entry["name"].asString();
        if (!entry["maxValue"].isNull())
            p.maxValue = entry["maxValue"].asDouble();
        if (!entry["minValue"].isNull())
            p.minValue = entry["minValue"].asDouble();
        // Takes numbers too, unlike the expression and the name: a JSON 600 becomes the text
        // "600".
        if (!entry["value"].isNull())
            p.value = entry["value"].asString();
        data.setExpression(std::move(p));
    }
    return true;
}

} // namespace braskodIO
