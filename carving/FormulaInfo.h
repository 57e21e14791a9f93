#pragma once

#include <string>

namespace felsig {

// One named scene parameter: its value is an expression over other parameters.
struct FormulaInfo
{
    std::string aName;
    std::string name;
    std::string value;
    std::string description;
};

} // namespace felsig
