set(QUENLOR_WARNINGS -Wall -Wextra -Wshadow -Woverloaded-virtual -Wsuggest-override
    -Werror=return-type -Werror=vla -Werror=format-security)
# A batch is one translation unit, so a source's anonymous-namespace fixture reads as a header's.
if(QUENLOR_UNITY_BUILD)
    list(APPEND QUENLOR_WARNINGS -Wno-subobject-linkage)
endif()
if(QUENLOR_WERROR)
    list(APPEND QUENLOR_WARNINGS -Werror)
endif()

# Warnings and the source root as include root ("platform/core/Paths.h").
function(quenlor_target target)
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${QUENLOR_WARNINGS}>)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    else()
        target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    endif()
endfunction()

# <wx/wx.h> precompiled once for every library and once for every program, not once per target: each
# is 160 MB and costs as much as compiling a few sources. GCC takes a precompiled header only where
# it was made with the same position-independence, OpenMP setting and warnings that change its
# macros (-Werror=vla), so every wx target compiles with OpenMP on (it defines _OPENMP, links nothing).
function(quenlor_wx_pch_hosts)
    file(WRITE ${CMAKE_BINARY_DIR}/wx_pch/WxPch.cpp "// The source that carries the shared precompiled wx header.\n")
    foreach(kind library program)
        set(host quenlor_wx_pch_${kind})
        add_library(${host} OBJECT ${CMAKE_BINARY_DIR}/wx_pch/WxPch.cpp)
        target_include_directories(${host} SYSTEM PRIVATE ${wxWidgets_INCLUDE_DIRS})
        target_compile_definitions(${host} PRIVATE ${wxWidgets_DEFINITIONS})
        target_compile_options(${host} PRIVATE ${QUENLOR_WARNINGS} ${wxWidgets_CXX_FLAGS} ${OpenMP_CXX_FLAGS})
        target_precompile_headers(${host} PRIVATE <wx/wx.h>)
    endforeach()
    # As CMake compiles a program's sources: position independent for an executable.
    set_target_properties(quenlor_wx_pch_program PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(quenlor_wx_pch_program PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIE})
endfunction()

function(quenlor_wx_pch target)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
        set(host quenlor_wx_pch_program)
    else()
        set(host quenlor_wx_pch_library)
    endif()
    target_compile_options(${target} PRIVATE ${OpenMP_CXX_FLAGS})
    target_precompile_headers(${target} REUSE_FROM ${host})
endfunction()

# wx GUI for ui/ and platform/wx targets, with the heavy headers precompiled.
function(quenlor_use_wx target)
    target_include_directories(${target} SYSTEM PRIVATE ${wxWidgets_INCLUDE_DIRS})
    target_compile_definitions(${target} PRIVATE ${wxWidgets_DEFINITIONS})
    target_compile_options(${target} PRIVATE ${wxWidgets_CXX_FLAGS})
    target_link_libraries(${target} PUBLIC ${wxWidgets_LIBRARIES} OpenGL::GL)
    quenlor_wx_pch(${target})
endfunction()

# Public wx flags for libraries whose headers expose wx types (platform/wx).
function(quenlor_export_wx target)
    target_include_directories(${target} SYSTEM PUBLIC ${wxWidgets_INCLUDE_DIRS})
    target_compile_definitions(${target} PUBLIC ${wxWidgets_DEFINITIONS})
    target_compile_options(${target} PUBLIC ${wxWidgets_CXX_FLAGS})
    target_link_libraries(${target} PUBLIC ${wxWidgets_LIBRARIES} OpenGL::GL)
    quenlor_wx_pch(${target})
endfunction()

# GDAL's headers are heavy too.
function(quenlor_use_gdal_pch target)
    target_precompile_headers(${target} PRIVATE <gdal_priv.h> <ogr_spatialref.h>)
endfunction()

# Unity batches: each target's sources, sixteen to a file that includes them by their paths in the
# tree ("engines/trevasse/Lattice.cpp", found through the tree's top as include root), so debug
# information and __FILE__ name each source as the tree does. (CMake's own unity build names them by
# absolute paths, which put the clone's folder into each batch, so a clone in another folder missed
# the compiler cache.) A target with the property QUENLOR_UNITY_OFF compiles file by file.
function(quenlor_unity_batches target)
    get_target_property(type ${target} TYPE)
    get_target_property(file_by_file ${target} QUENLOR_UNITY_OFF)
    if(file_by_file OR NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
        return()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    get_target_property(binary_dir ${target} BINARY_DIR)
    set(cpp "")
    foreach(source ${sources})
        if(source MATCHES "\\.cpp$" AND NOT source MATCHES "^\\$<")
            cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} OUTPUT_VARIABLE path)
            get_source_file_property(generated ${path} DIRECTORY ${source_dir} GENERATED)
            if(NOT generated AND EXISTS ${path})
                list(APPEND cpp ${path})
            endif()
        endif()
    endforeach()
    list(LENGTH cpp count)
    if(count LESS 2)
        return()
    endif()
    set(batch_dir ${binary_dir}/unity/${target})
    set(batches "")
    set(text "")
    set(in_batch 0)
    list(GET cpp -1 last)
    # The top first, so no other include folder can stand in for a source.
    target_include_directories(${target} BEFORE PRIVATE ${PROJECT_SOURCE_DIR})
    foreach(path ${cpp})
        cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${path} NORMALIZE in_tree)
        if(in_tree)
            file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${path})
        else()
            file(RELATIVE_PATH relative ${batch_dir} ${path})
        endif()
        string(APPEND text "#include \"${relative}\"\n")
        math(EXPR in_batch "${in_batch} + 1")
        if(in_batch EQUAL 16 OR path STREQUAL last)
            list(LENGTH batches index)
            set(batch ${batch_dir}/batch_${index}.cpp)
            # Written only when changed, so a new configuration rebuilds nothing.
            file(CONFIGURE OUTPUT ${batch} CONTENT "${text}")
            list(APPEND batches ${batch})
            set(text "")
            set(in_batch 0)
        endif()
    endforeach()
    set_source_files_properties(${cpp} DIRECTORY ${source_dir} PROPERTIES HEADER_FILE_ONLY ON)
    target_sources(${target} PRIVATE ${batches})
