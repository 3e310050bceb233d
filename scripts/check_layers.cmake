# The include graph of src/ only looks down: a file may include headers of its own folder and
# of folders on a lower floor, never of a folder on its own floor or above. So no folder
# includes a higher one, and no two folders include each other.
#
#   cmake -DSOURCE_DIR=src -P scripts/check_layers.cmake
#
# Every folder of src/ must have a floor here: a new folder is placed on purpose.
set(floor_io 0)          # text in and out: printf-exact writing, scanf-like reading, status
set(floor_state 0)       # the model and the stepping data, and their constants
set(floor_parallel 1)    # the worker pool and text formatted in blocks
set(floor_run 2)         # the run's record: settings, files, console, diagnostics
set(floor_input 3)       # parameter files, case records, time base, drive file
set(floor_model 4)       # mass vectors, matrices, natural frequencies, checks, harmonic response
set(floor_design 5)      # design files and the lumped model of their networks
set(floor_simulation 5)  # time stepping, history files, the sample feed
set(floor_spectrum 6)    # band spectrum, single-bin analysis, step warnings
set(floor_app 7)         # the run driver: case pipeline, band case, sequence; command line, help
set(floor_steady 8)      # the commands beside the run: steady state, designer's response,
set(floor_response 8)    # case records converted to design files
set(floor_convert 8)
set(floor_plot 9)        # the charts of what the run and the commands wrote
set(floor_helpers 9)     # the design helpers: driver, duct, optimise
set(floor_top 10)        # src/main.cpp: the program, which dispatches to every command

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_layers: give -DSOURCE_DIR=<the src folder>")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.hpp" "${SOURCE_DIR}/*.cpp")
if(NOT sources)
  message(FATAL_ERROR "check_layers: no sources in ${SOURCE_DIR}")
endif()
set(faults "")
foreach(source IN LISTS sources)
  get_filename_component(folder "${source}" DIRECTORY)
  if(folder STREQUAL "")
    set(folder top)
  endif()
  if(NOT DEFINED floor_${folder})
    string(APPEND faults "\n  ${source}: the folder ${folder} has no floor in scripts/check_layers.cmake")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/[^\"]+\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"/]+)/.*" "\\1" target "${line}")
    if(target STREQUAL folder)
      continue()
    endif()
    if(NOT DEFINED floor_${target})
      string(APPEND faults "\n  ${source}: includes ${target}/, a folder with no floor")
    elseif(NOT floor_${target} LESS floor_${folder})
      string(APPEND faults "\n  ${source} (floor ${floor_${folder}}) includes ${target}/ (floor ${floor_${target}})")
    endif()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "includes that do not look down:${faults}")
endif()
message(STATUS "every include of ${SOURCE_DIR} looks down")
