# The include graph of src/ only looks down: a file may include headers of its own folder and
# of folders on a lower floor, never of a folder on its own floor or above. So no folder
# includes a higher one, and no two folders include each other.
#
#   cmake -DSOURCE_DIR=src -P scripts/check_layers.cmake
#
# Every folder of src/ must have a floor here: a new folder is placed on purpose.
set(floor_io 0)          # text in and out: printf-exact writing, scanf-like reading, status
set(floor_state 0)       # the model, the network, the stepping data, and their constants
set(floor_parallel 1)    # the worker pool and text formatted in blocks
set(floor_cli 1)         # the command line, help, progress line, interrupts, the helpers' options
set(floor_run 2)         # the run's context (settings, pool, diagnostics) and its files
set(floor_input 3)       # parameter files, case records as networks, time base, TOML reader
set(floor_simulation 3)  # time stepping, history files, the sample feed
set(floor_model 4)       # the builder of the physical model, matrices, natural frequencies
set(floor_driver 6)      # lfsim driver and drivers: the Thiele-Small set, the driver database, its listing
set(floor_design 5)      # design files as networks, their writer
set(floor_spectrum 5)    # band spectrum, single-bin analysis, step warnings
set(floor_transient 5)   # the voltage model, its step and the signals that drive it
set(floor_app 6)         # the run driver: case pipeline, band case, sequence, a solver's case
set(floor_steady 7)      # the commands beside the run: steady state, designer's response,
set(floor_response 7)    # case records converted to design files
set(floor_convert 7)
set(floor_simulate 7)     # lfsim simulate: a design stepped in time under a voltage
set(floor_distortion 8)  # lfsim distortion, compression and maxspl: settled sines and their harmonics
set(floor_duct 8)        # lfsim duct
set(floor_plot 8)        # the charts of what the run and the commands wrote
set(floor_optimise 8)    # lfsim optimise
set(floor_alignment 0)   # boxes sized by an alignment: closed-box Q, the fourth-order vented families
set(floor_new 9)         # lfsim new: a whole design sized by an alignment
set(floor_sweep 9)       # lfsim sweep: a design's values over lists, ranges and samples, in shares and merged
set(floor_box 9)         # lfsim box: the panels of a box that holds each chamber
set(floor_page 6)        # lfsim page: the design page with designs in it, the page the build embeds
set(floor_web 9)         # the design page's calls into lfsim: a design's values, edits, response, drivers, charts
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

# With -DREADME=<README.md>: the floors above, and the floors of the README's "Code layout",
# must be the floors the include graph has, not only floors it keeps below: a folder's floor is
# 0 when it includes no other folder, else one above the highest folder it includes. So a new
# include that lifts a folder, or one removed that lowers it, is seen and written down.
if(NOT README)
  return()
endif()
set(folders "")
foreach(source IN LISTS sources)
  get_filename_component(folder "${source}" DIRECTORY)
  if(folder STREQUAL "")
    set(folder top)
  endif()
  list(APPEND folders ${folder})
  file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/[^\"]+\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"/]+)/.*" "\\1" target "${line}")
    if(NOT target STREQUAL folder)
      list(APPEND uses_${folder} ${target})
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES folders)
list(SORT folders)
# Longest chain down from each folder; the graph has no cycle (checked above), so as many
# passes as there are folders settle every floor.
foreach(folder IN LISTS folders)
  set(measured_${folder} 0)
  if(DEFINED uses_${folder})
    list(REMOVE_DUPLICATES uses_${folder})
    list(SORT uses_${folder})
  endif()
endforeach()
list(LENGTH folders passes)
foreach(pass RANGE ${passes})
  foreach(folder IN LISTS folders)
    foreach(target IN LISTS uses_${folder})
      math(EXPR above "${measured_${target}} + 1")
      if(above GREATER measured_${folder})
        set(measured_${folder} ${above})
      endif()
    endforeach()
  endforeach()
endforeach()
file(STRINGS "${README}" layout REGEX "^src/[a-z_]+(/|\\.cpp) +[0-9]+ ")
set(faults "")
set(graph "")
foreach(folder IN LISTS folders)
  string(APPEND graph "\n  ${folder} (floor ${measured_${folder}}): ${uses_${folder}}")
  if(NOT floor_${folder} EQUAL measured_${folder})
    string(APPEND faults "\n  scripts/check_layers.cmake gives ${folder} floor ${floor_${folder}}; its includes put it on ${measured_${folder}}")
  endif()
  if(folder STREQUAL "top")
    set(pattern "^src/main\\.cpp +([0-9]+) ")
  else()
    set(pattern "^src/${folder}/ +([0-9]+) ")
  endif()
  set(listed "")
  set(listed_uses "")
  set(rows 0)
  foreach(row IN LISTS layout)
    if(row MATCHES "${pattern}")
      math(EXPR rows "${rows} + 1")
      set(listed ${CMAKE_MATCH_1})
      # The folders it includes close the line in parentheses: "(io, run, state)".
      if(row MATCHES "\\(([a-z_, ]+)\\)$")
        string(REPLACE ", " ";" listed_uses "${CMAKE_MATCH_1}")
      endif()
    endif()
  endforeach()
  if(rows GREATER 1)
    string(APPEND faults "\n  README.md's Code layout has ${rows} lines for ${folder}; keep one")
  elseif(listed STREQUAL "")
    string(APPEND faults "\n  README.md's Code layout has no line for ${folder}")
  elseif(NOT listed EQUAL measured_${folder})
    string(APPEND faults "\n  README.md's Code layout gives ${folder} floor ${listed}; its includes put it on ${measured_${folder}}")
  elseif(NOT "${listed_uses}" STREQUAL "${uses_${folder}}")
    string(REPLACE ";" ", " says "${listed_uses}")
    string(REPLACE ";" ", " has "${uses_${folder}}")
    string(APPEND faults "\n  README.md's Code layout says ${folder} includes (${says}); it includes (${has})")
  endif()
endforeach()
message(STATUS "the include graph, each folder with the folders it includes:${graph}")
if(faults)
  message(FATAL_ERROR "the floors written down are not the include graph's:${faults}")
endif()
message(STATUS "the floors of scripts/check_layers.cmake and of README.md are the include graph's")
