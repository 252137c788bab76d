# SPDX-License-Identifier: MIT
#
# Warnings, and the hardening Debian's dpkg-buildflags asks for with
# hardening=+all, in every build type that ships: stack protector, stack
# clash protection, control-flow protection, FORTIFY_SOURCE, PIE, and full
# RELRO (-z relro -z now).
#
# The caller's CFLAGS, CXXFLAGS and LDFLAGS (CMake reads them into
# CMAKE_<LANG>_FLAGS and CMAKE_EXE_LINKER_FLAGS) come first on every command
# line; a hardening setting they already name is left to them, so the flags
# of `dpkg-buildflags` (with -DCMAKE_BUILD_TYPE=None) are what is built.
include(CheckCXXCompilerFlag)
include(CheckPIESupported)

option(KELVARO_HARDENING "Build with stack protection, FORTIFY_SOURCE, PIE and full RELRO" ON)
option(KELVARO_WERROR "Treat compiler warnings as errors" OFF)

add_compile_options(-Wall -Wextra)
if(KELVARO_WERROR)
  add_compile_options(-Werror)
endif()

if(NOT KELVARO_HARDENING)
  return()
endif()

set(CMAKE_POSITION_INDEPENDENT_CODE ON)
check_pie_supported(LANGUAGES CXX)

# Adds FLAGS to every compilation unless the caller's flags already mention
# PATTERN, and only where the compiler takes them (not every target has
# -fcf-protection, for one).
function(kelvaro_harden_compile pattern)
  if("${CMAKE_CXX_FLAGS} ${CMAKE_C_FLAGS}" MATCHES "${pattern}")
    return()
  endif()
  string(MAKE_C_IDENTIFIER "KELVARO_CXX_HAS${ARGV1}" result)
  check_cxx_compiler_flag("${ARGV1}" ${result})
  if(${result})
    add_compile_options(${ARGN})
  endif()
endfunction()

kelvaro_harden_compile("-f(no-)?stack-protector" -fstack-protector-strong)
kelvaro_harden_compile("-f(no-)?stack-clash-protection" -fstack-clash-protection)
kelvaro_harden_compile("-fcf-protection" -fcf-protection)
# FORTIFY_SOURCE needs the optimiser, so unoptimised Debug builds go
# without; some compilers predefine it, hence the -U first.
if(NOT "${CMAKE_CXX_FLAGS} ${CMAKE_C_FLAGS}" MATCHES "_FORTIFY_SOURCE")
  add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
endif()

# Relocations resolved at start-up, then the tables made read-only.
add_link_options(LINKER:-z,relro LINKER:-z,now)
