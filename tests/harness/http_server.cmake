# The test HTTP server's portable core (no GoogleTest), shared by the Windows
# test harness and tools/httpserver (Windows and native Linux).
include_guard(GLOBAL)
set(_tess_http_dir ${CMAKE_CURRENT_LIST_DIR})
if(WIN32)
  set(_tess_socket_source ${_tess_http_dir}/socket_core_win.cpp)
else()
  set(_tess_socket_source ${_tess_http_dir}/socket_core_posix.cpp)
endif()
add_library(http_server_core STATIC
  ${_tess_http_dir}/http_message.cpp
  ${_tess_http_dir}/http_server.cpp
  ${_tess_http_dir}/socket_core.cpp
  ${_tess_socket_source}
)
target_include_directories(http_server_core PUBLIC ${_tess_http_dir})
if(WIN32)
  target_link_libraries(http_server_core PUBLIC ws2_32)
else()
  find_package(Threads REQUIRED)
  target_link_libraries(http_server_core PUBLIC Threads::Threads)
endif()
