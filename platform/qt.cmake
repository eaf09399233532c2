# The Qt implementations of the platform interfaces.
find_package(Qt6 REQUIRED COMPONENTS Widgets)

add_library(tarnwell_platform_qt STATIC
    ${CMAKE_CURRENT_LIST_DIR}/qt/QtDialogs.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qt/QtSettingsStore.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qt/QtShell.cpp
)
set_target_properties(tarnwell_platform_qt PROPERTIES AUTOMOC ON)
target_link_libraries(tarnwell_platform_qt
    PUBLIC tarnwell_core Qt6::Widgets
    PRIVATE tarnwell_warnings)
