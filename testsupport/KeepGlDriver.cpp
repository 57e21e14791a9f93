// Sanitizer builds of programs that draw with OpenGL link this object. Mesa's software
// driver keeps what it allocates for a display in its own globals, and the GL dispatch
// unloads the driver when the display closes, before LeakSanitizer looks: the blocks then
// have no owner left and are reported, with frames that name no module. Loading the
// driver once more with RTLD_NODELETE keeps it mapped to the end, so its globals still
// hold those blocks when the check runs.
#include <dlfcn.h>

namespace {
struct KeepGlDriver
{
    KeepGlDriver() { dlopen(VELMOR_GL_DRIVER, RTLD_LAZY | RTLD_NODELETE); }
};
const KeepGlDriver keepGlDriver;
} // namespace
