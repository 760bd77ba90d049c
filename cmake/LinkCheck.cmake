# vantor_forbid_links(<target> <regex>): fails the configuration when <target>
# links, directly or through other targets, a target whose name matches <regex>.
# Checked once every target is defined. Keeps each program from linking the
# other's code.
include_guard(GLOBAL)

function(_vantor_collect_links target out)
    set(seen ${${out}})
    get_target_property(links ${target} LINK_LIBRARIES)
    get_target_property(interfaceLinks ${target} INTERFACE_LINK_LIBRARIES)
    foreach(link IN LISTS links interfaceLinks)
        if(TARGET ${link} AND NOT link IN_LIST seen)
            list(APPEND seen ${link})
            _vantor_collect_links(${link} seen)
        endif()
    endforeach()
    set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(_vantor_check_forbidden_links target regex)
    set(reached "")
    _vantor_collect_links(${target} reached)
    foreach(link IN LISTS reached)
        if(link MATCHES "${regex}")
            message(FATAL_ERROR "${target} must not link ${link}")
        endif()
    endforeach()
endfunction()

function(vantor_forbid_links target regex)
    cmake_language(EVAL CODE "
        cmake_language(DEFER DIRECTORY \"${CMAKE_SOURCE_DIR}\"
            CALL _vantor_check_forbidden_links [[${target}]] [[${regex}]])")
endfunction()
