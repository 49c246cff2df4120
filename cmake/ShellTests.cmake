# kivak_add_shell_tests(LABEL SCRIPTS glob... [EXCLUDE regex] [ARGS arg...] [TIMEOUT seconds] [SERIAL])
#
# Registers each shell script the globs find as the test LABEL_<script name>, run by bash with ARGS and labelled
# LABEL. A script that cannot run (a tool or root missing) exits 77 and is reported as skipped, never as passed.
# SERIAL runs the tests alone, for real input timed at a person's pace.
function(kivak_add_shell_tests label)
    cmake_parse_arguments(PARSE_ARGV 1 arg "SERIAL" "EXCLUDE;TIMEOUT" "SCRIPTS;ARGS")
    if(NOT arg_TIMEOUT)
        set(arg_TIMEOUT 300)
    endif()
    file(GLOB scripts CONFIGURE_DEPENDS ${arg_SCRIPTS})
    if(arg_EXCLUDE)
        list(FILTER scripts EXCLUDE REGEX "${arg_EXCLUDE}")
    endif()
    foreach(script ${scripts})
        get_filename_component(name ${script} NAME_WE)
        add_test(NAME ${label}_${name} COMMAND bash ${script} ${arg_ARGS})
        set_tests_properties(${label}_${name} PROPERTIES LABELS ${label} TIMEOUT ${arg_TIMEOUT} SKIP_RETURN_CODE 77)
        if(arg_SERIAL)
            set_tests_properties(${label}_${name} PROPERTIES RUN_SERIAL TRUE)
        endif()
    endforeach()
endfunction()
