#include "ConnectionInfo.h"

#include "io/SettingsXml_p.h"
#include "io/XPath.h"

#include <json/json.h>
#include <osg/Math>
#include <osg/Notify>
#include <tinyxml2.h>

#include <climits>
#include <cmath>
#include <iterator>
#include <memory>
#include <sstream>

namespace {

// A connector's parameters are a handful of numbers; anything far bigger or deeper is
// refused before it is parsed.
constexpr std::size_t kMaxJsonBytes = 1024 * 1024;
constexpr int kMaxJsonDepth = 256;

// Sizes, diameters and depths must drill something the list can show: it rounds them to
// two decimals, and below half of 0.01 a hole is listed as 0 and cut as nothing. Offsets
// may be 0. Nothing of a connector reaches further than a panel is long: a larger value
// drills off every panel.
constexpr double kSmallestSize = 0.005;
constexpr double kLargestValue = 10000;

enum Measure { Size, Offset };

template <class T>
struct Field
{
    const char *key;
    float T::*member;
    Measure measure = Size;
};

template <class T>
double lowest(const Field<T> &field)
{
    return field.measure == Offset ? 0.0 : kSmallestSize;
}

const Json::StreamWriterBuilder &compactWriter()
{
    static const Json::StreamWriterBuilder writer = [] {
        Json::StreamWriterBuilder b;
        b["indentation"] = "";
        return b;
    }();
    return writer;
}

bool isNumber(const Json::Value &value)
{
    return value.type() == Json::intValue || value.type() == Json::uintValue || value.type() == Json::realValue;
}

// A member the record gives, as a number: NaN for a text, a list or a flag in its place,
// which the range check refuses and tells. An absent (or null) member keeps the default.
bool recordNumber(const Json::Value &record, const char *key, double &number)
{
    const Json::Value &member = record[key];
    if (member.isNull())
        return false;
    number = isNumber(member) ? member.asDouble() : std::nan("");
    return true;
}

// The integer part, held within int's range (a JSON number may be far outside it).
int wholeNumber(double value)
{
    if (!(value > double(INT_MIN)))
        return INT_MIN;
    if (!(value < double(INT_MAX)))
        return INT_MAX;
    return static_cast<int>(value);
}

// What a design file's record is called in the warnings.
const char *const kRecordName = "connectionInfo";

// Every size, diameter and depth of a connector is a positive number and every offset one
// not below zero, none beyond a panel's length: a value outside drills outside the panel,
// into the wrong one or nothing at all.
template <class T, std::size_t N>
bool readJson(T &info, const Json::Value &value, const Field<T> (&fields)[N])
{
    if (!value.isObject())
        return false;
    info.clearRefusedValues();
    for (const Field<T> &field : fields) {
        double number = 0;
        // Checked as it is given, bounds and value in one type: narrowed first, 0.005 would
        // fall below its own bound. Within the bounds it is a finite float.
        if (!recordNumber(value, field.key, number))
            continue;
        const Json::Value &member = value[field.key];
        // What is no number is quoted: a text as it stands, a list or a flag in its JSON form.
        std::string given;
        if (!isNumber(member))
            given = member.isString() ? member.asString() : Json::writeString(compactWriter(), member);
        if (info.acceptValue(kRecordName, field.key, number, lowest(field), kLargestValue,
                             isNumber(member) ? nullptr : &given))
            info.*field.member = float(number);
    }
    return true;
}

template <class T, std::size_t N>
void writeJson(const T &info, Json::Value &value, const Field<T> (&fields)[N])
{
    for (const Field<T> &field : fields)
        value[field.key] = static_cast<double>(info.*field.member);
}

const tinyxml2::XMLElement *parameterElement(const tinyxml2::XMLElement *element, const char *key)
{
    // findElement only reads; the keys are constants without path characters.
    return tinyxml2::tixml2ex::findElement(const_cast<tinyxml2::XMLElement *>(element),
                                           std::string("Parameter[@Abbreviation='") + key + "']");
}

// NaN, which the range check refuses, for a value that is missing or no number ("13mm"):
// read as 0 it would drill a hole of no size.
double parameterValue(const tinyxml2::XMLElement *parameter)
{
    return velmor::design3d::settingNumber(parameter->Attribute("Value"));
}

// The record's name in the settings file ("Model" element's "Name"), for the warnings;
// after the file's name where its reader left that on the document.
std::string modelName(const tinyxml2::XMLElement *element)
{
    const char *name = element ? element->Attribute("Name") : nullptr;
    const auto *file = element ? static_cast<const std::string *>(element->GetDocument()->GetUserData()) : nullptr;
    return (file ? *file + ": " : std::string()) + (name ? name : "Model");
}

template <class T, std::size_t N>
void readXml(T &info, const tinyxml2::XMLElement *element, const Field<T> (&fields)[N])
{
    info.clearRefusedValues();
    for (const Field<T> &field : fields) {
        if (const tinyxml2::XMLElement *parameter = parameterElement(element, field.key)) {
            const double value = parameterValue(parameter);
            const char *text = parameter->Attribute("Value");
            const std::string given = text ? text : "";
            if (info.acceptValue(modelName(element), field.key, value, lowest(field), kLargestValue, &given))
                info.*field.member = float(value);
        }
    }
}

tinyxml2::XMLElement *appendParameter(tinyxml2::XMLElement *element, const char *key)
{
    tinyxml2::XMLElement *parameter = element->GetDocument()->NewElement("Parameter");
    parameter->SetAttribute("Abbreviation", key);
    element->InsertEndChild(parameter);
    return parameter;
}

template <class T, std::size_t N>
void writeXml(const T &info, tinyxml2::XMLElement *element, const Field<T> (&fields)[N])
{
    for (const Field<T> &field : fields)
        appendParameter(element, field.key)
            ->SetAttribute("Value", velmor::design3d::floatAttributeText(info.*field.member).c_str());
}

// The cam kinds sit OF off the face they are drilled from.
osg::Matrixd camMatrix(float x, float thickness, float of, bool farSide)
{
    return osg::Matrixd::translate(x, 0, farSide ? thickness - of : of);
}

// The slot kinds are turned over for the far side or on request; two turns cancel.
osg::Matrixd slotMatrix(float thickness, bool farSide, bool flip)
{
    osg::Matrixd matrix;
    if (flip)
        matrix.postMult(osg::Matrixd::rotate(osg::PI, osg::X_AXIS));
    if (farSide)
        matrix.postMult(osg::Matrixd::rotate(osg::PI, osg::X_AXIS));
    matrix.postMult(osg::Matrixd::translate(0, 0, thickness * 0.5));
    return matrix;
}

const Field<TripleConnectionInfo> kTriple[] = {
    {"A", &TripleConnectionInfo::A},   {"D", &TripleConnectionInfo::D},   {"H", &TripleConnectionInfo::H},
    {"OF", &TripleConnectionInfo::OF, Offset}, {"d1", &TripleConnectionInfo::d1}, {"d0", &TripleConnectionInfo::d0},
    {"C", &TripleConnectionInfo::C},
};
const Field<ComboConnectionInfo> kCombo[] = {
    {"A", &ComboConnectionInfo::A},   {"D", &ComboConnectionInfo::D}, {"H", &ComboConnectionInfo::H},
    {"OF", &ComboConnectionInfo::OF, Offset}, {"d", &ComboConnectionInfo::d}, {"C", &ComboConnectionInfo::C},
};
const Field<MovablePinInfo> kPinFloats[] = {
    {"d", &MovablePinInfo::d}, {"C", &MovablePinInfo::C}, {"K", &MovablePinInfo::K, Offset}, {"F", &MovablePinInfo::F, Offset},
};
const Field<WoodenTenonInfo> kTenon[] = {
    {"D", &WoodenTenonInfo::D}, {"C1", &WoodenTenonInfo::C1}, {"C2", &WoodenTenonInfo::C2},
};
const Field<LaMiLuoConnectionInfo> kLaMiLuo[] = {
    {"A", &LaMiLuoConnectionInfo::A, Offset}, {"D", &LaMiLuoConnectionInfo::D},   {"H", &LaMiLuoConnectionInfo::H},
    {"OF", &LaMiLuoConnectionInfo::OF, Offset}, {"d", &LaMiLuoConnectionInfo::d}, {"C", &LaMiLuoConnectionInfo::C},
    {"HD", &LaMiLuoConnectionInfo::HD},
};
// In the order of the XML form.
const Field<UConnectionInfo> kU[] = {
    {"W", &UConnectionInfo::W},   {"dw", &UConnectionInfo::dw}, {"dn", &UConnectionInfo::dn},
    {"OF", &UConnectionInfo::OF, Offset}, {"HD", &UConnectionInfo::HD}, {"HC", &UConnectionInfo::HC},
    {"cw", &UConnectionInfo::cw}, {"cn", &UConnectionInfo::cn},
};
const Field<TConnectionInfo> kT[] = {
    {"SL", &TConnectionInfo::SL}, {"SW", &TConnectionInfo::SW}, {"SD", &TConnectionInfo::SD},
    {"ML", &TConnectionInfo::ML, Offset}, {"HD", &TConnectionInfo::HD}, {"HC", &TConnectionInfo::HC, Offset},
    {"D", &TConnectionInfo::D},   {"C", &TConnectionInfo::C},   {"OF", &TConnectionInfo::OF, Offset},
};

} // namespace

