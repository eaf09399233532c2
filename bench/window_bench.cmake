# The window benchmark: the real window under the offscreen platform.
if(TARGET tarnwell_window)
    find_package(Qt6 REQUIRED COMPONENTS Widgets)
    add_executable(window_bench ${CMAKE_CURRENT_LIST_DIR}/window_bench.cpp)
    target_link_libraries(window_bench PRIVATE tarnwell_window tarnwell_corpus tarnwell_warnings)
    # A small run as a test, so that the benchmark keeps building and running.
    add_test(NAME window_bench_smoke COMMAND window_bench --size 256K --clear-rows 1000)
    set_tests_properties(window_bench_smoke PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endif()
