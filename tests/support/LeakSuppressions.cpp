// The sanitizer build's leak checker, told about allocations the system's graphics stack keeps
// for the life of the process: D-Bus's connection cache (opened by SDL's video layer) and
// one-time initialisation inside Mesa's GL driver (kept loaded by the visual tests so that it
// can be named here).
extern "C" const char* __lsan_default_suppressions();  // NOLINT(bugprone-reserved-identifier)

extern "C" const char* __lsan_default_suppressions() {  // NOLINT(bugprone-reserved-identifier)
    return "leak:libdbus-1.so\n"
           "leak:swrast_dri.so\n";
}
