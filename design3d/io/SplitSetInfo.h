#pragma once

#include "velmor_design3d_export.h"

#include <map>
#include <string>
#include <utility>

// The split (cutting-list) settings: edge-banding values per panel kind and the baiting
// allowances, read from "./config/splitset.xml" under the base folder by default.
struct VELMOR_DESIGN3D_EXPORT SplitSetInfo
{
    // (panel kind, 1 inside a drawer else 0) -> (val_b, val_h)
    std::map<std::pair<std::string, int>, std::pair<double, double>> m_edges;
    float m_hside = 0;
    float m_hback = 0;
    float m_vside = 0;
    float m_vback = 0;
    float m_prep = 0;
    float m_mlength = 0;
    float m_mwidth = 0;

    static std::string g_splitsetfile;
    static const char *splitsetfile();

    // False, with the record unchanged, when the file cannot be loaded or parsed or has
    // no document element. An empty name means the default file.
    static bool ReadSplitSet(SplitSetInfo &info, std::string fileName);
    // The record as the whole file; false, with the old file left whole, when it fails.
    static bool SaveSplitSet(SplitSetInfo info, std::string fileName);
};
