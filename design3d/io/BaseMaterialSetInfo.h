#pragma once

#include "velmor_design3d_export.h"

#include <list>
#include <string>

// The base materials offered to the user, "./config/basematerialset.xml" by default.
struct VELMOR_DESIGN3D_EXPORT BaseMaterialSetInfo
{
    std::list<std::string> m_baseMaterials;

    static std::string g_basematerialsetfile;
    static const char *basematerialsetfile();

    // False, with the record unchanged, when the file cannot be loaded or parsed or has
    // no document element. An empty name means the default file.
    static bool ReadBaseMaterialSet(BaseMaterialSetInfo &info, std::string fileName);
    // The record as the whole file; false, with the old file left whole, when it fails.
    static bool SaveBaseMaterialSet(BaseMaterialSetInfo info, std::string fileName);
};
