# Run by CPack once the files are staged: a stripped program or module still carries the
# compiler's .comment and .note sections, which nothing reads at run time; Debian's tools drop
# them too.
file(GLOB_RECURSE programs LIST_DIRECTORIES false
     "${CPACK_TEMPORARY_DIRECTORY}/*/bin/*" "${CPACK_TEMPORARY_DIRECTORY}/*/games/*"
     "${CPACK_TEMPORARY_DIRECTORY}/*/lib/*.so")
foreach(program IN LISTS programs)
  execute_process(COMMAND ${CPACK_KESTRAVA_STRIP} --remove-section=.comment
                          --remove-section=.note ${program}
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
