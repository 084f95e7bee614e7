# The pages Help opens are installed: `cmake --install` of the doc component
# into PREFIX puts README.md and NEWS.md, as the sources hold them, into the
# documentation directory the client reads.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} --component doc
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${rc}): ${out}")
endif()
foreach(page README.md NEWS.md)
    set(installed ${PREFIX}/${DOCDIR}/${page})
    if(NOT EXISTS ${installed})
        message(FATAL_ERROR "${page} is not installed in ${PREFIX}/${DOCDIR}")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SOURCE}/${page} ${installed} RESULT_VARIABLE same)
    if(NOT same EQUAL 0)
        message(FATAL_ERROR "the installed ${page} differs from the source")
    endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
