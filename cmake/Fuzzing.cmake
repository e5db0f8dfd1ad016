# libFuzzer targets (native, clang). The code under test is built once more
# with TESS_FUZZ_COVERAGE_FLAGS; the fuzzer itself links libFuzzer's main.
include_guard(GLOBAL)
set(TESS_FUZZ_COVERAGE_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)

# tess_add_fuzzer(NAME target SOURCES ... LIBS ...)
function(tess_add_fuzzer)
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
endfunction()
