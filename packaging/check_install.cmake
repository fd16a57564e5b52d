# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a scratch DESTDIR with prefix /usr and checks what
# landed there. Run by CTest as `cmake -D... -P check_install.cmake`:
#   BUILD_DIR   the build folder to install from
#   CONFIG      the configuration (empty for single-configuration generators)
#   SCRATCH     the DESTDIR; emptied first
#   FILES       the files expected below /usr, relative to it
#   ICON_SIZES  the pixel sizes of the hicolor PNGs
#   DATADIR, MANDIR, BINDIR   the GNUInstallDirs folders, relative to /usr
#   VERSION     the project version that md2conv-cli --version must print
#   APP_ID      the application's reverse-DNS id, which names the desktop
#               entry, the file type's definition and the AppStream file
cmake_minimum_required(VERSION 3.25)

set(failures 0)
macro(fail message)
  message(SEND_ERROR "${message}")
  math(EXPR failures "${failures} + 1")
endmacro()

file(REMOVE_RECURSE "${SCRATCH}")
set(config_args)
if(CONFIG)
  set(config_args --config "${CONFIG}")
endif()
# Environment for the programs run below; set here rather than through
# `cmake -E env` so that a timeout stops the program itself.
set(ENV{DESTDIR} "${SCRATCH}")
set(ENV{LC_ALL} C.UTF-8)
set(ENV{MANWIDTH} 80)
set(ENV{QT_QPA_PLATFORM} offscreen)
execute_process(
  COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix /usr ${config_args}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${result}):\n${output}")
endif()
set(usr "${SCRATCH}/usr")

# Every expected file is there, and nothing was put outside /usr.
foreach(file ${FILES})
  if(NOT EXISTS "${usr}/${file}")
    fail("not installed: /usr/${file}")
  endif()
endforeach()
file(GLOB top_level RELATIVE "${SCRATCH}" "${SCRATCH}/*")
if(NOT top_level STREQUAL "usr")
  fail("installed outside /usr: ${top_level}")
endif()

# Each hicolor PNG has the size of the folder it is in: width and height are
# the two 32-bit big-endian numbers at byte 16 of the PNG header.
foreach(size ${ICON_SIZES})
  set(png "${usr}/${DATADIR}/icons/hicolor/${size}x${size}/apps/md2conv.png")
  if(NOT EXISTS "${png}")
    continue()
  endif()
  file(READ "${png}" signature LIMIT 8 HEX)
  file(READ "${png}" dimensions OFFSET 16 LIMIT 8 HEX)
  string(SUBSTRING "${dimensions}" 0 8 width_hex)
  string(SUBSTRING "${dimensions}" 8 8 height_hex)
  math(EXPR width "0x${width_hex}")
  math(EXPR height "0x${height_hex}")
  if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT width EQUAL size OR NOT height EQUAL size)
    fail("${png}: not a ${size}x${size} PNG (${width}x${height})")
  endif()
endforeach()

# The desktop entry validates, and starts a program and shows an icon that
# the package installs.
set(desktop "${usr}/${DATADIR}/applications/${APP_ID}.desktop")
if(EXISTS "${desktop}")
  find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
  if(DESKTOP_FILE_VALIDATE)
    execute_process(COMMAND "${DESKTOP_FILE_VALIDATE}" "${desktop}"
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0 OR NOT output STREQUAL "")
      fail("desktop-file-validate ${desktop}:\n${output}")
    endif()
  else()
    message(STATUS "desktop-file-validate not found: desktop entry not validated")
  endif()
  file(STRINGS "${desktop}" exec_line REGEX "^Exec=")
  file(STRINGS "${desktop}" icon_line REGEX "^Icon=")
  string(REGEX REPLACE "^Exec=([^ ]+).*" "\\1" exec_program "${exec_line}")
  string(REGEX REPLACE "^Icon=" "" icon_name "${icon_line}")
  if(NOT EXISTS "${usr}/${BINDIR}/${exec_program}")
    fail("desktop entry starts '${exec_program}', which is not installed in /usr/${BINDIR}")
  endif()
  if(NOT EXISTS "${usr}/${DATADIR}/icons/hicolor/scalable/apps/${icon_name}.svg")
    fail("desktop entry shows icon '${icon_name}', which is not installed")
  endif()
  # A file manager hands the program the file it opens.
  if(NOT exec_line MATCHES " %f$")
    fail("desktop entry does not pass the file to open (${exec_line})")
  endif()
