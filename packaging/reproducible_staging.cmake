# SPDX-License-Identifier: GPL-3.0-or-later
# Run by CPack before it packs the installed files (CPACK_PRE_BUILD_SCRIPTS),
# when SOURCE_DATE_EPOCH is set: every file and folder gets that time, and
# folders and files the permissions they would have under umask 022, so
# that the package's bytes depend neither on when nor under which umask it
# was built.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  return()
endif()
foreach(command "chmod -R u+rwX,go+rX,go-w ." "find . -exec touch -h -d @$ENV{SOURCE_DATE_EPOCH} {} +")
  separate_arguments(arguments UNIX_COMMAND "${command}")
  execute_process(COMMAND ${arguments} WORKING_DIRECTORY "${CPACK_TEMPORARY_INSTALL_DIRECTORY}"
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
