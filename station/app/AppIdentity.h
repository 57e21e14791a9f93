#pragma once
// Who the station is: organisation, product name and version, set on the application object.

namespace station {

// Shown in the status bar and written to the AutoUpdate group of setting.ini.
inline constexpr char version[] = "V1.13.1029.0";

void setApplicationIdentity();

} // namespace station
