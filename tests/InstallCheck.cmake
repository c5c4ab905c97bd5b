# Installs the build into a scratch prefix and checks that vorn-mcp lands in its bin/ folder.
# Called as: cmake -DBUILD_DIR=... -DPREFIX=... -P InstallCheck.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
if(NOT EXISTS "${PREFIX}/bin/vorn-mcp")
  message(FATAL_ERROR "vorn-mcp is not in ${PREFIX}/bin")
endif()
execute_process(COMMAND "${PREFIX}/bin/vorn-mcp" --version OUTPUT_VARIABLE version RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT version STREQUAL "dev\n")
  message(FATAL_ERROR "the installed vorn-mcp answered --version with ${result}: '${version}'")
endif()
file(REMOVE_RECURSE "${PREFIX}")
