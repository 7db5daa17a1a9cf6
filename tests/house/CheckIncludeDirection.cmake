# Fails when an include points up: a part of the main program includes a header of a part above
# it, code outside ui/ folders includes a ui/ header, or an engine includes a program header.
# The main program's parts from the top down (a part uses only those of a lower rank). A part's
# ui/ may stand higher than its rules: the application's windows start and frame the program over
# every tool, while its settings and services lie below the tools that edit them.
set(rank_app_ui 8)
set(rank_landtools 7)
set(rank_preferences 7)
set(rank_app 6)
set(rank_commands 5)
set(rank_map 4)
set(rank_tree 4)
set(rank_runsetup 4)
set(rank_document 3)
set(rank_runs 2)
set(rank_themes 2)
set(rank_landscape 2)
set(rank_weather 2)
set(rank_common 1)

# The rank of a main-program path: its part's ui/ rank where the part has one, else the part's.
function(rank_of path out)
    set(rank "")
    if(path MATCHES "^Quenlor6/([^/]+)/")
        set(part "${CMAKE_MATCH_1}")
        set(rank "${rank_${part}}")
        if(path MATCHES "^Quenlor6/[^/]+/ui/" AND DEFINED rank_${part}_ui)
            set(rank "${rank_${part}_ui}")
        endif()
    endif()
    set(${out} "${rank}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
     ${SOURCE_DIR}/platform/*.h ${SOURCE_DIR}/platform/*.cpp
     ${SOURCE_DIR}/engines/*.h ${SOURCE_DIR}/engines/*.cpp
     ${SOURCE_DIR}/Quenlor6/*.h ${SOURCE_DIR}/Quenlor6/*.cpp
     ${SOURCE_DIR}/Terrafetch/*.h ${SOURCE_DIR}/Terrafetch/*.cpp
     ${SOURCE_DIR}/Skyfetch/*.h ${SOURCE_DIR}/Skyfetch/*.cpp
     ${SOURCE_DIR}/tools/*.h ${SOURCE_DIR}/tools/*.cpp)
set(bad "")
foreach(f IN LISTS sources)
    file(STRINGS ${SOURCE_DIR}/${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    set(in_ui FALSE)
    # A program's main() starts its application object, which lives in ui/.
    if(f MATCHES "(^|/)ui/" OR f MATCHES "^platform/wx/" OR f MATCHES "(^|/)main\\.cpp$")
        set(in_ui TRUE)
    endif()
    rank_of("${f}" own_rank)
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
        if(NOT in_ui AND (header MATCHES "(^|/)ui/" OR header MATCHES "^platform/wx/"))
            string(APPEND bad "  ${f}: ${header} (a ui/ header outside ui/)\n")
        endif()
        if(f MATCHES "^engines/" AND header MATCHES "^(Quenlor6|Terrafetch|Skyfetch)/")
            string(APPEND bad "  ${f}: ${header} (a program header in an engine)\n")
        endif()
        if(own_rank)
            rank_of("${header}" header_rank)
            if(header_rank AND header_rank GREATER own_rank)
                string(APPEND bad "  ${f}: ${header} (a part above this one)\n")
            endif()
        endif()
    endforeach()
endforeach()
if(bad)
    message(FATAL_ERROR "Includes pointing the wrong way:\n${bad}")
endif()
list(LENGTH sources count)
message(STATUS "${count} files checked: every include points down")
