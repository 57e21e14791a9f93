#pragma once

#include "velmor_design3d_export.h"

#include <string>

namespace Json {
class Value;
}
namespace tinyxml2 {
class XMLElement;
}

class BaseCupboard;
class ExpressionData;
class ParamData;

// The element forms of unit data: one ParamData or ExpressionData in one XML element
// (named by the data type, written by the caller) or one JSON object. Keys, attribute
// names, parameter names and data types become XML names: a write whose data holds a
// name that is no XML name writes nothing and returns false.
namespace braskodIO {

VELMOR_DESIGN3D_EXPORT void readAttribute(const tinyxml2::XMLElement *element, ParamData &data);
VELMOR_DESIGN3D_EXPORT void readProperty(const tinyxml2::XMLElement *element, ParamData &data);
VELMOR_DESIGN3D_EXPORT bool writeAttribute(const ParamData &data, tinyxml2::XMLElement *element);
VELMOR_DESIGN3D_EXPORT bool writeProperty(const ParamData &data, tinyxml2::XMLElement *element);
VELMOR_DESIGN3D_EXPORT void readParameterList(const tinyxml2::XMLElement *element, ExpressionData &data);
VELMOR_DESIGN3D_EXPORT bool writeParameterList(const ExpressionData &data, tinyxml2::XMLElement *element);
// Child descriptions of the registered unit kinds, grouped by kind in the registry's order.
VELMOR_DESIGN3D_EXPORT void readSubParamData(const tinyxml2::XMLElement *element, ParamData &data);
VELMOR_DESIGN3D_EXPORT bool writeSubParamData(const ParamData &data, tinyxml2::XMLElement *element);
VELMOR_DESIGN3D_EXPORT bool readParamData(ParamData &data, const tinyxml2::XMLElement *element);
VELMOR_DESIGN3D_EXPORT bool writeParamData(const ParamData &data, tinyxml2::XMLElement *element);
VELMOR_DESIGN3D_EXPORT bool readExpressionData(ExpressionData &data, const tinyxml2::XMLElement *element);
VELMOR_DESIGN3D_EXPORT bool writeExpressionData(const ExpressionData &data, tinyxml2::XMLElement *element);

// The parameter array is written under "ParameterList" and read from "ParameterList" or
// "parameterList". jsoncpp's type errors in the input propagate.
VELMOR_DESIGN3D_EXPORT bool writeParamData(const ParamData &data, Json::Value &value);
VELMOR_DESIGN3D_EXPORT bool readParamData(ParamData &data, const Json::Value &value);
VELMOR_DESIGN3D_EXPORT bool writeExpressionData(const ExpressionData &data, Json::Value &value);
VELMOR_DESIGN3D_EXPORT bool readExpressionData(ExpressionData &data, const Json::Value &value);

// True when the text can stand as an XML element or attribute name.
VELMOR_DESIGN3D_EXPORT bool isXmlName(const std::string &name);

} // namespace braskodIO

// Throw std::logic_error for null arguments and names that cannot be written.
VELMOR_DESIGN3D_EXPORT void writeBaseCupboard(const BaseCupboard *cabinet, tinyxml2::XMLElement *element);
VELMOR_DESIGN3D_EXPORT void readBaseCupboard(const tinyxml2::XMLElement *element, BaseCupboard *cabinet);
// Puts the enciphered template at path in place of the cabinet's data and children, keeping
// the host's attributes and properties. The cabinet changes only when the template is usable;
// an empty template throws "模板为空" unless allowEmpty, which keeps the cabinet as it was.
VELMOR_DESIGN3D_EXPORT void ReLoadTemplate(BaseCupboard *cabinet, const std::string &path, bool allowEmpty);
