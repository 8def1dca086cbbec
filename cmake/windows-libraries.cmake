# Included right after project(Quillmere) when building with mingw-w64.cmake: the libraries
# that Debian's packages give the Linux build, taken from the prefix that
# scripts/windows/third-party.sh built (CMAKE_PREFIX_PATH).
find_package(glfw3 3.3 REQUIRED CONFIG)
find_library(QUILLMERE_IMGUI_LIBRARY imgui REQUIRED)
find_library(QUILLMERE_STB_LIBRARY stb REQUIRED)
find_path(QUILLMERE_IMGUI_INCLUDE_DIR imgui.h PATH_SUFFIXES imgui REQUIRED)
find_path(QUILLMERE_STB_INCLUDE_DIR stb_image.h PATH_SUFFIXES stb REQUIRED)

# ImGui with its GLFW and OpenGL 3 backends, and stb as Debian's imgui.pc brings it along.
add_library(quillmere_imgui INTERFACE)
target_include_directories(quillmere_imgui SYSTEM INTERFACE
    ${QUILLMERE_IMGUI_INCLUDE_DIR} ${QUILLMERE_IMGUI_INCLUDE_DIR}/backends
    ${QUILLMERE_STB_INCLUDE_DIR})
target_link_libraries(quillmere_imgui INTERFACE
    ${QUILLMERE_IMGUI_LIBRARY} ${QUILLMERE_STB_LIBRARY} glfw opengl32 imm32)
