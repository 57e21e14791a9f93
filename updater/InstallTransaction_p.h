#pragma once
// Test access to the install: a function called at each step, so that a test can
// end the process at exactly that point.

namespace velmor::updater::detail {

// `step` is "staged", "aside", "swapped-file" (with the entry's index), "swapped",
// "committing" or "backup-removed" (index -1).
using StepHook = void (*)(const char *step, int index);
void setStepHook(StepHook hook);

} // namespace velmor::updater::detail
