# The window (Qt Widgets) and the `tarnwell` program.
find_package(Qt6 REQUIRED COMPONENTS Widgets)

add_library(tarnwell_window STATIC
    ${CMAKE_CURRENT_LIST_DIR}/ApplicationTitle.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CountBoxCheck.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Form1.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Form1Controls.cpp
    ${CMAKE_CURRENT_LIST_DIR}/InputFilesModel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ListEvents.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QtExtractionHost.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ResultsModel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ResultsView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WindowLayout.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WindowPointer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CursorFile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QtYielder.cpp
)
set_target_properties(tarnwell_window PROPERTIES AUTOMOC ON)
target_link_libraries(tarnwell_window
    PUBLIC tarnwell_core tarnwell_platform_qt Qt6::Widgets
    PRIVATE tarnwell_warnings)
qt_add_resources(tarnwell_window tarnwell_icons
    PREFIX /tarnwell
    BASE ${CMAKE_SOURCE_DIR}/resources
    FILES
        ${CMAKE_SOURCE_DIR}/resources/icons/tarnwell-16.png
        ${CMAKE_SOURCE_DIR}/resources/icons/tarnwell-24.png
        ${CMAKE_SOURCE_DIR}/resources/icons/tarnwell-32.png
        ${CMAKE_SOURCE_DIR}/resources/icons/tarnwell-48.png
        ${CMAKE_SOURCE_DIR}/resources/icons/tarnwell-64.png
        ${CMAKE_SOURCE_DIR}/resources/icons/tarnwell-128.png
        ${CMAKE_SOURCE_DIR}/resources/icons/tarnwell-256.png
)

add_executable(tarnwell ${CMAKE_SOURCE_DIR}/app/tarnwell_main.cpp)
target_compile_definitions(tarnwell PRIVATE TARNWELL_VERSION="${PROJECT_VERSION}")
target_link_libraries(tarnwell PRIVATE tarnwell_window tarnwell_warnings)

# The example files and the hand cursor ship beside the program. The build keeps the white
# look: the skin (x/o.cjs) stays in resources/ and is only installed.
add_custom_command(TARGET tarnwell POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/Samples
            $<TARGET_FILE_DIR:tarnwell>/Samples
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/resources/HAND-M.CUR
            $<TARGET_FILE_DIR:tarnwell>/HAND-M.CUR
    VERBATIM)

# Installed, the program finds its data in ../share/tarnwell beside its bin folder.
include(GNUInstallDirs)
# All of the window's own files go into its package, `tarnwell`.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME window)
install(TARGETS tarnwell RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/Samples DESTINATION ${CMAKE_INSTALL_DATADIR}/tarnwell)
install(FILES ${CMAKE_SOURCE_DIR}/resources/HAND-M.CUR DESTINATION ${CMAKE_INSTALL_DATADIR}/tarnwell)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/x DESTINATION ${CMAKE_INSTALL_DATADIR}/tarnwell)
install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/tarnwell.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 24 32 48 64 128 256)
    install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/tarnwell-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME tarnwell.png)
endforeach()
