#pragma once

#include "velmor_design3d_export.h"

#include <map>
#include <string>

// One named cabinet parameter ("W", "H", ...) with its expression and range.
class VELMOR_DESIGN3D_EXPORT PushParameter
{
public:
    PushParameter();
    PushParameter(const PushParameter &other);
    PushParameter(PushParameter &&other) noexcept;
    PushParameter &operator=(const PushParameter &other);
    PushParameter &operator=(PushParameter &&other) noexcept;
    ~PushParameter();

    // Display names of the common cabinet parameters, built once.
    static const std::map<std::string, std::string> &GetExpressionChsNames();
    static std::string GetExpressionChsName(const std::string &expression,
                                            const std::string &defaultName);

    std::string expression;
    std::string value;
    std::string name;
    float defaultValue = 0.0f;
    double maxValue = 9999.0;
    double minValue = 0.0;
};
