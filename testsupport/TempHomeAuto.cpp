// Every test process starts with its own empty VELMOR_HOME, so no test ever
// touches the real program folder or another test's files.
#include "TempHome.h"

namespace {
const velmor::test::TempHome processHome;
}
