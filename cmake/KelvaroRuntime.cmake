# SPDX-License-Identifier: MIT
#
# How the executables link their runtime. By default, as distributions
# expect, the runtime is shared: security fixes to libstdc++ or libxcb reach
# kelvaro with the system's update, and dpkg-shlibdeps records what the
# package needs. (The small XCB helper libraries are linked from their
# archives: see platform/backends/x11/CMakeLists.txt.)
# KELVARO_STATIC_RUNTIME=ON links libstdc++ and libgcc in too, for a
# self-contained binary to copy to another machine.
option(KELVARO_STATIC_RUNTIME
  "Link libstdc++ and libgcc into the executables (a self-contained binary)" OFF)

# A library that nothing calls is not recorded as needed, so it is neither
# loaded at start-up nor listed in the package's dependencies.
add_link_options(LINKER:--as-needed)

if(KELVARO_STATIC_RUNTIME AND NOT KELVARO_SANITIZE)
  add_link_options(-static-libstdc++ -static-libgcc)
endif()

# The libraries are compiled position-independent only to go into the PIE
# executables, where nothing interposes a symbol of ours: calls between
# them can then be inlined and made directly.
add_compile_options(-fno-semantic-interposition)

# Relative relocations are not packed (-z pack-relative-relocs): the
# binary would then need the C library's GLIBC_ABI_DT_RELR (2.36), which
# dpkg-shlibdeps does not see, so the package's libc6 dependency would
# claim older C libraries that cannot load it; and it saves only the
# read-only table, none of the memory the relocations make dirty.
