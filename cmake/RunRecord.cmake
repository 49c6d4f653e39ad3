# The run record (pelorin-runs.jsonl beside the condition file) is written with the JSON
# library of Debian's nlohmann-json3-dev, a header-only package, and holds a checksum of each
# result file's bytes, zlib's crc32 (Debian's zlib1g-dev; for the Windows builds
# libz-mingw-w64-dev, linked into the executables so that they need no zlib DLL). The report
# compares it, so a record never goes without it: without either library the program still
# builds, keeps no record (and so no checksum) and says so at every run where a record is.
#
# PELORIN_WITH_RECORD: unset, the record is built when both libraries are found; ON and one
# not found stops the configure step naming its package; OFF builds without them.
#
# Only the library's own header folder reaches the compiler, copied into the build tree: a
# cross build must never see the host's /usr/include, whose C headers would stand in front of
# the Windows ones.
set(PELORIN_WITH_RECORD "" CACHE STRING
    "Keep the run record (needs nlohmann-json3-dev and zlib1g-dev); empty: when both are found")

set(pelorin_record_found OFF)
if(PELORIN_WITH_RECORD STREQUAL "" OR PELORIN_WITH_RECORD)
  if(CMAKE_CROSSCOMPILING)
    # The package's CMake files and header are the host's: outside the cross build's root.
    find_package(nlohmann_json 3 QUIET NO_CMAKE_FIND_ROOT_PATH)
  else()
    find_package(nlohmann_json 3 QUIET)
  endif()
  if(nlohmann_json_FOUND)
    get_target_property(pelorin_json_dirs nlohmann_json::nlohmann_json
                        INTERFACE_INCLUDE_DIRECTORIES)
    foreach(dir IN LISTS pelorin_json_dirs)
      if(NOT pelorin_json_header_dir AND EXISTS ${dir}/nlohmann/json.hpp)
        set(pelorin_json_header_dir ${dir}/nlohmann)
      endif()
    endforeach()
  endif()
  # The Windows executables run alone on the stand PC: zlib's static library, not its DLL.
  if(WIN32)
    set(ZLIB_USE_STATIC_LIBS ON)
  endif()
  find_package(ZLIB QUIET)
  if(pelorin_json_header_dir AND ZLIB_FOUND)
    set(pelorin_record_found ON)
  endif()
endif()

# What is missing, for the configure step's line.
set(pelorin_record_missing "")
if(NOT pelorin_json_header_dir)
  list(APPEND pelorin_record_missing "nlohmann-json not found (Debian: nlohmann-json3-dev)")
endif()
if(NOT ZLIB_FOUND)
  if(CMAKE_CROSSCOMPILING AND WIN32)
    list(APPEND pelorin_record_missing "zlib not found (Debian: libz-mingw-w64-dev)")
  else()
    list(APPEND pelorin_record_missing "zlib not found (Debian: zlib1g-dev)")
  endif()
endif()
list(JOIN pelorin_record_missing ", " pelorin_record_missing)

if(pelorin_record_found)
  set(pelorin_json_include ${CMAKE_BINARY_DIR}/third_party/include)
  file(COPY ${pelorin_json_header_dir} DESTINATION ${pelorin_json_include})
  add_library(pelorin_json INTERFACE)
  target_include_directories(pelorin_json SYSTEM INTERFACE ${pelorin_json_include})
  target_compile_definitions(pelorin_json INTERFACE PELORIN_WITH_RECORD=1)
  target_link_libraries(pelorin_json INTERFACE ZLIB::ZLIB)
  set(PELORIN_RECORD ON)
  message(STATUS "pelorin: run record on (nlohmann-json ${nlohmann_json_VERSION}, "
                 "zlib ${ZLIB_VERSION_STRING} for the result files' checksums)")
elseif(PELORIN_WITH_RECORD STREQUAL "")
  set(PELORIN_RECORD OFF)
  message(STATUS "pelorin: run record off: ${pelorin_record_missing}")
elseif(PELORIN_WITH_RECORD)
  message(FATAL_ERROR "pelorin: PELORIN_WITH_RECORD=ON but ${pelorin_record_missing}")
else()
  set(PELORIN_RECORD OFF)
  message(STATUS "pelorin: run record off (PELORIN_WITH_RECORD=OFF)")
endif()
