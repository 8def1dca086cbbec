# Runs a demo generator (TOOL) into OUT and compares each of FILES with its copy in REF.
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${TOOL} ${OUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${TOOL} failed: ${status}")
endif()
foreach(name ${FILES})
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${name} ${REF}/${name}
                    RESULT_VARIABLE differs)
    if(NOT differs EQUAL 0)
        get_filename_component(tool_name ${TOOL} NAME_WE)
        message(FATAL_ERROR "${name} differs from the generator's output: run ${tool_name}")
    endif()
endforeach()
