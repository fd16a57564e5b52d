# SPDX-License-Identifier: GPL-3.0-or-later
# md2conv_start_like_c(TARGET)
# Links a command line program so that it starts about as fast as a C
# program on Linux, where it may run once for each of thousands of files:
# - the C++ runtime (libstdc++, libgcc) is linked into the program, so the
#   dynamic loader maps and relocates only glibc, whose later fixes and
#   locales the program keeps (a fully static program would give up both);
# - sections of the runtime that the program never calls are left out, and
#   its relocations are kept packed, so there are fewer pages to map and
#   touch at start;
# - the shared maths library is not loaded at all: the program calls none of
#   it, but the C++ runtime's number parser names two of its functions on a
#   path the program never takes, and the linker counts that name before it
#   leaves the path out. The runtime is linked first with the maths
#   library's static archive after it, where those names are found and then
#   left out with the path; the driver's own shared maths library, named
#   after, is then needed by nothing and dropped (--as-needed).
# Windows programs are linked statically by the toolchain file already. The
# sanitizer build keeps the shared runtime, whose operator new the
# sanitizers replace.
include(CheckLinkerFlag)

function(md2conv_start_like_c target)
  if(WIN32 OR APPLE OR MD2CONV_SANITIZE OR NOT CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
    return()
  endif()
  target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  foreach(flag -Wl,--gc-sections -Wl,-z,pack-relative-relocs -Wl,--as-needed)
    string(MAKE_C_IDENTIFIER "MD2CONV_LINKER_HAS${flag}" supported)
    check_linker_flag(CXX ${flag} ${supported})
    if(${supported})
      target_link_options(${target} PRIVATE ${flag})
    endif()
  endforeach()
  set(static_maths "-Wl,--push-state,-Bstatic,-lstdc++,-l:libm.a,--pop-state")
  check_linker_flag(CXX "${static_maths}" MD2CONV_LINKER_HAS_STATIC_MATHS)
  if(MD2CONV_LINKER_HAS_STATIC_MATHS)
    # After the core, whose numbers the runtime's parser reads.
    target_link_libraries(${target} PRIVATE md2conv_documents "${static_maths}")
  endif()
endfunction()
