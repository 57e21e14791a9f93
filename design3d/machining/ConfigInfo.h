#pragma once

#include "ConfigType.h"
#include "ConnectionInfo.h"
#include "model/ModelEnums.h"
#include "panel/PanelEnums.h"
#include "velmor_design3d_export.h"

#include <map>
#include <string>
#include <utility>

// The fallback rule table's name: "DefaultConfig", "CupboardConfig" or "DrawerConfig".
using LayoutConfigKind = ConfigType;

// How connectors are laid out along a joint of a given length.
struct VELMOR_DESIGN3D_EXPORT IronSetupRule
{
    IronwareType connectionType = IronwareType::IronwareNull;
    int connectionCount = 0;
    int woodenTenon = 0;
    int margin = 0;
    int marginEnd = 0;
    bool center = true;
};

// Joint length -> rule.
using IronSetupRules = std::map<int, IronSetupRule>;

// The hole-set rules file: every connector kind's parameters and, per panel kind, the
// layout rules by joint length.
struct VELMOR_DESIGN3D_EXPORT ConfigInfo
{
    TripleConnectionInfo triple;
    ComboConnectionInfo combo;
    MovablePinInfo movablePin;
    WoodenTenonInfo woodenTenon;
    LaMiLuoConnectionInfo laMiLuo;
    UConnectionInfo uConnection;
    TConnectionInfo tConnection;
    DoubleTripleConnectionInfo doubleTriple;
    IronwareType plywoodType = IronwareType::IronwareNull;
    int distance = 32;
    bool direction = true;
    LayoutConfigKind configKind = LayoutConfigKind::DefaultConfig;
    // Layout "Type" -> (its spacing "Dis", its rules)
    std::map<std::string, std::pair<int, IronSetupRules>> layouts;

    static std::string g_holesetfile;
    static const char *holesetfile();

    // The member record of that kind; null for a kind without parameters.
    ConnectionInfo *getConnectionInfo(const IronwareType &type);
    const ConnectionInfo *getConnectionInfo(const IronwareType &type) const;

    // The panel kind's rules, else "qitaban"'s, else those named after configKind; empty
    // when none of them is there.
    IronSetupRules getRules(PanelType type) const;

    // False, with the record unchanged, when the file cannot be loaded or parsed. A
    // "Plywood" that is no hardware kind throws std::runtime_error. An empty path means
    // the default file (under the base folder).
    static bool ReadConfigInfo(ConfigInfo &info, std::string path);
    // The record as the whole file; false, with a notice and the old file whole, on failure.
    static bool SaveConfigInfo(ConfigInfo info, std::string path);
};

// Which sides of a panel of that kind take connectors.
VELMOR_DESIGN3D_EXPORT ConnectIronwareStyle GetConnectIronwareStyle(const PanelType &type);
