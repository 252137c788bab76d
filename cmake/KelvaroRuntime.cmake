# SPDX-License-Identifier: MIT
#
# How the executables link their runtime. By default, as distributions
# expect, everything is a shared library: security fixes to libstdc++ or
# libxcb reach kelvaro with the system's update, and dpkg-shlibdeps records
# what the package needs. KELVARO_STATIC_RUNTIME=ON links libstdc++, libgcc
# and the small XCB helper libraries in, for a self-contained binary to copy
# to another machine.
option(KELVARO_STATIC_RUNTIME
  "Link libstdc++, libgcc and the XCB helper libraries into the executables (a self-contained binary)" OFF)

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

# Relative relocations packed into a bitmap (DT_RELR) where the linker and
# the C library have it: a tenth of the table to read at start-up.
include(CheckLinkerFlag)
check_linker_flag(CXX LINKER:-z,pack-relative-relocs KELVARO_LINKER_PACKS_RELOCATIONS)
if(KELVARO_LINKER_PACKS_RELOCATIONS)
  add_link_options(LINKER:-z,pack-relative-relocs)
endif()
