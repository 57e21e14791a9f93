/*
 * Generates the bodies of typed property accessors with three macros, one each for text, int and
 * float. The class must declare get_ and set_ methods with matching signatures and provide
 * getParamData() and getorCreateParamData(); the macro is then expanded once, at namespace scope
 * in a source file, as the bodies are not inline. The key serves both as the method suffix and,
 * through #key, as the property name, so renaming it changes which stored property is read.
 * Getters cope with a null data object, while setters use the result of getorCreateParamData()
 * directly.
 */
#pragma once
// Typed get_/set_ pairs over a unit's text properties, for the unit kinds whose
// properties are plain numbers or texts. A missing property reads as the default;
// numbers are read by their leading number and written in the C locale.

#include "common/NumberText.h"

#include <string>

// Presence decides, not content: a property stored as an empty text comes back empty, and the
// default is used only when the key or the data object is missing. The key Material would give
// get_Material and set_Material over the property "Material".
#define VELMOR_UNIT_TEXT_ACCESSORS(Class, key)                                                    \
    std::string Class::get_##key(const std::string &defaultValue) const                            \
    {                                                                                              \
        const ExpressionData *data = getParamData();                                               \
        return data && data->isHasProperty(#key) ? data->getProperty(#key) : defaultValue;         \
    }                                                                                              \
    void Class::set_##key(std::string value)                                                       \
    {                                                                                              \
        getorCreateParamData()->setProperty(#key, std::move(value));                               \
    }

// A property that is present goes through leadingNumber even when its text holds no number; the
// default does not step in. Setting 18 stores "18".
#define VELMOR_UNIT_INT_ACCESSORS(Class, key)                                                     \
    int Class::get_##key(const int &defaultValue) const                                            \
    {                                                                                              \
        const ExpressionData *data = getParamData();                                               \
        return data && data->isHasProperty(#key) ? velmor::leadingNumber<int>(data->getProperty(#key)) \
                                                 : defaultValue;                                   \
    }                                                                                              \
    void Class::set_##key(int value)                                                               \
    {                                                                                              \
        getorCreateParamData()->setProperty(#key, std::to_string(value));                          \
    }

// Writes with fixedNumberText instead of std::to_string, whose output for a float follows the
// current C locale and could contain a decimal comma.
#define VELMOR_UNIT_FLOAT_ACCESSORS(Class, key)                                                   \
    float Class::get_##key(const float &defaultValue) const                                        \
    {                                                                                              \
        const ExpressionData *data = getParamData();                                               \
        return data && data->isHasProperty(#key)                                                   \
                   ? velmor::leadingNumber<float>(data->getProperty(#key))                         \
                   : defaultValue;                                                                 \
    }                                                                                              \
    void Class::set_##key(float value)                                                             \
    {                                                                                              \
        getorCreateParamData()->setProperty(#key, velmor::fixedNumberText(value));                 \
    }
