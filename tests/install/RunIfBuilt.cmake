# Runs the test program PROGRAM when it was built; says how to build it otherwise, since
# `make package` builds the packages alone and no test program.
if(NOT EXISTS "${PROGRAM}")
    message(FATAL_ERROR
        "${NAME} is not built (make package builds the packages only): run "
        "`cmake --build ${BUILD_DIR} --target ${NAME}`, then `ctest -L package` again")
endif()
execute_process(COMMAND "${PROGRAM}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NAME} failed")
endif()
