# Every dependency is a Debian package installed by scripts/setup.sh.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(SDL2 2.26 REQUIRED CONFIG)
find_package(SDL2_mixer 2.6 REQUIRED CONFIG)
find_package(OpenSSL 3 REQUIRED)
find_package(PNG REQUIRED)
# FluidSynth's CMake config names a program Debian does not install: use pkg-config.
pkg_check_modules(FLUIDSYNTH REQUIRED IMPORTED_TARGET fluidsynth>=2.3)
# CD tracks are Ogg Vorbis files.
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(GTKMM REQUIRED IMPORTED_TARGET gtkmm-3.0)

if(ORBEK_IMGUI)
  pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui=1.86)
  # Dear ImGui's back ends ship as sources.
  set(IMGUI_BACKENDS_DIR /usr/share/doc/libimgui-dev/examples/backends)
  add_library(imgui_backends STATIC
    ${IMGUI_BACKENDS_DIR}/imgui_impl_sdl.cpp
    ${IMGUI_BACKENDS_DIR}/imgui_impl_sdlrenderer.cpp
    ${IMGUI_BACKENDS_DIR}/imgui_impl_opengl3.cpp)
  target_include_directories(imgui_backends SYSTEM PUBLIC /usr/include/imgui/backends)
  target_link_libraries(imgui_backends PUBLIC PkgConfig::IMGUI SDL2::SDL2 ${CMAKE_DL_LIBS})
endif()

if(ORBEK_TESTS)
  find_package(GTest REQUIRED)
endif()
if(ORBEK_BENCH)
  find_package(benchmark REQUIRED)
endif()
