# pelorin-report, the step after the measurement, fits its S-curves with Eigen's
# Levenberg-Marquardt module (Debian's libeigen3-dev, header-only). Without Eigen the rest of
# the project builds and the report is left out.
#
# PELORIN_BUILD_REPORT: unset, the report is built when Eigen is found; ON and not found
# stops the configure step naming the package; OFF builds without it.
#
# Only Eigen's own folder (/usr/include/eigen3 on Debian) reaches the compiler, never the
# host's /usr/include: a cross build takes the same headers, with the Windows C headers.
set(PELORIN_BUILD_REPORT "" CACHE STRING
    "Build pelorin-report (needs libeigen3-dev); empty: when Eigen is found")

set(pelorin_report_found OFF)
set(pelorin_eigen_include "")
if(PELORIN_BUILD_REPORT STREQUAL "" OR PELORIN_BUILD_REPORT)
  if(CMAKE_CROSSCOMPILING)
    # The package's CMake files and headers are the host's: outside the cross build's root.
    find_package(Eigen3 3.3 NO_MODULE QUIET NO_CMAKE_FIND_ROOT_PATH)
  else()
    find_package(Eigen3 3.3 NO_MODULE QUIET)
  endif()
  if(TARGET Eigen3::Eigen)
    get_target_property(pelorin_eigen_dirs Eigen3::Eigen INTERFACE_INCLUDE_DIRECTORIES)
    foreach(dir IN LISTS pelorin_eigen_dirs)
      if(NOT pelorin_eigen_include AND EXISTS ${dir}/unsupported/Eigen/NonLinearOptimization
         AND NOT dir STREQUAL "/usr/include")
        set(pelorin_eigen_include ${dir})
      endif()
    endforeach()
    if(pelorin_eigen_include)
      set(pelorin_report_found ON)
    endif()
  endif()
endif()

if(pelorin_report_found)
  set(PELORIN_REPORT ON)
  message(STATUS "pelorin: pelorin-report on (Eigen ${Eigen3_VERSION} in ${pelorin_eigen_include})")
elseif(PELORIN_BUILD_REPORT STREQUAL "")
  set(PELORIN_REPORT OFF)
  message(STATUS "pelorin: pelorin-report off: Eigen3 not found (Debian: libeigen3-dev)")
elseif(PELORIN_BUILD_REPORT)
  message(FATAL_ERROR
          "pelorin: PELORIN_BUILD_REPORT=ON but Eigen3 was not found (Debian: libeigen3-dev)")
else()
  set(PELORIN_REPORT OFF)
  message(STATUS "pelorin: pelorin-report off (PELORIN_BUILD_REPORT=OFF)")
endif()
