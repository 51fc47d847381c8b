# pelmo_library(NAME DIR [DEPS ...] [OPTIONS ...] [EXCLUDE subdir ...]): one static library
# per subsystem folder. Sources are the .cpp/.c files of DIR but those of the EXCLUDE
# sub-folders (built as libraries of their own); files named *_avx2.cpp get -mavx2 -mfma so
# the rest of the library runs on any x86-64 processor.
function(pelmo_library name dir)
  cmake_parse_arguments(ARG "" "" "DEPS;OPTIONS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  foreach(sub IN LISTS ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "/${dir}/${sub}/")
  endforeach()
  if(NOT srcs)
    # A folder whose first sources have not been written yet.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  target_compile_options(${name} PRIVATE ${ARG_OPTIONS})
  foreach(src IN LISTS srcs)
    if(src MATCHES "_avx2\\.cpp$")
      set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS "-mavx2;-mfma")
    endif()
  endforeach()
endfunction()

# pelmo_test_headers(NAME [QT]): with PELMO_PCH, NAME precompiles GoogleTest's headers, the
# standard ones most tests use and, with QT, the Qt headers of the window tests.
function(pelmo_test_headers name)
  cmake_parse_arguments(ARG "QT" "" "" ${ARGN})
  if(NOT PELMO_PCH)
    return()
  endif()
  target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <gmock/gmock.h> <algorithm> <atomic>
                            <chrono> <cmath> <cstdint> <cstring> <filesystem> <fstream> <functional>
                            <memory> <mutex> <optional> <stdexcept> <string> <thread> <vector>)
  if(ARG_QT)
    target_precompile_headers(${name} PRIVATE <QApplication> <QWidget> <QImage>)
  endif()
endfunction()

# pelmo_test(NAME DIR LABEL [DEPS ...] [EXCLUDE subdir ...]): one GoogleTest program per test
# folder (without its EXCLUDE sub-folders), each test registered with CTest under LABEL
# ("engine" tests run again in the sanitizer build; "gpu" tests need an OpenGL context).
function(pelmo_test name dir label)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  foreach(sub IN LISTS ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "/${dir}/${sub}/")
  endforeach()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE PELMO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  if(label STREQUAL "ui")
    pelmo_test_headers(${name} QT)
  else()
    pelmo_test_headers(${name})
  endif()
  gtest_discover_tests(${name} PROPERTIES LABELS ${label} DISCOVERY_TIMEOUT 60)
  # pelmo_tests_LABEL builds every test program of a label, for a build that runs only some.
  if(NOT TARGET pelmo_tests_${label})
    add_custom_target(pelmo_tests_${label})
  endif()
  add_dependencies(pelmo_tests_${label} ${name})
endfunction()

# pelmo_gl_test(NAME DIR [SCREEN WxH] [DEPS ...]): a GoogleTest program of the .cpp files directly in DIR
# that needs a real GL surface or window: it runs under a virtual X server, label "gl", beside
# the build's resources. PELMO_SCREENSHOT_DIR=folder makes the screenshot tests write there.
# WINDOW_MANAGER runs it under openbox on that server, for what depends on window decorations.
# MONITORS WxH+X+Y ... divides the screen into those monitors (the first one the primary).
# SHARDS PART=FILTER ... runs the program as one test a part, NAME.PART with that GoogleTest
# filter, and NAME.others with what none of them takes: a long program's failure is then
# named by its part, and its output is that part's alone.
function(pelmo_gl_test name dir)
  cmake_parse_arguments(ARG "WINDOW_MANAGER" "SCREEN" "DEPS;MONITORS;SHARDS" ${ARGN})
  if(NOT ARG_SCREEN)
    set(ARG_SCREEN 1280x1024)
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} pelmo_ui_test_harness pelmo_test_fixtures
                        GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    PELMO_SOURCE_DIR="${PROJECT_SOURCE_DIR}" PELMO_BUILD_RESOURCES_DIR="${CMAKE_BINARY_DIR}/resources")
  pelmo_test_headers(${name} QT)
  set(runner)
  if(ARG_WINDOW_MANAGER)
    set(runner ${PROJECT_SOURCE_DIR}/tests/platform/ui_wm/with_window_manager.sh)
  endif()
  set(server "-screen 0 ${ARG_SCREEN}x24")
  if(ARG_MONITORS)
    # The server keeps the monitors only while it does not reset between its clients.
    set(server "-noreset ${server}")
    set(runner ${PROJECT_SOURCE_DIR}/tests/platform/ui_wm/with_monitors.sh ${ARG_MONITORS} -- ${runner})
  endif()
  if(NOT ARG_SHARDS)
    add_test(NAME ${name} COMMAND xvfb-run -a -s "${server}" ${runner} $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES LABELS gl)
    return()
  endif()
  set(taken)
  foreach(shard ${ARG_SHARDS} others=-)
    string(REGEX MATCH "^[^=]+" part "${shard}")
    string(REGEX REPLACE "^[^=]+=" "" filter "${shard}")
    if(part STREQUAL "others")
      list(JOIN taken ":" filter)
      set(filter "-${filter}")
    else()
      list(APPEND taken ${filter})
    endif()
    add_test(NAME ${name}.${part}
             COMMAND xvfb-run -a -s "${server}" ${runner} $<TARGET_FILE:${name}> --gtest_filter=${filter})
    set_tests_properties(${name}.${part} PROPERTIES LABELS gl)
  endforeach()
endfunction()
