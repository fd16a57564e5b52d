# SPDX-License-Identifier: GPL-3.0-or-later
# md2conv_windows_resources(TARGET DESCRIPTION [ICON file.ico])
# Gives a Windows program what Windows reads from it: its application
# manifest (cmake/windows.manifest.in), its version information from the one
# project version, optionally its icon, which Explorer and the taskbar show,
# and the subsystem version of the oldest Windows it runs on.
function(md2conv_windows_resources target description)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "ICON" "")
  set(MD2CONV_RC_NAME ${target})
  set(MD2CONV_RC_DESCRIPTION ${description})
  set(MD2CONV_RC_ICON "")
  if(arg_ICON)
    set(MD2CONV_RC_ICON "1 ICON \"${arg_ICON}\"")
  endif()
  set(MD2CONV_RC_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows.manifest.in ${MD2CONV_RC_MANIFEST} @ONLY)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows_resources.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${MD2CONV_RC_MANIFEST})
  if(arg_ICON)
    set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${arg_ICON})
  endif()
  # The programs use what Windows 10 brought (the per-monitor DPI functions
  # of SHCORE.dll, the WinRT API sets that Qt imports), so they say so: an
  # older Windows refuses to start them, rather than failing halfway.
  if(MINGW)
    target_link_options(${target} PRIVATE
      -Wl,--major-subsystem-version,10 -Wl,--minor-subsystem-version,0
      -Wl,--major-os-version,10 -Wl,--minor-os-version,0)
  endif()
endfunction()
