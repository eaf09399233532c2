# The file system through POSIX calls, for the window and the command line alike.
target_sources(tarnwell_core PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/PosixFileSystem.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/StandardStreams.cpp
)