bool ConnectionInfo::acceptValue(const std::string &where, const std::string &key, double value, double min,
                                 double max, const std::string *given)
{
    std::string fault = velmor::design3d::settingFault(where, key, value, min, max, given ? given->c_str() : nullptr);
    if (fault.empty())
        return true;
    osg::notify(osg::WARN) << fault << std::endl;
    m_refused.push_back(std::move(fault));
    return false;
}

bool ConnectionInfo::fromJsonString(const std::string &text)
{
    if (text.size() > kMaxJsonBytes)
        return false;
    // The settings are built once: the builder's defaults cost more than a short record's
    // parse, and every connector reads one. Making a reader only reads them.
    static const Json::CharReaderBuilder builder = [] {
        Json::CharReaderBuilder b;
        b["collectComments"] = false;
        b["stackLimit"] = kMaxJsonDepth;
        return b;
    }();
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    try {
        if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors))
            return false;
    } catch (const Json::Exception &) {
        return false; // jsoncpp throws when the nesting limit is reached
    }
    return fromJson(value);
}

std::string ConnectionInfo::toJsonString() const
{
    Json::Value value(Json::objectValue);
    toJson(value);
    return Json::writeString(Json::StreamWriterBuilder(), value);
}

std::shared_ptr<ConnectionInfo> ConnectionInfo::GetConnectionInfo(const IronwareType &type)
{
    switch (type._to_integral()) {
    case IronwareType::TripleConnection:
        return std::make_shared<TripleConnectionInfo>();
    case IronwareType::ComboConnection:
        return std::make_shared<ComboConnectionInfo>();
    case IronwareType::MovablePin:
        return std::make_shared<MovablePinInfo>();
    case IronwareType::WoodenTenon:
        return std::make_shared<WoodenTenonInfo>();
    case IronwareType::LaMiLuoConnection:
        return std::make_shared<LaMiLuoConnectionInfo>();
    case IronwareType::UConnection:
        return std::make_shared<UConnectionInfo>();
    case IronwareType::DoubleTripleConnection:
        return std::make_shared<DoubleTripleConnectionInfo>();
    case IronwareType::TConnection:
        return std::make_shared<TConnectionInfo>();
    default:
        return {};
    }
}

