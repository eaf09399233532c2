# Installing and packaging: the command-line program, the manual pages, the licence and
# changelog, the desktop entry and AppStream metadata of the window, and the three Debian
# packages that `make package` builds with CPack: tarnwell-extract (the command line and
# the document converters, no Qt), tarnwell (the window, which depends on it) and
# python3-tarnwell (the Python module). The window's own files (program, Samples, cursor,
# skin, icons) are installed by window/qt.cmake, the module's by python/CMakeLists.txt.
include(GNUInstallDirs)

install(TARGETS tarnwell-extract RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT extract)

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

# The licence in Debian's machine-readable form, and the packages' changelog.
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog
               @ONLY)
set(tarnwell_changelog ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz)
tarnwell_gzip(${CMAKE_BINARY_DIR}/packaging/changelog ${tarnwell_changelog})

add_custom_target(tarnwell_man_page ALL DEPENDS ${tarnwell_man_pages} ${tarnwell_changelog})
install(FILES ${CMAKE_BINARY_DIR}/packaging/tarnwell-extract.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT extract)
if(TARGET tarnwell)
    install(FILES ${CMAKE_BINARY_DIR}/packaging/tarnwell.1.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT window)
endif()

# Shell completions, where bash-completion, zsh and fish look for those of packages.
set(tarnwell_completions ${CMAKE_CURRENT_LIST_DIR}/completions)
install(FILES ${tarnwell_completions}/tarnwell-extract.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME tarnwell-extract
        COMPONENT extract)
install(FILES ${tarnwell_completions}/_tarnwell-extract
        DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions COMPONENT extract)
install(FILES ${tarnwell_completions}/tarnwell-extract.fish
        DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d COMPONENT extract)

if(TARGET tarnwell)
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/tarnwell.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT window)
    # What software centres list: name, summary, description, screenshot, licence.
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/example.quenbry.tarnwell.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT window)
endif()

# The components built here, each with the package it becomes.
set(tarnwell_components extract)
set(CPACK_DEBIAN_EXTRACT_PACKAGE_NAME tarnwell-extract)
if(TARGET tarnwell)
    list(APPEND tarnwell_components window)
    set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME tarnwell)
endif()
if(TARGET tarnwell_python)
    list(APPEND tarnwell_components python)
    set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-tarnwell)
endif()

# Every package has its own copyright and changelog, and the override for its changelog:
# not an upload to Debian, there is no bug for the first changelog entry to close.
foreach(component IN LISTS tarnwell_components)
    string(TOUPPER ${component} upper)
    set(package ${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${tarnwell_changelog}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides
            DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${package}
            COMPONENT ${component})
endforeach()

# What the packages hold, built without the tests and benchmarks (make package).
add_custom_target(tarnwell_package_parts)
foreach(target tarnwell-extract ${tarnwell_converter_modules} tarnwell_man_page tarnwell
        tarnwell_python)
    if(TARGET ${target})
        add_dependencies(tarnwell_package_parts ${target})
    endif()
endforeach()

# The Debian packages: `cpack -G DEB` in the build folder (make package).
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${tarnwell_components})
set(CPACK_PACKAGE_NAME tarnwell)
set(CPACK_PACKAGE_VENDOR Quenbry)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Quenbry <support@quenbry.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quenbry <support@quenbry.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.quenbry.example/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(tarnwell_deb_version ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
# The summaries, and the long descriptions in lines of at most 72 characters.
set(CPACK_COMPONENT_EXTRACT_DESCRIPTION
    "find US postal addresses in batches of text files and documents
Tarnwell takes the lines that end in a US address (the strict rule: a
state and its ZIP code, for prose) or every line whose last word is a
ZIP code (the default, for lists), with a chosen number of lines above
or below it, out of text files, PDFs, Word and OpenDocument files,
spreadsheets and presentations, web pages, e-mails, archives and
scanned letters (through OCR).
.
This package holds the command-line program tarnwell-extract, for
scripts and batch hosts; it needs no window system.")
set(CPACK_COMPONENT_WINDOW_DESCRIPTION
    "find US postal addresses in batches of files (desktop window)
Tarnwell takes the lines that end in a US address (the strict rule: a
state and its ZIP code, for prose) or every line whose last word is a
ZIP code (the default, for lists), with a chosen number of lines above
or below it, out of text files, PDFs, Word and OpenDocument files, web
pages, e-mails, archives and scans, and saves the rows as an aligned
text file or a comma-delimited file.
.
This package holds the desktop window, tarnwell.")
set(CPACK_COMPONENT_PYTHON_DESCRIPTION
    "find US postal addresses in text files and documents (Python 3)
Tarnwell takes the lines that end in a US address (the strict rule: a
state and its ZIP code, for prose) or every line whose last word is a
ZIP code (the default, for lists), with a chosen number of lines above
or below it, out of text files, PDFs, Word and OpenDocument files,
spreadsheets and presentations, web pages, e-mails, archives and
scanned letters (through OCR).
.
This package holds the Python 3 module tarnwell: rows and address objects
(city, state, ZIP code) of a file, of text or of a document in memory,
many files on the engine's threads, pandas DataFrames and a Dask reader
for data pipelines.")
# Scans are read with Tesseract's English data; without it they are reported, not read.
set(CPACK_DEBIAN_EXTRACT_PACKAGE_RECOMMENDS "tesseract-ocr-eng")
set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS "tarnwell-extract (= ${tarnwell_deb_version})")
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
# The module is built for this interpreter's version and ABI.
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "${TARNWELL_PYTHON_DEPENDS}")
set(CPACK_DEBIAN_PYTHON_PACKAGE_RECOMMENDS "tesseract-ocr-eng")
set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS "python3-pandas, python3-dask, python3-distributed")
# Byte-compiled on installation and cleaned on removal, as Debian's Python packages are.
set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_LIST_DIR}/python3-tarnwell/postinst
    ${CMAKE_CURRENT_LIST_DIR}/python3-tarnwell/prerm)
set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
