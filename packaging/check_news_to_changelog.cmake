# SPDX-License-Identifier: GPL-3.0-or-later
# news_to_changelog.cmake turns testdata/NEWS.md into testdata/changelog,
# byte for byte. Run by CTest: cmake -DSCRATCH=FILE -P check_news_to_changelog.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(
  COMMAND ${CMAKE_COMMAND} -DNEWS=${CMAKE_CURRENT_LIST_DIR}/testdata/NEWS.md
          "-DMAINTAINER=A Maintainer <a@md2conv.org>" -DOUTPUT=${SCRATCH}
          -P ${CMAKE_CURRENT_LIST_DIR}/news_to_changelog.cmake
  COMMAND_ERROR_IS_FATAL ANY)
file(READ ${SCRATCH} made)
file(READ ${CMAKE_CURRENT_LIST_DIR}/testdata/changelog expected)
if(NOT made STREQUAL expected)
  message(FATAL_ERROR "the changelog differs from testdata/changelog:\n${made}")
endif()
