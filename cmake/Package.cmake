# The package for the stand PC (Windows builds): `cpack` in the build folder makes one ZIP,
#   pelorin.exe                       the stand's program (PELORIN_CAMAC_LIBRARY, PELORIN_PORT_LIBRARY)
#   INSTALL.txt                       how to install and start it
#   rehearsal/pelorin-rehearsal.exe   the same program against the simulated stand
#   rehearsal/pelorin_sim.dll         the simulated stand, under its own name only
#   pelorin-report.exe                the report on result files (when the report is built)
#   pelorin-plan.exe                  a chip pair taken through a test plan (when it is built)
#   plan-example.ini                  the standard test of a chip pair, a plan file
#   rehearsal/pelorin-plan-rehearsal.exe  the plan's steps run by the rehearsal program
#   README.md, docs\*.md, docs\images  the user docs, as plain text (CR LF), and their pictures
#   criteria-example.ini              the report's example limits
# The stand's own libraries are not ours to ship; the operator puts them beside pelorin.exe.
if(NOT WIN32)
  return()
endif()

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(pelorin_package_bits 32)
else()
  set(pelorin_package_bits 64)
endif()

install(TARGETS pelorin RUNTIME DESTINATION .)
if(TARGET pelorin-rehearsal)
  install(TARGETS pelorin-rehearsal RUNTIME DESTINATION rehearsal)
  install(FILES $<TARGET_FILE:pelorin_sim> DESTINATION rehearsal)
  set(pelorin_package_rehearsal [=[
Rehearsing without the crate
----------------------------
rehearsal\pelorin-rehearsal.exe is the same program; it loads the simulated stand,
pelorin_sim.dll beside it, in place of the stand's libraries, so scans and batch scripts
can be tried on the stand PC without the crate. In an empty folder:

  C:\pelorin\rehearsal\pelorin-rehearsal.exe -codes 0 15 1 -pulses 200 -files run_slot.txt

writes 1_1.txt, 1_2.txt and Condition.ini. Keep pelorin_sim.dll in the rehearsal folder
under its own name: never beside pelorin.exe, never renamed to a stand library's name.
]=])
else()
  set(pelorin_package_rehearsal "")
endif()

if(TARGET pelorin-report)
  install(TARGETS pelorin-report RUNTIME DESTINATION .)
  set(pelorin_package_report [=[
The report on result files
--------------------------
pelorin-report.exe reads result files and prints per slot and channel the 50 % points and
widths of a count scan, the time walk of a time scan, the peaks of a hit-time histogram and
the out-of-window counts; it never touches the crate. In the folder of a run:

  C:\pelorin\pelorin-report.exe -help
  C:\pelorin\pelorin-report.exe -plot plots 1_1.txt 1_2.txt

With -plot it writes a gnuplot script and its data per file into the folder plots, and
draws the pictures (PNG) when gnuplot.exe is on the PATH. Without gnuplot it says so and
names the commands that draw them later, on this PC or on another one with gnuplot:

  gnuplot plots\1_1.gp
]=])
else()
  set(pelorin_package_report "")
endif()

# The user docs and the example files, as text with CR LF line ends (as INSTALL.txt, for any
# Windows editor); the configure step runs again when one of them changes.
function(pelorin_package_text source destination)
  file(READ ${source} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  get_filename_component(name ${source} NAME)
  set(copy ${CMAKE_BINARY_DIR}/package-texts/${destination}/${name})
  file(WRITE ${copy} "${text}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  install(FILES ${copy} DESTINATION ${destination})
endfunction()
pelorin_package_text(${CMAKE_SOURCE_DIR}/README.md .)
file(GLOB pelorin_doc_pages CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.md)
foreach(page IN LISTS pelorin_doc_pages)
  pelorin_package_text(${page} docs)
endforeach()
file(GLOB pelorin_doc_images CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/images/*.png)
install(FILES ${pelorin_doc_images} DESTINATION docs/images)
pelorin_package_text(${CMAKE_SOURCE_DIR}/report/criteria-example.ini .)
if(TARGET pelorin-plan)
  install(TARGETS pelorin-plan RUNTIME DESTINATION .)
  pelorin_package_text(${CMAKE_SOURCE_DIR}/plan/plan-example.ini .)
  set(pelorin_package_plan [=[
A chip pair tested in one command
---------------------------------
pelorin-plan.exe takes a chip pair through a test plan: it saves the two chip numbers into
the condition file, says each step with its time on the stand, runs each step as a run of
pelorin.exe beside it (its own run number, files and record line), and ends with one
verdict line per chip and the chip pair's page. plan-example.ini is the standard test
(count, time, delay, histogram and both threshold scans). In the folder of the results:

  C:\pelorin\pelorin-plan.exe C:\pelorin\plan-example.ini -chips 101 102

-dry says the plan and its time and touches nothing; Ctrl-C stops the running step as it
stops a run, and -resume later runs the steps that are not done.
]=])
  if(TARGET pelorin-plan-rehearsal)
    install(TARGETS pelorin-plan-rehearsal RUNTIME DESTINATION rehearsal)
    string(APPEND pelorin_package_plan [=[
rehearsal\pelorin-plan-rehearsal.exe runs the same plan with the rehearsal program, on the
simulated stand, so that a plan can be tried without the crate:

  C:\pelorin\rehearsal\pelorin-plan-rehearsal.exe C:\pelorin\plan-example.ini -chips 101 102
]=])
  endif()
else()
  set(pelorin_package_plan "")
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/INSTALL.txt.in ${CMAKE_BINARY_DIR}/INSTALL.txt @ONLY
               NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_BINARY_DIR}/INSTALL.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME pelorin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME "pelorin-${PROJECT_VERSION}-win${pelorin_package_bits}")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
# The executables go without their debugging symbols (the build keeps them).
set(CPACK_STRIP_FILES ON)
include(CPack)
