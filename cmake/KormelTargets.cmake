# Compile settings shared by every Kormel target.

find_program(KORMEL_CCACHE ccache)
if(KORMEL_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    # Paths under the checkout are hashed relative to it, so a clone elsewhere (CI's) reuses
    # what this one compiled. Code must not rely on __FILE__ being absolute.
    set(kormel_ccache_launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}
                               CCACHE_NOHASHDIR=1 ${KORMEL_CCACHE})
    set(CMAKE_C_COMPILER_LAUNCHER ${kormel_ccache_launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${kormel_ccache_launcher})
endif()

add_compile_options(-Wall -Wextra -Werror)

if(KORMEL_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined
                        # GCC's flow analysis gives false alarms on std::variant under ASan.
                        -Wno-maybe-uninitialized)
    add_link_options(-fsanitize=address,undefined)
endif()

if(KORMEL_FUZZ)
    # Every library is instrumented for coverage, so the fuzz targets are guided by the code they
    # drive and not only by their own entry file; only fuzz targets link libFuzzer itself.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# Client-side code (runtime, module, host) holds its design texts in code page 936, the way the
# forms were designed: its sources are UTF-8 and a Chinese literal is written "..."_cp936
# (rt/Cp936Literal.h), which the compiler turns into GBK bytes. The targets are recorded so that
# kormel_write_cp936_sources can list the files whose literals must carry that suffix.
function(kormel_client_target target)
    target_compile_options(${target} PRIVATE -finput-charset=UTF-8)
    set_property(GLOBAL APPEND PROPERTY KORMEL_CP936_TARGETS ${target})
endfunction()

# Client sources whose literals are UTF-8 (those talking to Qt or holding the server's texts):
# they are left out of the code page 936 literal check and compiled on their own.
function(kormel_plain_exec_charset)
    foreach(src ${ARGN})
        get_filename_component(abs ${src} ABSOLUTE)
        set_property(GLOBAL APPEND PROPERTY KORMEL_UTF8_SOURCES ${abs})
    endforeach()
    set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# Writes <build>/cp936_sources.txt: every source and header of the client targets (paths relative
# to the checkout) except the UTF-8 ones, for tools/cp936_literals.py. Headers are those beside a
# source and under the targets' own include directories in the checkout.
function(kormel_write_cp936_sources)
    get_property(targets GLOBAL PROPERTY KORMEL_CP936_TARGETS)
    get_property(utf8 GLOBAL PROPERTY KORMEL_UTF8_SOURCES)
    set(files "")
    foreach(target ${targets})
        get_target_property(dir ${target} SOURCE_DIR)
        get_target_property(sources ${target} SOURCES)
        get_target_property(includes ${target} INCLUDE_DIRECTORIES)
        foreach(src ${sources})
            if(src MATCHES "\\$<")
                continue()
            endif()
            get_filename_component(abs ${src} ABSOLUTE BASE_DIR ${dir})
            get_filename_component(src_dir ${abs} DIRECTORY)
            file(GLOB beside ${src_dir}/*.h)
            list(APPEND files ${abs} ${beside})
        endforeach()
        foreach(inc ${includes})
            if(NOT inc MATCHES "\\$<" AND inc MATCHES "^${CMAKE_SOURCE_DIR}/")
                file(GLOB_RECURSE headers ${inc}/*.h)
                list(APPEND files ${headers})
            endif()
        endforeach()
    endforeach()
    set(listed "")
    foreach(f ${files})
        if(f MATCHES "^${CMAKE_SOURCE_DIR}/" AND NOT f MATCHES "^${CMAKE_BINARY_DIR}/"
           AND f MATCHES "\\.(cpp|h)$" AND NOT f IN_LIST utf8)
            file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${f})
            list(APPEND listed ${rel})
        endif()
    endforeach()
    list(REMOVE_DUPLICATES listed)
    list(SORT listed)
    list(JOIN listed "\n" text)
    file(WRITE ${CMAKE_BINARY_DIR}/cp936_sources.txt.in "${text}\n")
    configure_file(${CMAKE_BINARY_DIR}/cp936_sources.txt.in ${CMAKE_BINARY_DIR}/cp936_sources.txt
                   COPYONLY)
endfunction()

# Compiles a library's sources in batches (unity build): its headers are parsed once a batch
# instead of once a file. Sources that must stand alone set SKIP_UNITY_BUILD_INCLUSION.
function(kormel_unity_build target)
    if(KORMEL_UNITY_BUILD)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 12)
    endif()
endfunction()

# Server-side code keeps UTF-8 literals.
function(kormel_server_target target)
    target_compile_options(${target} PRIVATE -finput-charset=UTF-8)
endfunction()

# Test programs are mostly assertion macros and fixtures: optimising them costs more than half of
# a cold build and buys nothing, while the code they test keeps the build type's optimisation.
set(KORMEL_TEST_COMPILE_OPTIONS -O0 -g1 CACHE STRING "Compile options of the test programs")

# One GoogleTest program per library, from every tests/*.cpp of that library. CLIENT tests are
# compiled like client code (code page 936 literals); the others like server code. Each test file
# also gets its own target (not built by default) so one area can be built and run alone.
function(kormel_add_tests name)
    cmake_parse_arguments(ARG "CLIENT" "DIR;MAIN" "LIBS;DEFINITIONS" ${ARGN})
    # MAIN replaces GoogleTest's main (e.g. one that creates the Qt application first).
    if(ARG_MAIN)
        set(main_lib ${ARG_MAIN})
    else()
        set(main_lib GTest::gtest_main)
    endif()
    file(GLOB test_sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
    if(NOT test_sources)
        return()
    endif()
    add_executable(${name} ${test_sources})
    target_compile_options(${name} PRIVATE ${KORMEL_TEST_COMPILE_OPTIONS})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest ${main_lib})
    target_compile_definitions(${name} PRIVATE ${ARG_DEFINITIONS})
    if(ARG_CLIENT)
        kormel_client_target(${name})
    else()
        kormel_server_target(${name})
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                         PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS unit)
    foreach(src ${test_sources})
        get_filename_component(stem ${src} NAME_WE)
        add_executable(${name}_${stem} EXCLUDE_FROM_ALL ${src})
        target_compile_options(${name}_${stem} PRIVATE ${KORMEL_TEST_COMPILE_OPTIONS})
        target_link_libraries(${name}_${stem} PRIVATE ${ARG_LIBS} GTest::gtest ${main_lib})
        target_compile_definitions(${name}_${stem} PRIVATE ${ARG_DEFINITIONS})
        if(ARG_CLIENT)
            kormel_client_target(${name}_${stem})
        else()
            kormel_server_target(${name}_${stem})
        endif()
    endforeach()
endfunction()

# Compiles every public header of a library on its own, so each one includes what it uses.
function(kormel_header_check library include_dir prefix)
    if(NOT KORMEL_HEADER_CHECKS)
        return()
    endif()
    file(GLOB headers CONFIGURE_DEPENDS ${include_dir}/${prefix}/*.h)
    if(NOT headers)
        return()
    endif()
    set(checks "")
    foreach(h ${headers})
        get_filename_component(stem ${h} NAME_WE)
        set(check ${CMAKE_CURRENT_BINARY_DIR}/header_check/${stem}.cpp)
        file(WRITE ${check}.in "#include \"${prefix}/${stem}.h\"\n")
        configure_file(${check}.in ${check} COPYONLY)
        list(APPEND checks ${check})
    endforeach()
    add_library(${library}_header_check OBJECT ${checks})
    target_link_libraries(${library}_header_check PRIVATE ${library})
    kormel_client_target(${library}_header_check)
endfunction()
