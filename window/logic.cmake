# The settings and the options frame's behaviour: plain C++, tested without a window.
target_sources(tarnwell_core PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/Options.cpp
)
