// Linked into every program of the sanitizer build (the test programs and the game they run):
// the leak checker is told about allocations the system's graphics stack keeps for the life of
// the process: D-Bus's connection cache (opened by SDL's video layer) and one-time
// initialisation inside Mesa's GL driver. The driver is kept loaded to the end, so that its
// allocations still carry its name when the checker runs (once unloaded, they are of an
// unknown module and match no suppression).
#include <dlfcn.h>

extern "C" const char* __lsan_default_suppressions();  // NOLINT(bugprone-reserved-identifier)

extern "C" const char* __lsan_default_suppressions() {  // NOLINT(bugprone-reserved-identifier)
    return "leak:libdbus-1.so\n"
           "leak:swrast_dri.so\n";
}

namespace {
// Loaded here with RTLD_NODELETE: SDL's later load and unload of the same driver then leave it
// mapped. A missing driver (no Mesa) leaves nothing to keep.
[[maybe_unused]] void* const gKeptDriver =
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);
}  // namespace
