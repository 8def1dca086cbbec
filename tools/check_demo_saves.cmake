# Runs the demo-save generator into OUT and compares every file with REF.
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${TOOL} ${OUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "make_demo_saves failed: ${status}")
endif()
foreach(name Save1.ini Save2.ini battlesave.ini)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${name} ${REF}/${name}
                    RESULT_VARIABLE differs)
    if(NOT differs EQUAL 0)
        message(FATAL_ERROR "${name} differs from the generator's output: run make_demo_saves")
    endif()
endforeach()
