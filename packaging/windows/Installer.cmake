# The Windows setup program and a zip of the same files, made by the target windows_installer:
# build/tarvonix-<version>-setup.exe and build/tarvonix-<version>-windows-x64.zip. Included from
# packaging/windows/CMakeLists.txt after TARVONIX_QT_DLLS, TARVONIX_MINGW_RUNTIME and
# TARVONIX_QT_PLUGINS are set.
foreach(var TARVONIX_QT_DLLS TARVONIX_MINGW_RUNTIME TARVONIX_QT_PLUGINS)
  if(NOT ${var})
    message(FATAL_ERROR "Installer.cmake needs ${var} set where it is included")
  endif()
endforeach()

find_program(TARVONIX_MAKENSIS makensis)
if(NOT TARVONIX_MAKENSIS)
  message(WARNING "makensis not found (Debian: nsis): no target windows_installer")
  return()
endif()

set(tarvonix_nsi ${CMAKE_CURRENT_LIST_DIR}/installer.nsi)
# installer.nsi names every file it installs and uninstalls, and keeps in the program's folder on
# an upgrade; a DLL it does not name would be left out of the setup program while the zip had it,
# or moved out of the folder.
file(READ ${tarvonix_nsi} tarvonix_nsi_text)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${tarvonix_nsi})
foreach(dll ${TARVONIX_QT_DLLS} ${TARVONIX_MINGW_RUNTIME})
  get_filename_component(name ${dll} NAME)
  if(name MATCHES "^icu.*\\.dll$")
    continue()  # all of ICU's DLLs by one pattern
  endif()
  string(FIND "${tarvonix_nsi_text}" "{STAGE}\\${name}\"" installed)
  string(FIND "${tarvonix_nsi_text}" "$INSTDIR\\${name}\"" removed)
  string(FIND "${tarvonix_nsi_text}" "ProgramEntry \"${name}\"" kept)
  if(installed EQUAL -1 OR removed EQUAL -1 OR kept EQUAL -1)
    message(FATAL_ERROR "${name} is to be shipped, but installer.nsi does not install, "
                        "uninstall and keep it")
  endif()
endforeach()

set(tarvonix_release tarvonix-${PROJECT_VERSION})
set(tarvonix_stage_root ${CMAKE_BINARY_DIR}/stage)
set(tarvonix_stage ${tarvonix_stage_root}/${tarvonix_release})
set(tarvonix_setup ${CMAKE_BINARY_DIR}/${tarvonix_release}-setup.exe)
set(tarvonix_zip ${CMAKE_BINARY_DIR}/${tarvonix_release}-windows-x64.zip)
set(tarvonix_qwindows ${TARVONIX_QT_PLUGINS}/platforms/qwindows.dll)
set(tarvonix_examples ${PROJECT_SOURCE_DIR}/examples/products.csv
                      ${PROJECT_SOURCE_DIR}/examples/messages.csv)
set(tarvonix_copyright ${PROJECT_SOURCE_DIR}/packaging/copyright)
set(tarvonix_schema ${PROJECT_SOURCE_DIR}/docs/report.schema.json)
# Notepad of every Windows the program runs on reads UTF-8; CR LF for any other reader.
configure_file(${CMAKE_CURRENT_LIST_DIR}/README.txt.in ${CMAKE_CURRENT_BINARY_DIR}/README.txt
               @ONLY NEWLINE_STYLE CRLF)

# Shipped without debugging information: the programs, Qt's and MinGW's DLLs all carry it, and
# it is three quarters of their size (libstdc++-6.dll alone 23 MB of 25).
set(tarvonix_staged_binaries ${tarvonix_stage}/tarvonix.exe ${tarvonix_stage}/tarvonix-sim.exe
    ${tarvonix_stage}/platforms/qwindows.dll)
foreach(dll ${TARVONIX_QT_DLLS} ${TARVONIX_MINGW_RUNTIME})
  get_filename_component(name ${dll} NAME)
  list(APPEND tarvonix_staged_binaries ${tarvonix_stage}/${name})
endforeach()
set(tarvonix_strip_commands)
if(CMAKE_STRIP)
  set(tarvonix_strip_commands COMMAND ${CMAKE_STRIP} --strip-unneeded ${tarvonix_staged_binaries})
else()
  message(WARNING "no strip for the target: the installer ships debugging information")
endif()

# The stage is made anew each time, so nothing of an earlier build is shipped.
add_custom_command(
  OUTPUT ${tarvonix_setup} ${tarvonix_zip}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${tarvonix_stage_root}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${tarvonix_stage}/platforms
          ${tarvonix_stage}/examples ${tarvonix_stage}/docs
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:tarvonix> $<TARGET_FILE:tarvonix-sim>
          ${TARVONIX_QT_DLLS} ${TARVONIX_MINGW_RUNTIME} ${CMAKE_CURRENT_BINARY_DIR}/README.txt
          ${tarvonix_stage}
  COMMAND ${CMAKE_COMMAND} -E copy ${tarvonix_qwindows} ${tarvonix_stage}/platforms
  ${tarvonix_strip_commands}
  COMMAND ${CMAKE_COMMAND} -E copy ${tarvonix_examples} ${tarvonix_stage}/examples
  COMMAND ${CMAKE_COMMAND} -E copy ${tarvonix_schema} ${tarvonix_stage}/docs
  # Without an extension Windows would not know how to open it.
  COMMAND ${CMAKE_COMMAND} -E copy ${tarvonix_copyright} ${tarvonix_stage}/copyright.txt
  COMMAND ${TARVONIX_MAKENSIS} -V2 -INPUTCHARSET UTF8 -DVERSION=${PROJECT_VERSION}
          -DSTAGE=${tarvonix_stage} -DOUTFILE=${tarvonix_setup} ${tarvonix_nsi}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${tarvonix_zip}
  COMMAND ${CMAKE_COMMAND} -E chdir ${tarvonix_stage_root}
          ${CMAKE_COMMAND} -E tar cf ${tarvonix_zip} --format=zip ${tarvonix_release}
  DEPENDS tarvonix tarvonix-sim ${tarvonix_nsi} ${CMAKE_CURRENT_BINARY_DIR}/README.txt
          ${TARVONIX_QT_DLLS} ${TARVONIX_MINGW_RUNTIME} ${tarvonix_qwindows} ${tarvonix_examples}
          ${tarvonix_copyright} ${tarvonix_schema}
  COMMENT "Making ${tarvonix_release}-setup.exe and ${tarvonix_release}-windows-x64.zip"
  VERBATIM)
add_custom_target(windows_installer DEPENDS ${tarvonix_setup} ${tarvonix_zip})
