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
endif()