endfunction()

# Every target of the folder and of the folders below it in batches.
function(quenlor_unity_batches_below dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
        quenlor_unity_batches(${target})
    endforeach()
    get_property(folders DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(folder ${folders})
        quenlor_unity_batches_below(${folder})
    endforeach()
endfunction()

# The folders a test finds the tree by. Each test keeps its record of temporaries apart from the
# user's and from the other tests', so that no test finishes or waits on another's saves.
# quenlor_test_environment(test [NAME=VALUE ...])
function(quenlor_test_environment test)
    set(environment QUENLOR_SOURCE_DIR=${PROJECT_SOURCE_DIR} QUENLOR_BUILD_DIR=${CMAKE_BINARY_DIR}
        XDG_STATE_HOME=${CMAKE_BINARY_DIR}/tests/state/${test} ${ARGN})
    set_tests_properties(${test} PROPERTIES ENVIRONMENT "${environment}")
endfunction()

# A test's own code is compiled with less optimisation than the code it tests (-Og after the build
# type's -O2): GoogleTest's macros make large functions that -O2 spends far more time on, -Og a
# third less than -O1 and still warns of values that may be used unset, and the programs, engines
# and libraries under test keep the build's flags. The sanitizer build gives -O0:
# instrumented, a test's large functions cost three times as long at -O1 as at -O0, and every check
# stays on (the copies of inline product code the tests compile are instrumented too).
set(QUENLOR_TEST_CODE_FLAGS "-Og" CACHE STRING "Flags of the tests' own code, after the build type's")
function(quenlor_test_code target)
    separate_arguments(flags UNIX_COMMAND "${QUENLOR_TEST_CODE_FLAGS}")
    target_compile_options(${target} PRIVATE ${flags})
endfunction()

# A window test's command starts it on an X server of its own, so window tests can run side by side:
# COMMAND ${QUENLOR_WITH_XVFB} WIDTHxHEIGHT program [arguments...]
set(QUENLOR_WITH_XVFB bash ${PROJECT_SOURCE_DIR}/tests/support/with-xvfb.sh)

# One ctest entry of a test executable: quenlor_register_test(executable test window [arguments...])
function(quenlor_register_test executable test window)
    if(window)
        add_test(NAME ${test} COMMAND ${QUENLOR_WITH_XVFB} 1600x1200 $<TARGET_FILE:${executable}> ${ARGN})
        set_tests_properties(${test} PROPERTIES LABELS window)
    else()
        add_test(NAME ${test} COMMAND ${executable} ${ARGN})
        set_tests_properties(${test} PROPERTIES LABELS unit)
    endif()
    set_tests_properties(${test} PROPERTIES TIMEOUT 900)
    quenlor_test_environment(${test})
endfunction()

# One test executable per module:
# quenlor_add_test(name SOURCES ... LIBS ... [WINDOW] [PARTS filter ...] [COST seconds])
# WINDOW tests need a display and run on an Xvfb of their own. PARTS runs the executable once per
# GoogleTest filter, as tests name_1, name_2 ..., so that a long window test's parts run side by side.
# COST, the seconds a long test (each part) takes: ctest starts the costliest first, which in a fresh
# build folder, with no timings of its own, it otherwise does only by chance, ending on a long tail.
function(quenlor_add_test name)
    cmake_parse_arguments(T "WINDOW" "COST" "SOURCES;LIBS;PARTS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    quenlor_target(${name})
    quenlor_test_code(${name})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    if(T_PARTS)
        set(index 0)
        set(tests "")
        foreach(filter ${T_PARTS})
            math(EXPR index "${index} + 1")
            quenlor_register_test(${name} ${name}_${index} "${T_WINDOW}" --gtest_filter=${filter})
            list(APPEND tests ${name}_${index})
        endforeach()
    else()
        quenlor_register_test(${name} ${name} "${T_WINDOW}")
        set(tests ${name})
    endif()
    if(T_COST)
        set_tests_properties(${tests} PROPERTIES COST ${T_COST})
    endif()
    if(T_WINDOW)
        if(NOT QUENLOR_WINDOW_TESTS)
            set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL TRUE)
        endif()
    else()
        set_property(GLOBAL APPEND PROPERTY QUENLOR_TESTS_WITHOUT_WINDOWS ${name})
    endif()
endfunction()

# Programs a test without windows runs by path (a script or a test that starts it), so that the
# target of those tests builds them: quenlor_test_needs(program ...)
function(quenlor_test_needs)
    set_property(GLOBAL APPEND PROPERTY QUENLOR_TESTS_WITHOUT_WINDOWS ${ARGN})
endfunction()
