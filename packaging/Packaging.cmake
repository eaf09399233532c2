# Installing and packaging: the command-line program, the manual pages, the licence and
# changelog, the desktop entry and AppStream metadata of the window, and the Debian package
# that `make package` builds with CPack. The window's
# own files (program, Samples, cursor, skin, icons) are installed by window/qt.cmake.
include(GNUInstallDirs)

install(TARGETS tarnwell-extract RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages and the Debian changelog are installed compressed, as Debian's policy asks;
# -n keeps the archive's bytes independent of the build time.
find_program(TARNWELL_GZIP gzip REQUIRED)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
function(tarnwell_gzip source output)
    add_custom_command(
        OUTPUT ${output}
        COMMAND ${TARNWELL_GZIP} -9 -n -c ${source} > ${output}
        DEPENDS ${source}
        VERBATIM)
endfunction()

set(tarnwell_man_pages ${CMAKE_BINARY_DIR}/packaging/tarnwell-extract.1.gz)
if(TARGET tarnwell)
    list(APPEND tarnwell_man_pages ${CMAKE_BINARY_DIR}/packaging/tarnwell.1.gz)
endif()
foreach(page IN LISTS tarnwell_man_pages)
    get_filename_component(name ${page} NAME_WLE)
    tarnwell_gzip(${CMAKE_CURRENT_LIST_DIR}/${name} ${page})
endforeach()

# The licence in Debian's machine-readable form, and the package's changelog.
set(tarnwell_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/tarnwell)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog
               @ONLY)
set(tarnwell_changelog ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz)
tarnwell_gzip(${CMAKE_BINARY_DIR}/packaging/changelog ${tarnwell_changelog})

add_custom_target(tarnwell_man_page ALL DEPENDS ${tarnwell_man_pages} ${tarnwell_changelog})
install(FILES ${tarnwell_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${tarnwell_changelog}
        DESTINATION ${tarnwell_doc_dir})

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
    # What software centres list: name, summary, description, screenshot, licence.
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/example.quenbry.tarnwell.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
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
# The long description, short and in lines of at most 72 characters; CPack puts the
# summary line above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Tarnwell takes every line whose last word is a ZIP code, with a chosen
number of lines above or below it, out of letters, lists and exports,
and saves the rows as an aligned text file or a comma-delimited file.
.
The package holds the desktop window (tarnwell) and the command-line
program tarnwell-extract.")
# Not an upload to Debian: there is no bug for the first changelog entry to close.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME tarnwell)
include(CPack)
