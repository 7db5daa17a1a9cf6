# Fails when an include points up or sideways: a part of the main program includes a header of a
# part of the same or a higher rank, code outside ui/ folders includes a ui/ header, an engine
# includes a program header, or anything but the shell and main.cpp includes a header of the shell.
# platform and the engines never include each other: what both need (the line splitter, civil-day
# counts) lives in base/, header only, which includes nothing of ours but base/.
# The main program's parts from the top down (a part uses only parts of a lower rank; its ui/
# stands at its rank too).
set(rank_app 9)
set(rank_landtools 8)
set(rank_preferences 8)
set(rank_commands 7)
set(rank_settings 6)
set(rank_map 6)
set(rank_tree 6)
set(rank_runsetup 6)
set(rank_document 5)
set(rank_runs 4)
set(rank_landscape 3)
set(rank_weather 3)
set(rank_themes 2)
set(rank_common 1)

# The part and rank of a main-program path (empty outside the main program's parts).
function(part_of path out_part out_rank)
    set(part "")
    set(rank "")
    if(path MATCHES "^Quenlor6/([^/]+)/")
        set(part "${CMAKE_MATCH_1}")
        set(rank "${rank_${part}}")
    endif()
    set(${out_part} "${part}" PARENT_SCOPE)
    set(${out_rank} "${rank}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
     ${SOURCE_DIR}/base/*.h ${SOURCE_DIR}/base/*.cpp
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
    if(f MATCHES "^base/.*\\.cpp$")
        string(APPEND bad "  ${f}: base/ is header only\n")
    endif()
    part_of("${f}" own_part own_rank)
    if(own_part AND NOT own_rank)
        string(APPEND bad "  ${f}: a folder of the main program without a rank here\n")
    endif()
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
        if(NOT in_ui AND (header MATCHES "(^|/)ui/" OR header MATCHES "^platform/wx/"))
            string(APPEND bad "  ${f}: ${header} (a ui/ header outside ui/)\n")
        endif()
        if(f MATCHES "^engines/" AND header MATCHES "^(Quenlor6|Terrafetch|Skyfetch)/")
            string(APPEND bad "  ${f}: ${header} (a program header in an engine)\n")
        endif()
        if(f MATCHES "^platform/" AND header MATCHES "^engines/")
            string(APPEND bad "  ${f}: ${header} (an engine header in platform)\n")
        endif()
        if(f MATCHES "^engines/" AND header MATCHES "^platform/")
            string(APPEND bad "  ${f}: ${header} (a platform header in an engine)\n")
        endif()
        if(f MATCHES "^base/" AND NOT header MATCHES "^base/")
            string(APPEND bad "  ${f}: ${header} (base/ includes only base/)\n")
        endif()
        if(header MATCHES "^Quenlor6/app/" AND NOT f MATCHES "^Quenlor6/app/" AND NOT f STREQUAL "Quenlor6/main.cpp")
            string(APPEND bad "  ${f}: ${header} (the shell's header outside the shell)\n")
        endif()
        if(own_rank)
            part_of("${header}" header_part header_rank)
            if(header_rank AND NOT header_part STREQUAL own_part AND NOT header_rank LESS own_rank)
                string(APPEND bad "  ${f}: ${header} (a part not below this one)\n")
            endif()
        endif()
    endforeach()
endforeach()
if(bad)
    message(FATAL_ERROR "Includes pointing the wrong way:\n${bad}")
endif()
list(LENGTH sources count)
message(STATUS "${count} files checked: every include points down")
