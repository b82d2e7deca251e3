# Installing DOVRA for other programs: the libraries, the public header and
# the headers it includes, the CMake package (find_package(DOVRA) gives
# DOVRA::dovra, made in program_target.cmake) and a pkg-config file
# (dovra.pc); the cone builder and, on Linux, the grading helper.
include(CMakePackageConfigHelpers)

install(TARGETS ${dovra_installed_targets} EXPORT DOVRATargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${DOVRA_INCLUDE_SUBDIR})
install(FILES dovra/dovra.h DESTINATION ${DOVRA_INCLUDE_SUBDIR}/dovra)
install(FILES platform/win32.h DESTINATION ${DOVRA_INCLUDE_SUBDIR}/platform)
if(NOT WIN32)
    install(FILES platform/core/win32_kernel.h platform/core/win32_types.h
                  platform/core/win32_user.h
            DESTINATION ${DOVRA_INCLUDE_SUBDIR}/platform/core)
    install(FILES platform/gdi/win32_gdi.h DESTINATION ${DOVRA_INCLUDE_SUBDIR}/platform/gdi)
    install(FILES platform/backend/program_backends.h
            DESTINATION ${DOVRA_INCLUDE_SUBDIR}/platform/backend)
endif()

set(DOVRA_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/DOVRA)
install(EXPORT DOVRATargets NAMESPACE DOVRA:: DESTINATION ${DOVRA_CMAKE_DIR})
if(WIN32)
    set(DOVRA_PORTABLE_LAYER OFF)
else()
    set(DOVRA_PORTABLE_LAYER ON)
endif()
configure_package_config_file(cmake/DOVRAConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/DOVRAConfig.cmake INSTALL_DESTINATION ${DOVRA_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/DOVRAConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/DOVRAConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/DOVRAConfigVersion.cmake
        DESTINATION ${DOVRA_CMAKE_DIR})

# pkg-config: static libraries, so every dependency is in Libs.
if(WIN32)
    set(DOVRA_PC_REQUIRES "")
    # -static: no compiler run-time DLLs beside the program.
    set(DOVRA_PC_LIBS "-ldovra -luser32 -lgdi32 -lkernel32 -static")
else()
    set(DOVRA_PC_REQUIRES "freetype2 fontconfig libpng x11")
    set(DOVRA_PC_LIBS "-ldovra -ldovra_platform_desktop -ldovra_platform_fltk -ldovra_platform -lfltk")
endif()
# The prefix is found from the file's own place, so the package can move.
file(RELATIVE_PATH DOVRA_PC_PREFIX "/p/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/p")
string(REGEX REPLACE "/$" "" DOVRA_PC_PREFIX "${DOVRA_PC_PREFIX}")
configure_file(cmake/dovra.pc.in ${CMAKE_CURRENT_BINARY_DIR}/dovra.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/dovra.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The demo program and, on Linux, the grading helper.
if(TARGET cone_builder)
    install(TARGETS cone_builder RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(NOT WIN32)
    install(PROGRAMS tools/grade.sh DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME dovra-grade)
    set(dovra_grading_files
        tools/grading/main.py tools/grading/class_grade.py tools/grading/feedback.py
        tools/grading/gradescope.py tools/grading/png.py tools/grading/report.py
        tools/grading/sandbox.py tools/grading/launch.c tools/grading/diagnose.py
        tools/grading/verdict.py tools/grading/assignment.py tools/grading/builds.py)
    install(FILES ${dovra_grading_files} DESTINATION ${CMAKE_INSTALL_DATADIR}/dovra/grading)
    # The verdict on a run, which the grader loads.
    install(TARGETS dovra_verdict LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/dovra)
    # The checks' handlers and their report (with the words of a memory
    # fault it uses), which the grader builds into a crashed or wrong
    # submission to name where it went wrong, and the report into every
    # submission it grades, to say where a run stopped at its time limit
    # was busy.
    install(FILES platform/faults/fault_checks.cpp platform/faults/fault_report_native.cpp
                  platform/faults/memory_words.cpp platform/faults/memory_words.h
            DESTINATION ${CMAKE_INSTALL_DATADIR}/dovra/grading)
    # The package's own source, which an autograder for Gradescope carries
    # to build the package in Gradescope's container (dovra-grade gradescope).
    set(dovra_source ${CMAKE_INSTALL_DATADIR}/dovra/source)
    install(FILES CMakeLists.txt DESTINATION ${dovra_source})
    install(DIRECTORY cmake dovra platform grading app examples DESTINATION ${dovra_source})
    install(PROGRAMS tools/grade.sh DESTINATION ${dovra_source}/tools)
    install(FILES ${dovra_grading_files} DESTINATION ${dovra_source}/tools/grading)
endif()
