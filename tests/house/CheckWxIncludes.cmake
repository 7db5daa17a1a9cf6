# Fails when a source file outside ui/ folders, platform/wx and tests includes a wx header
# other than the few non-GUI base ones.
set(allowed "wx/string.h|wx/defs.h")
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
     ${SOURCE_DIR}/platform/*.h ${SOURCE_DIR}/platform/*.cpp
     ${SOURCE_DIR}/engines/*.h ${SOURCE_DIR}/engines/*.cpp
     ${SOURCE_DIR}/Quenlor6/*.h ${SOURCE_DIR}/Quenlor6/*.cpp
     ${SOURCE_DIR}/Terrafetch/*.h ${SOURCE_DIR}/Terrafetch/*.cpp
     ${SOURCE_DIR}/Skyfetch/*.h ${SOURCE_DIR}/Skyfetch/*.cpp
     ${SOURCE_DIR}/tools/*.h ${SOURCE_DIR}/tools/*.cpp)
set(bad "")
foreach(f IN LISTS sources)
    if(f MATCHES "(^|/)ui/" OR f MATCHES "^platform/wx/")
        continue()
    endif()
    file(STRINGS ${SOURCE_DIR}/${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]wx/")
    foreach(line IN LISTS lines)
        if(NOT line MATCHES "${allowed}")
            string(APPEND bad "  ${f}: ${line}\n")
        endif()
    endforeach()
endforeach()
if(bad)
    message(FATAL_ERROR "wx GUI headers outside ui/ and platform/wx:\n${bad}")
endif()
list(LENGTH sources count)
message(STATUS "${count} files checked: no wx GUI header outside ui/ and platform/wx")
