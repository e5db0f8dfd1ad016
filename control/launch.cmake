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
  # The demo of a page visit (scripts/demo-chain): runs the page host on a
  # sample page and watches the desktop (debug lines, boxes, started
  # programs) with the same non-test helpers as the tests; it needs the
  # companion doubles, which are built with the tests.
  add_executable(page_visit_demo ${CMAKE_CURRENT_LIST_DIR}/demo/page_visit_demo.cpp)
  target_link_libraries(page_visit_demo PRIVATE control_rules framework companion_probe)
  add_dependencies(page_visit_demo pagehost SarvikVT Tsrenew Tswarden Tsshortcut TsSentry TsfetchV)
endif()
