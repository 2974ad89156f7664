# The Debian package: `cpack -G DEB` in the build folder makes
# kelthaven-journal-parser_<version>_<architecture>.deb of what `cmake --install` installs, under
# /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_PACKAGE_NAME kelthaven-journal-parser)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_VERSION "${KJP_VERSION_TEXT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KJP_VENDOR} <${KJP_CONTACT}>")
# Below the summary line, which is CPACK_PACKAGE_DESCRIPTION_SUMMARY.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Kelthaven keeps the player's journal in the game's folder as HTML-like text.
This program copies the journal to TabDelimJournal.txt beside it and turns the
copy into tab-delimited text that a spreadsheet or database opens directly.
The journal itself is only read.")
# The libraries the binary links, as dpkg-shlibdeps finds them: Qt's run-time packages.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# A package's documentation folder holds its copyright and, for a package of its own making,
# its changelog; the changelog and the manual page are compressed as Debian keeps them. All
# three have the names and the release filled in.
foreach(file copyright changelog kelthaven-journal-parser.1)
  configure_file(packaging/${file} packaging/${file} @ONLY)
endforeach()
foreach(file changelog kelthaven-journal-parser.1)
  add_custom_command(
    OUTPUT ${file}.gz
    COMMAND gzip -9 -n -c ${CMAKE_CURRENT_BINARY_DIR}/packaging/${file} > ${file}.gz
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/packaging/${file})
endforeach()
add_custom_target(kjp_compressed_docs ALL DEPENDS changelog.gz kelthaven-journal-parser.1.gz)
set(kjp_docdir ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_DEBIAN_PACKAGE_NAME})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
        DESTINATION ${kjp_docdir})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/kelthaven-journal-parser.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# strip keeps the compilers' notes in .comment, a section nothing reads at run time.
install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/kelthaven-journal-parser\"
    COMMAND_ERROR_IS_FATAL ANY)
endif()")
