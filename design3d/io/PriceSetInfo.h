#pragma once

#include "PriceEnums.h"
#include "velmor_design3d_export.h"

#include <map>
#include <string>
#include <utility>

// The quotation prices, "./config/priceset.xml" by default.
struct VELMOR_DESIGN3D_EXPORT PriceSetInfo
{
    QuotationMethod m_drawerPriceType = QuotationMethod::None;
    float m_drawerPrice = 100.0f;
    float m_panelPrice = 13.0f;
    float m_smallSize = 0.1f;
    // (material, thickness) -> price
    std::map<std::pair<std::string, double>, double> m_panelPrices;
    // (name, specs) -> price
    std::map<std::pair<std::string, std::string>, double> m_ironwarePrices;

    static std::string g_pricesetfile;
    static const char *pricesetfile();

    // False, with the record unchanged, when the file cannot be loaded or parsed or has
    // no document element. A "Price" kind or drawer method outside its table throws
    // std::runtime_error and leaves the record unchanged too.
    static bool ReadPriceSet(PriceSetInfo &info, std::string fileName);
    static bool SavePriceSet(PriceSetInfo info, std::string fileName);
};
