# The libraries that Debian's packages give the Linux development build, taken instead from
# the prefix that scripts/third-party.sh built (CMAKE_PREFIX_PATH) and linked statically.
# Included right after project(Quillmere) by the Windows toolchain (mingw-w64.cmake) and by
# the portable Linux build (QUILLMERE_PORTABLE).
find_package(glfw3 3.3 REQUIRED CONFIG)
find_library(QUILLMERE_IMGUI_LIBRARY imgui REQUIRED)
find_library(QUILLMERE_STB_LIBRARY stb REQUIRED)
find_path(QUILLMERE_IMGUI_INCLUDE_DIR imgui.h PATH_SUFFIXES imgui REQUIRED)
find_path(QUILLMERE_STB_INCLUDE_DIR stb_image.h PATH_SUFFIXES stb REQUIRED)
# The prefix is searched first; a system copy found instead would be a shared library.
foreach(found QUILLMERE_IMGUI_LIBRARY QUILLMERE_STB_LIBRARY)
    if(NOT ${found} MATCHES "\\.a$")
        message(FATAL_ERROR "${found} is not a static library: ${${found}}")
    endif()
endforeach()

# ImGui with its GLFW, OpenGL 3 and OpenGL 2 backends, and stb as Debian's imgui.pc brings it
# along.
if(WIN32)
    set(opengl_libraries opengl32 imm32)
else()
    # libGL.so.1: the one name every Linux with OpenGL has, with or without GLVND.
    set(OpenGL_GL_PREFERENCE LEGACY)
    find_package(OpenGL REQUIRED)
    set(opengl_libraries OpenGL::GL)
endif()
add_library(quillmere_imgui INTERFACE)
target_include_directories(quillmere_imgui SYSTEM INTERFACE
    ${QUILLMERE_IMGUI_INCLUDE_DIR} ${QUILLMERE_IMGUI_INCLUDE_DIR}/backends
    ${QUILLMERE_STB_INCLUDE_DIR})
target_link_libraries(quillmere_imgui INTERFACE
    ${QUILLMERE_IMGUI_LIBRARY} ${QUILLMERE_STB_LIBRARY} glfw ${opengl_libraries})
