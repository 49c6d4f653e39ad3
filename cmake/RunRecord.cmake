# The run record (pelorin-runs.jsonl beside the condition file) is written with the JSON
# library of Debian's nlohmann-json3-dev, a header-only package. Without it the program still
# builds; it then keeps no record and says so at every run.
#
# PELORIN_WITH_RECORD: unset, the record is built when the library is found; ON and not found
# stops the configure step naming the package; OFF builds without it.
#
# Only the library's own header folder reaches the compiler, copied into the build tree: a
# cross build must never see the host's /usr/include, whose C headers would stand in front of
# the Windows ones.
set(PELORIN_WITH_RECORD "" CACHE STRING
    "Keep the run record (needs nlohmann-json3-dev); empty: when the library is found")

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
    if(pelorin_json_header_dir)
      set(pelorin_record_found ON)
    endif()
  endif()
endif()

if(pelorin_record_found)
  set(pelorin_json_include ${CMAKE_BINARY_DIR}/third_party/include)
  file(COPY ${pelorin_json_header_dir} DESTINATION ${pelorin_json_include})
  add_library(pelorin_json INTERFACE)
  target_include_directories(pelorin_json SYSTEM INTERFACE ${pelorin_json_include})
  target_compile_definitions(pelorin_json INTERFACE PELORIN_WITH_RECORD=1)
  set(PELORIN_RECORD ON)
  message(STATUS "pelorin: run record on (nlohmann-json ${nlohmann_json_VERSION})")
elseif(PELORIN_WITH_RECORD STREQUAL "")
  set(PELORIN_RECORD OFF)
  message(STATUS "pelorin: run record off: nlohmann-json not found (Debian: nlohmann-json3-dev)")
elseif(PELORIN_WITH_RECORD)
  message(FATAL_ERROR
          "pelorin: PELORIN_WITH_RECORD=ON but nlohmann-json was not found "
          "(Debian: nlohmann-json3-dev)")
else()
  set(PELORIN_RECORD OFF)
  message(STATUS "pelorin: run record off (PELORIN_WITH_RECORD=OFF)")
endif()
