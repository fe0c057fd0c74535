add_executable(bench_quillmark bench_quillmark.cpp)
target_link_libraries(bench_quillmark PRIVATE quillmark inkroll kenohost_lib testsupport core benchmark::benchmark)
