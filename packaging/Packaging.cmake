# Installing and packaging: the command-line program and its manual page, the desktop entry
# of the window, and the Debian package that `make package` builds with CPack. The window's
# own files (program, Samples, cursor, skin, icons) are installed by window/qt.cmake.
include(GNUInstallDirs)

install(TARGETS tarnwell-extract RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages are installed compressed, as Debian's policy asks; -n keeps the archive's
# bytes independent of the build time.
find_program(TARNWELL_GZIP gzip REQUIRED)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
set(tarnwell_man_page ${CMAKE_BINARY_DIR}/packaging/tarnwell-extract.1.gz)
add_custom_command(
    OUTPUT ${tarnwell_man_page}
    COMMAND ${TARNWELL_GZIP} -9 -n -c ${CMAKE_CURRENT_LIST_DIR}/tarnwell-extract.1
            > ${tarnwell_man_page}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tarnwell-extract.1
    VERBATIM)
add_custom_target(tarnwell_man_page ALL DEPENDS ${tarnwell_man_page})
install(FILES ${tarnwell_man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Shell completions, where bash-completion, zsh and fish look for those of packages.
set(tarnwell_completions ${CMAKE_CURRENT_LIST_DIR}/completions)
install(FILES ${tarnwell_completions}/tarnwell-extract.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME tarnwell-extract)
install(FILES ${tarnwell_completions}/_tarnwell-extract
        DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(FILES ${tarnwell_completions}/tarnwell-extract.fish
        DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)

if(TARGET tarnwell)
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/tarnwell.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
endif()

# The Debian package: `cpack -G DEB` in the build folder (make package).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnwell)
set(CPACK_PACKAGE_VENDOR Quenbry)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Quenbry <support@quenbry.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "find US postal addresses in batches of plain-text files")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quenbry <support@quenbry.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.quenbry.example/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The long description; CPack puts the summary line above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Tarnwell collects the address lines of letters, customer lists, invoices and
exports: every line whose last word is a ZIP code, with a chosen number of lines
above or below it, or whole paragraphs that end in a ZIP code. The rows can be
copied to the clipboard or saved as an aligned text file or a comma-delimited
file.
.
The package holds the desktop window (tarnwell) with its example files, and the
command-line program tarnwell-extract for scripts and large batches.")
include(CPack)
