#pragma once
// What the sorting suites share: a speech engine that keeps what it was asked to say.

#include "station/app/tests/StationTestSupport.h"

namespace sortingtest {

using RecordingEngine = stationtest::InstantRecordingEngine;
using stationtest::useRecordingEngine;

} // namespace sortingtest
