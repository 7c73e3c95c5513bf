# ludo_library(name SOURCES ... DEPS ...): one static library per layer.
# Sources are listed explicitly; include paths start at src/ ("platform/scene/...").
function(ludo_library name)
  cmake_parse_arguments(L "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${L_DEPS} PRIVATE ludo_warnings ${L_PRIVATE_DEPS})
endfunction()

# ludo_test(name SOURCES ... DEPS ...): one GoogleTest program, one CTest entry.
# PARTS name=filter ...: the binary runs as one ctest entry per part (its tests
# matching the gtest filter), so long parts run side by side and each has its own
# time limit.
function(ludo_test name)
  cmake_parse_arguments(T "" "" "SOURCES;DEPS;LABELS;PARTS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${T_DEPS} ludo_warnings GTest::gtest GTest::gtest_main)
  if(T_PARTS)
    foreach(part ${T_PARTS})
      string(REPLACE "=" ";" pair "${part}")
      list(GET pair 0 suffix)
      list(GET pair 1 filter)
      add_test(NAME ${name}_${suffix} COMMAND ${name} --gtest_filter=${filter})
      set_tests_properties(${name}_${suffix} PROPERTIES TIMEOUT 900)
    endforeach()
    return()
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 900)
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# Adds each listed folder that has a CMakeLists.txt (folders are filled in by
# separate pieces of work; an absent one is simply skipped).
function(ludo_subdirectories)
  foreach(dir ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