endif()

# The file type of *.md2: shared-mime-info reads it together with the
# system's own types without a complaint, *.md2 then names this type alone,
# *.md stays Markdown's, and the desktop entry opens files of this type.
set(mime_xml "${usr}/${DATADIR}/mime/packages/${APP_ID}.xml")
if(EXISTS "${mime_xml}")
  file(READ "${mime_xml}" mime_text)
  string(REGEX MATCH "<mime-type type=\"([^\"]+)\"" ignored "${mime_text}")
  set(mime_type "${CMAKE_MATCH_1}")
  file(STRINGS "${desktop}" mime_line REGEX "^MimeType=")
  # file(STRINGS) keeps the entry's ";" as "\;".
  if(NOT mime_line MATCHES "^MimeType=${mime_type}\\\\?;$")
    fail("desktop entry's '${mime_line}' is not the installed type '${mime_type}'")
  endif()
  find_program(UPDATE_MIME_DATABASE update-mime-database)
  if(UPDATE_MIME_DATABASE)
    # A database of its own beside the scratch DESTDIR; the system's types
    # come in as they are, without an md2conv.xml of an installed package.
    set(mime_base "${SCRATCH}-mime")
    set(mime_db "${mime_base}/mime")
    file(REMOVE_RECURSE "${mime_base}")
    file(GLOB system_types /usr/share/mime/packages/*.xml)
    list(FILTER system_types EXCLUDE REGEX "/(md2conv|${APP_ID})\\.xml$")
    file(COPY ${system_types} "${mime_xml}" DESTINATION "${mime_db}/packages")
    # It looks for the database in XDG_DATA_DIRS and says so when it is not.
    set(ENV{XDG_DATA_DIRS} "${mime_base}")
    execute_process(COMMAND "${UPDATE_MIME_DATABASE}" "${mime_db}"
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    unset(ENV{XDG_DATA_DIRS})
    if(NOT result EQUAL 0 OR NOT output STREQUAL "")
      fail("update-mime-database with ${mime_xml} (${result}):\n${output}")
    endif()
    file(STRINGS "${mime_db}/globs2" md2_globs REGEX ":\\*\\.md2$")
    file(STRINGS "${mime_db}/globs2" md_globs REGEX ":${mime_type}:")
    if(NOT md2_globs MATCHES "^[0-9]+:${mime_type}:\\*\\.md2$" OR NOT md_globs STREQUAL md2_globs)
      fail("*.md2 is not '${mime_type}' alone, or the type has other names: ${md2_globs} / ${md_globs}")
    endif()
    file(READ "${mime_db}/${mime_type}.xml" type_text)
    if(NOT type_text MATCHES "<comment>Gp3 2000 magic data</comment>")
      fail("${mime_type} is not described as \"Gp3 2000 magic data\":\n${type_text}")
    endif()
  else()
    message(STATUS "update-mime-database not found: file type not checked")
  endif()
endif()

# The AppStream description validates without even a note, and names a
# desktop entry that the package installs (validate-tree looks at the two
# together).
file(GLOB metainfo "${usr}/${DATADIR}/metainfo/*.metainfo.xml")
if(metainfo)
  find_program(APPSTREAMCLI appstreamcli)
  if(APPSTREAMCLI)
    execute_process(COMMAND "${APPSTREAMCLI}" validate-tree --no-net "${usr}"
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
      fail("appstreamcli validate-tree ${usr} (${result}):\n${output}")
    endif()
    execute_process(COMMAND "${APPSTREAMCLI}" validate --no-net --pedantic ${metainfo}
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0 OR output MATCHES "(^|\n)[EWIP]: ")
      fail("appstreamcli validate --pedantic ${metainfo} (${result}):\n${output}")
    endif()
    if(NOT metainfo MATCHES "/${APP_ID}\\.metainfo\\.xml$")
      fail("the AppStream file ${metainfo} is not named after ${APP_ID}")
    endif()
  else()
    message(STATUS "appstreamcli not found: AppStream description not validated")
  endif()
endif()

# The licence and the changes where Debian looks for them: the copyright
# file in Debian's machine-readable form, and the changelog, compressed,
# starting with this version.
set(docdir "${usr}/${DATADIR}/doc/md2conv")
file(STRINGS "${docdir}/copyright" copyright_format LIMIT_COUNT 1)
if(NOT copyright_format MATCHES "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")
  fail("${docdir}/copyright is not in the machine-readable format: ${copyright_format}")
endif()
execute_process(COMMAND gzip -dc "${docdir}/changelog.gz"
                RESULT_VARIABLE result OUTPUT_VARIABLE changelog ERROR_VARIABLE errors)
if(NOT result EQUAL 0 OR NOT changelog MATCHES "^md2conv \\(${VERSION}\\) ")
  fail("${docdir}/changelog.gz does not start with this version (${result}): ${errors}")
endif()

# The manual pages, compressed, render without a warning.
file(GLOB plain_pages "${usr}/${MANDIR}/man1/*.1")
if(plain_pages)
  fail("manual pages not compressed: ${plain_pages}")
endif()
file(GLOB man_pages "${usr}/${MANDIR}/man1/*.1.gz")
find_program(MAN man)
foreach(page ${man_pages})
  if(NOT MAN)
    message(STATUS "man not found: manual pages not rendered")
    break()
  endif()
  execute_process(
    COMMAND "${MAN}" --warnings -l "${page}"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT result EQUAL 0 OR NOT errors STREQUAL "" OR NOT output MATCHES "NAME")
    fail("man --warnings -l ${page} (${result}):\n${errors}")
  endif()
endforeach()

# Each installed program runs, prints the project version, and its manual
# page describes every option that its --help names.
foreach(program md2conv-cli md2conv)
  set(installed "${usr}/${BINDIR}/${program}")
  if(NOT EXISTS "${installed}")
    continue()
  endif()
  execute_process(COMMAND "${installed}" --version
                  TIMEOUT 10 RESULT_VARIABLE result OUTPUT_VARIABLE output)
  if(NOT result EQUAL 0 OR NOT output MATCHES "${VERSION}")
    fail("installed ${program} --version (${result}) does not print ${VERSION}: ${output}")
  endif()
  execute_process(COMMAND "${installed}" --help
                  TIMEOUT 10 RESULT_VARIABLE result OUTPUT_VARIABLE help)
  execute_process(COMMAND gzip -dc "${usr}/${MANDIR}/man1/${program}.1.gz" OUTPUT_VARIABLE page)
  string(REPLACE "\\-" "-" page "${page}")
  string(REPLACE "\\%" "" page "${page}")
  string(REGEX MATCHALL "(^|[ \t\n,\\[])--?[a-z][a-z-]*" options "${help}")
  list(TRANSFORM options REPLACE "^[ \t\n,\\[]" "")
  list(REMOVE_DUPLICATES options)
  if(NOT result EQUAL 0 OR NOT options)
    fail("installed ${program} --help (${result}) names no options:\n${help}")
  endif()
  foreach(option ${options})
    # The whole option, not a part of a longer one ("-h" in "--help").
    if(NOT page MATCHES "(^|[^a-z-])${option}([^a-z-]|$)")
      fail("${program} --help names ${option}, the manual page does not")
    endif()
  endforeach()
endforeach()

# The installed window program starts: under the offscreen platform it runs
# until it is stopped, so still running after a moment means it came up.
set(window "${usr}/${BINDIR}/md2conv")
if(EXISTS "${window}")
  execute_process(COMMAND "${window}"
                  TIMEOUT 2 RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result MATCHES "timeout" AND NOT result EQUAL 0)
    fail("installed md2conv did not start (${result}):\n${output}")
  endif()
endif()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} installation check(s) failed")
endif()
message(STATUS "installation checks passed in ${SCRATCH}")
