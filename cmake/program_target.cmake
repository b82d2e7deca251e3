# DOVRA::dovra, the one target a program links: the package, the platform
# and, on Linux, the layer's entry point and its FLTK windows, so that a
# program is built as the cone builder is. The same name whether DOVRA is
# installed (find_package) or part of the build (add_subdirectory,
# FetchContent).
# dovra_installed_targets: the targets it is made of, which install.cmake
# installs.
add_library(dovra_for_programs INTERFACE)
if(WIN32)
    target_link_libraries(dovra_for_programs INTERFACE dovra)
    set(dovra_installed_targets dovra dovra_platform dovra_for_programs)
else()
    target_link_libraries(dovra_for_programs INTERFACE dovra dovra_platform_desktop)
    set(dovra_installed_targets dovra dovra_platform dovra_platform_fltk dovra_platform_desktop
        dovra_for_programs)
endif()
add_library(DOVRA::dovra ALIAS dovra_for_programs)
if(MINGW)
    # One self-contained .exe: no compiler run-time DLLs beside it, as the
    # cone builder is.
    target_link_options(dovra_for_programs INTERFACE -static -static-libgcc -static-libstdc++)
endif()

set_target_properties(dovra_for_programs PROPERTIES EXPORT_NAME dovra)
set_target_properties(dovra PROPERTIES EXPORT_NAME library)
set_target_properties(dovra_platform PROPERTIES EXPORT_NAME platform)
if(NOT WIN32)
    set_target_properties(dovra_platform_fltk PROPERTIES EXPORT_NAME platform_fltk)
    set_target_properties(dovra_platform_desktop PROPERTIES EXPORT_NAME platform_desktop)
endif()

