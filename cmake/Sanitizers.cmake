# LUDO_SANITIZE: AddressSanitizer (with LeakSanitizer) and UndefinedBehaviorSanitizer on
# everything this project compiles, including float-to-integer casts that overflow.
# Undefined behaviour is not recoverable here: the first report aborts the program, so a
# test that triggers one fails. Used by `scripts/test --sanitize` (build dir build-sanitize),
# which also passes the leak suppressions (scripts/sanitizers/lsan.supp).
option(LUDO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(LUDO_SANITIZE)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    message(WARNING "LUDO_SANITIZE is set up for GCC; ${CMAKE_CXX_COMPILER_ID} may differ")
  endif()
  set(LUDO_SANITIZE_FLAGS -fsanitize=address,undefined,float-cast-overflow)
  add_compile_options(${LUDO_SANITIZE_FLAGS}
                      -fno-sanitize-recover=undefined,float-cast-overflow
                      -fno-omit-frame-pointer)
  add_link_options(${LUDO_SANITIZE_FLAGS})
  # Every executable keeps the libraries it loads until it ends (see KeepLoaded.c), so
  # that leak reports name them.
  add_library(ludo_keep_loaded OBJECT ${PROJECT_SOURCE_DIR}/scripts/sanitizers/KeepLoaded.c)
  set(is_executable "$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>")
  link_libraries("$<${is_executable}:ludo_keep_loaded>")
  add_link_options("$<${is_executable}:LINKER:--export-dynamic-symbol=dlclose>")
  unset(is_executable)
endif()
