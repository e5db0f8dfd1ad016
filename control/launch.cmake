# The install-and-launch sequence and the browser prerequisite check, which
# the control's panel runs; built on the settings stores (settings.cmake) and
# what the control shares with the updater (suite/).
add_library(control_launch STATIC
  ${CMAKE_CURRENT_LIST_DIR}/browser_check.cpp
  ${CMAKE_CURRENT_LIST_DIR}/install_sequence.cpp
)
target_include_directories(control_launch PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(control_launch PUBLIC control_settings suite framework user32 shell32)

if(TESS_BUILD_TESTS)
  include(${CMAKE_CURRENT_LIST_DIR}/tests/launch_tests.cmake)
  # The demo of the chain (scripts/demo-chain): plays the browser and the
  # panel for one sample page. It watches the desktop (debug lines, boxes,
  # started programs) with the same non-test helpers as the tests, and needs
  # the companion doubles, which are built with the tests.
  add_library(page_params STATIC ${CMAKE_CURRENT_LIST_DIR}/demo/page_params.cpp)
  target_include_directories(page_params PUBLIC ${CMAKE_CURRENT_LIST_DIR}/demo)
  add_executable(launch_demo ${CMAKE_CURRENT_LIST_DIR}/demo/launch_demo.cpp)
  target_link_libraries(launch_demo PRIVATE control_launch page_params companion_probe)
  add_dependencies(launch_demo Tsrenew Tswarden Tsshortcut TsSentry TsfetchV)
endif()
