# The file system and the cgroup limits through POSIX calls, for every program alike.
target_sources(tarnwell_core PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/Cgroups.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/PosixFileSystem.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/StandardStreams.cpp
)
