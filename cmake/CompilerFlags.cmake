# Read by CMake after the compiler's own defaults (CMAKE_USER_MAKE_RULES_OVERRIDE_CXX), so these
# replace them rather than being added in front.
# Line tables only: enough for backtraces and sanitizer reports, and a fifth less compile time
# than full debug information; the precompiled headers shrink with it.
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO_INIT "-O2 -g1 -DNDEBUG")
