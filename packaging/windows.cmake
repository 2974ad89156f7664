# The Windows downloads: a ZIP of the program and its README, and a per-user NSIS installer.

# Both hold the same bytes of the program: stripped once, here, rather than by each generator.
# strip writes the time into the header unless given one; zero, as the linker writes.
set(KJP_SHIPPED_PROGRAM ${PROJECT_BINARY_DIR}/shipped/KelthavenJournalParser.exe)
add_custom_command(TARGET KelthavenJournalParser POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/shipped
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0
          ${CMAKE_STRIP} --strip-all -o ${KJP_SHIPPED_PROGRAM} $<TARGET_FILE:KelthavenJournalParser>
  VERBATIM)
install(PROGRAMS ${KJP_SHIPPED_PROGRAM} DESTINATION .)

set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${KJP_VERSION_TEXT})
set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${KJP_VERSION_TEXT}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY ${PROJECT_NAME})
set(CPACK_PACKAGE_EXECUTABLE_NAME ${PROJECT_NAME})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_NSIS_DISPLAY_NAME "${KJP_DISPLAY_NAME}")
# The installer's version record says what the program's says.
set(CPACK_KJP_CompanyName "${KJP_VENDOR}")
set(CPACK_KJP_LegalCopyright "${KJP_COPYRIGHT}")
set(CPACK_KJP_ProductName "${PROJECT_NAME}")
set(CPACK_KJP_VERSION_QUAD ${PROJECT_VERSION})
set(CPACK_KJP_VERSION_TEXT ${KJP_VERSION_TEXT})
# The installer and the uninstaller ask for the program to be closed while it holds this; CPack
# writes it into its configuration as it is, so as a string literal.
set(CPACK_KJP_RUNNING_MUTEX "${KJP_RUNNING_MUTEX_LITERAL}")
# The installer's name says what it is; the ZIP's stays the package's.
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows-generators.cmake.in windows-generators.cmake
               @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/windows-generators.cmake)
set(CPACK_NSIS_PACKAGE_NAME "${KJP_DISPLAY_NAME}")
set(CPACK_NSIS_MUI_ICON ${KJP_RESOURCE_DIR}/KelthavenJournalParser.ico)
set(CPACK_NSIS_MUI_UNIICON ${KJP_RESOURCE_DIR}/KelthavenJournalParser.ico)
# The program's own picture beside the first and last pages, made with the icon.
set(CPACK_NSIS_MUI_WELCOMEFINISHPAGE_BITMAP ${KJP_RESOURCE_DIR}/KelthavenJournalParser-installer.bmp)
set(CPACK_NSIS_MUI_UNWELCOMEFINISHPAGE_BITMAP ${CPACK_NSIS_MUI_WELCOMEFINISHPAGE_BITMAP})
# Our own installer script: see cmake/windows-package/NSIS.template.in.
list(APPEND CMAKE_MODULE_PATH ${PROJECT_SOURCE_DIR}/cmake/windows-package)