// Three-in-one.

bool TripleConnectionInfo::fromJson(const Json::Value &value)
{
    return readJson(*this, value, kTriple);
}

bool TripleConnectionInfo::toJson(Json::Value &value) const
{
    writeJson(*this, value, kTriple);
    return true;
}

bool TripleConnectionInfo::fromXML(const tinyxml2::XMLElement *element)
{
    readXml(*this, element, kTriple);
    return true;
}

bool TripleConnectionInfo::toXML(tinyxml2::XMLElement *element) const
{
    writeXml(*this, element, kTriple);
    return true;
}

osg::Matrixd TripleConnectionInfo::getMatrix(float thickness, bool farSide, bool) const
{
    return camMatrix(-A, thickness, OF, farSide);
}

// Two-in-one.

bool ComboConnectionInfo::fromJson(const Json::Value &value)
{
    return readJson(*this, value, kCombo);
}

bool ComboConnectionInfo::toJson(Json::Value &value) const
{
    writeJson(*this, value, kCombo);
    return true;
}

bool ComboConnectionInfo::fromXML(const tinyxml2::XMLElement *element)
{
    readXml(*this, element, kCombo);
    return true;
}

bool ComboConnectionInfo::toXML(tinyxml2::XMLElement *element) const
{
    writeXml(*this, element, kCombo);
    return true;
}

osg::Matrixd ComboConnectionInfo::getMatrix(float thickness, bool farSide, bool) const
{
    return camMatrix(-A, thickness, OF, farSide);
}

// Shelf pins.

bool MovablePinInfo::fromJson(const Json::Value &value)
{
    if (!readJson(*this, value, kPinFloats))
        return false;
    // A row counts holes; its spacing must move on.
    double number = 0;
    if (recordNumber(value, "Num", number) && acceptValue(kRecordName, "Num", number, 0, MaxNum))
        Num = wholeNumber(number);
    if (recordNumber(value, "Dis", number) && acceptValue(kRecordName, "Dis", number, 1, kLargestValue))
        Dis = wholeNumber(number);
    if (value["UpFirst"].isBool())
        UpFirst = value["UpFirst"].asBool();
    return true;
}

bool MovablePinInfo::toJson(Json::Value &value) const
{
    writeJson(*this, value, kPinFloats);
    value["Num"] = Num;
    value["Dis"] = Dis;
    value["UpFirst"] = UpFirst;
    return true;
}

