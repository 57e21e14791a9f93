#pragma once

#include "velmor_design3d_export.h"

#include <map>
#include <string>

struct VELMOR_DESIGN3D_EXPORT InterfaceProject
{
    int m_id = 0;
    std::string m_name;
    std::map<std::string, std::string> m_parameters;
};

struct VELMOR_DESIGN3D_EXPORT InterfaceFormScheme
{
    int m_selected = 0;
    std::map<int, InterfaceProject> m_projects;
};

// The parameter schemes of the interface forms, keyed by each form's "Expression";
// always "./config/InterfaceParaScheme.xml".
struct VELMOR_DESIGN3D_EXPORT InterfaceParaSchemeInfo
{
    std::map<std::string, InterfaceFormScheme> m_forms;

    static std::string g_interfaceparasetfile;
    static const char *interfaceparasetfile();

    // Empties the record, then reads the file; false when it cannot be loaded or parsed
    // or has no document element.
    static bool ReadInterfaceParaSet(InterfaceParaSchemeInfo &info);
    // The record as the whole file; false, with the old file left whole, when it fails.
    static bool SaveInterfaceParaSet(InterfaceParaSchemeInfo info);
};
