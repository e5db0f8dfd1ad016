# Tests of SarvikVT.OCX through the registered server, as its clients meet it.
set(_ocx_tests ${CMAKE_CURRENT_LIST_DIR})

tess_add_test(NAME control_registration_tests SOURCES ${_ocx_tests}/registration_test.cpp
              LIBS test_harness version gtest_main DEPENDS SarvikVT)

tess_add_test(NAME control_com_client_tests
              SOURCES ${_ocx_tests}/com_client_test.cpp ${_ocx_tests}/browser_site.cpp
                      ${_ocx_tests}/host_browser.cpp ${_ocx_tests}/host_param_bag.cpp
              LIBS install_fixture test_harness ole32 oleaut32 uuid gtest_main
              DEPENDS SarvikVT TsSentry TsfetchV Tsrenew)

# Hosted: in the page host program, in its library inside the test, and in
# Wine's ATL container.
tess_add_test(NAME control_hosted_tests SOURCES ${_ocx_tests}/hosted_control_test.cpp
              LIBS page_host install_fixture test_harness ole32 oleaut32 uuid gdi32 gtest_main
              DEPENDS SarvikVT pagehost TsSentry TsfetchV Tsrenew Tswarden Tsshortcut TIMEOUT 600)