bool MovablePinInfo::fromXML(const tinyxml2::XMLElement *element)
{
    readXml(*this, element, kPinFloats);
    if (const tinyxml2::XMLElement *p = parameterElement(element, "Num")) {
        if (acceptValue(modelName(element), "Num", parameterValue(p), 0, MaxNum))
            Num = wholeNumber(parameterValue(p));
    }
    if (const tinyxml2::XMLElement *p = parameterElement(element, "Dis")) {
        if (acceptValue(modelName(element), "Dis", parameterValue(p), 1, kLargestValue))
            Dis = wholeNumber(parameterValue(p));
    }
    if (const tinyxml2::XMLElement *p = parameterElement(element, "UpFirst"))
        UpFirst = p->BoolAttribute("Value", false);
    return true;
}

bool MovablePinInfo::toXML(tinyxml2::XMLElement *element) const
{
    writeXml(*this, element, kPinFloats);
    appendParameter(element, "Dis")->SetAttribute("Value", Dis);
    appendParameter(element, "Num")->SetAttribute("Value", Num);
    appendParameter(element, "UpFirst")->SetAttribute("Value", UpFirst);
    return true;
}

osg::Matrixd MovablePinInfo::getMatrix(float thickness, bool farSide, bool) const
{
    return osg::Matrixd::translate(-(F + C), 0, farSide ? K + thickness : -K);
}

// Wooden dowel.

bool WoodenTenonInfo::fromJson(const Json::Value &value)
{
    return readJson(*this, value, kTenon);
}

bool WoodenTenonInfo::toJson(Json::Value &value) const
{
    writeJson(*this, value, kTenon);
    return true;
}

bool WoodenTenonInfo::fromXML(const tinyxml2::XMLElement *element)
{
    readXml(*this, element, kTenon);
    return true;
}

bool WoodenTenonInfo::toXML(tinyxml2::XMLElement *element) const
{
    writeXml(*this, element, kTenon);
    return true;
}

osg::Matrixd WoodenTenonInfo::getMatrix(float thickness, bool, bool) const
{
    return osg::Matrixd::translate(-C1, 0, thickness * 0.5);
}

// Lamello.

bool LaMiLuoConnectionInfo::fromJson(const Json::Value &value)
{
    return readJson(*this, value, kLaMiLuo);
}

bool LaMiLuoConnectionInfo::toJson(Json::Value &value) const
{
    writeJson(*this, value, kLaMiLuo);
    return true;
}

bool LaMiLuoConnectionInfo::fromXML(const tinyxml2::XMLElement *element)
{
    readXml(*this, element, kLaMiLuo);
    return true;
}

bool LaMiLuoConnectionInfo::toXML(tinyxml2::XMLElement *element) const
{
    writeXml(*this, element, kLaMiLuo);
    return true;
}

osg::Matrixd LaMiLuoConnectionInfo::getMatrix(float thickness, bool farSide, bool) const
{
    return camMatrix(-(D * 0.5f + A + 5), thickness, OF, farSide);
}

// U-slot connector.

bool UConnectionInfo::fromJson(const Json::Value &value)
{
    if (!value.isObject())
        return false;
    clearRefusedValues();
    for (const Field<UConnectionInfo> &field : kU) {
        double number = 0;
        if (!recordNumber(value, field.key, number) || !acceptValue(kRecordName, field.key, float(number), lowest(field), kLargestValue))
            continue;
        const std::string key = field.key;
        // The depths and side holes are whole numbers.
        const bool whole = key == "cw" || key == "cn" || key == "HD" || key == "HC";
        this->*field.member = whole ? static_cast<float>(std::trunc(number)) : float(number);
    }
    return true;
}

bool UConnectionInfo::toJson(Json::Value &value) const
{
    writeJson(*this, value, kU);
    return true;
}

bool UConnectionInfo::fromXML(const tinyxml2::XMLElement *element)
{
    readXml(*this, element, kU);
    return true;
}

bool UConnectionInfo::toXML(tinyxml2::XMLElement *element) const
{
    writeXml(*this, element, kU);
    return true;
}

osg::Matrixd UConnectionInfo::getMatrix(float thickness, bool farSide, bool flip) const
{
    return slotMatrix(thickness, farSide, flip);
}

// Hidden screw fastener.

bool TConnectionInfo::fromJson(const Json::Value &value)
{
    return readJson(*this, value, kT);
}

bool TConnectionInfo::toJson(Json::Value &value) const
{
    writeJson(*this, value, kT);
    return true;
}

bool TConnectionInfo::fromXML(const tinyxml2::XMLElement *element)
{
    readXml(*this, element, kT);
    return true;
}

bool TConnectionInfo::toXML(tinyxml2::XMLElement *element) const
{
    writeXml(*this, element, kT);
    return true;
}

osg::Matrixd TConnectionInfo::getMatrix(float thickness, bool farSide, bool flip) const
{
    return slotMatrix(thickness, farSide, flip);
}
