# SPDX-License-Identifier: GPL-3.0-or-later
# Writes NEWS.md as a Debian changelog: one entry for each "## VERSION (DATE)"
# heading, its "- " items as the entry's "* " items, signed by MAINTAINER on
# that date.
#   cmake -DNEWS=NEWS.md -DMAINTAINER="Name <mail>" -DOUTPUT=changelog -P news_to_changelog.cmake
file(STRINGS ${NEWS} lines)
set(changelog "")
set(entry_end "")
foreach(line IN LISTS lines)
  if(line MATCHES "^## ([^ ]+) \\(([0-9-]+)\\)$")
    set(version ${CMAKE_MATCH_1})
    execute_process(COMMAND date -u -R -d "${CMAKE_MATCH_2} 12:00"
                    OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE
                    COMMAND_ERROR_IS_FATAL ANY)
    string(APPEND changelog "${entry_end}md2conv (${version}) unstable; urgency=medium\n\n")
    set(entry_end "\n -- ${MAINTAINER}  ${date}\n\n")
  elseif(entry_end AND line MATCHES "^- (.*)$")
    string(APPEND changelog "  * ${CMAKE_MATCH_1}\n")
  elseif(entry_end AND line MATCHES "^  +(.*)$")
    string(APPEND changelog "    ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
if(NOT entry_end)
  message(FATAL_ERROR "${NEWS} has no entry \"## VERSION (YYYY-MM-DD)\"")
endif()
string(REGEX REPLACE "\n\n$" "\n" entry_end "${entry_end}")
file(WRITE ${OUTPUT} "${changelog}${entry_end}")
