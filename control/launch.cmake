# The install-and-launch sequence and the browser prerequisite check, which
# the control's panel runs; built on the settings record (settings.cmake) and
# the launch unit the control shares with the updater (updater/).
if(TARGET control_settings)
  add_library(control_launch STATIC
    ${CMAKE_CURRENT_LIST_DIR}/browser_version.cpp
    ${CMAKE_CURRENT_LIST_DIR}/browser_check.cpp
    ${CMAKE_CURRENT_LIST_DIR}/launch_path.cpp
    ${CMAKE_CURRENT_LIST_DIR}/install_sequence.cpp
  )
  target_include_directories(control_launch PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(control_launch PUBLIC control_settings suite framework user32 shell32)

  if(TESS_BUILD_TESTS)
    include(${CMAKE_CURRENT_LIST_DIR}/tests/launch_tests.cmake)
    # The demo of the chain (scripts/demo-chain): plays the browser and the
    # panel for one sample page. It borrows the tests' debug capture, box
    # closer and companion log.
    add_library(page_params STATIC ${CMAKE_CURRENT_LIST_DIR}/demo/page_params.cpp)
    target_include_directories(page_params PUBLIC ${CMAKE_CURRENT_LIST_DIR}/demo)
    add_executable(launch_demo ${CMAKE_CURRENT_LIST_DIR}/demo/launch_demo.cpp)
    target_link_libraries(launch_demo PRIVATE control_launch page_params companion_probe test_harness)
    add_dependencies(launch_demo Tsrenew Tswarden Tsshortcut TsfetchV)
  endif()
endif()
