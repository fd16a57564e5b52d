# md2conv_start_like_c(TARGET)
# Links a command line program so that it starts about as fast as a C
# program on Linux, where it may run once for each of thousands of files:
# - the C++ runtime (libstdc++, libgcc) is linked into the program, so the
#   dynamic loader maps and relocates only glibc, whose later fixes and
#   locales the program keeps (a fully static program would give up both);
# - sections of the runtime that the program never calls are left out, and
#   its relocations are kept packed, so there are fewer pages to map and
#   touch at start.
# Windows programs are linked statically by the toolchain file already. The
# sanitizer build keeps the shared runtime, whose operator new the
# sanitizers replace.
include(CheckLinkerFlag)

function(md2conv_start_like_c target)
  if(WIN32 OR APPLE OR MD2CONV_SANITIZE OR NOT CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
    return()
  endif()
  target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  foreach(flag -Wl,--gc-sections -Wl,-z,pack-relative-relocs)
    string(MAKE_C_IDENTIFIER "MD2CONV_LINKER_HAS${flag}" supported)
    check_linker_flag(CXX ${flag} ${supported})
    if(${supported})
      target_link_options(${target} PRIVATE ${flag})
    endif()
  endforeach()
endfunction()
