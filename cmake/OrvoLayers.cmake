# The layer rule: every library of the project stands on a numbered layer and
# links only libraries of lower layers, so that the link graph runs one way
# and has no cycle.
#
#   orvo_layer(<target> <n>)      right after the library's add_library
#   orvo_check_layers([EXCEPTIONS "<from> -> <to>" ...])
#                                 once, after every library exists (the end
#                                 of the top CMakeLists.txt)
#
# The check fails the configure on
# - a library of the project without a layer (imported libraries such as Qt's
#   are outside the rule);
# - a link (PUBLIC, PRIVATE or INTERFACE) to a library of an equal or higher
#   layer;
# - a cycle of links, each named with the whole loop;
# - an exception that no longer names a link running back up (the link went
#   or now runs down): the list only shrinks.
# A link on the exception list is left out of the first two checks. An
# exception between libraries this configuration does not build (no GUI, the
# ThreadSanitizer build) is not judged.
#
# The layers of the program, bottom up (gaps leave room for new libraries):
#     0  data and stand-ins that link nothing of ours (orvo_resources, the
#        stand-in driver and meter libraries, orvo_source_tree)
#    10  platform (platform/core)
#    20  imaging
#    30  halftone
#    40  color
#    50  fileio
#    60  jobs, separation, patterns, halftone_film, tools_common (what the
#        tool libraries share)
#    70  rip, tools_selection
#    75  tools_shapes
#    80  tools_brushes, tools_text
#    85  adjust
#    90  engine test support (tool_harness, orvo_fuzz_support)
#    95  the fuzz targets over that support (orvo_fuzz_targets)
#   100  platform_gui: above the whole engine, so no engine library can link Qt
#   105  tool_harness_gui
#   110  workbench: what every window shares above the dialog kit (file
#        dialogs, image preview, colour controls, the program's services)
#   115  windows that need only the dialog kit and the engine (imaging_gui)
#   120  design (the design document and view, which the windows build on)
#   130  the subsystems' windows (<subsystem>/gui)
#   135  windows that build on other windows (jobs_gui, rip_gui: color_gui)
#   140  shell
#   150  orvo_app

function(orvo_layer target layer)
  if(NOT TARGET ${target})
    message(FATAL_ERROR "orvo_layer: no target ${target}")
  endif()
  if(NOT layer MATCHES "^[0-9]+$")
    message(FATAL_ERROR "orvo_layer(${target} ${layer}): the layer is a whole number")
  endif()
  set_property(TARGET ${target} PROPERTY ORVO_LAYER ${layer})
endfunction()

# Every target defined in dir and the folders below it.
function(_orvo_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    _orvo_targets_below(${sub} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The project's libraries that item names, as the link properties hold it:
# a target name, possibly inside $<LINK_ONLY:...> (a static library's private
# link as its users see it) or $<BUILD_INTERFACE:...>. Anything else (system
# libraries by name or path, linker flags, imported targets) is outside the
# rule and gives nothing.
function(_orvo_link_target item out)
  set(result "")
  string(REGEX REPLACE "^\\$<(LINK_ONLY|BUILD_INTERFACE):(.*)>$" "\\2" name "${item}")
  if(NOT name MATCHES "[$<>]" AND NOT name MATCHES "^::@" AND TARGET "${name}")
    get_target_property(aliased ${name} ALIASED_TARGET)
    if(aliased)
      set(name ${aliased})
    endif()
    get_target_property(imported ${name} IMPORTED)
    if(NOT imported)
      set(result ${name})
    endif()
  endif()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Depth-first search from node. The path so far is in the variable
# _orvo_path and the finished nodes in _orvo_done; every link back into the
# path closes a cycle, which goes to _orvo_cycles as "a -> b -> a" (both
# lists live in the caller's scope and are handed up).
function(_orvo_find_cycles node)
  list(APPEND _orvo_path ${node})
  foreach(next ${_orvo_edges_${node}})
    list(FIND _orvo_path ${next} at)
    if(NOT at EQUAL -1)
      list(SUBLIST _orvo_path ${at} -1 loop)
      list(APPEND loop ${next})
      string(REPLACE ";" " -> " loop "${loop}")
      list(APPEND _orvo_cycles "${loop}")
    elseif(NOT next IN_LIST _orvo_done)
      _orvo_find_cycles(${next})
    endif()
  endforeach()
  list(APPEND _orvo_done ${node})
  set(_orvo_done ${_orvo_done} PARENT_SCOPE)
  set(_orvo_cycles ${_orvo_cycles} PARENT_SCOPE)
endfunction()

function(orvo_check_layers)
  cmake_parse_arguments(ARG "" "" "EXCEPTIONS" ${ARGN})
  set(errors "")
  # Each exception kept as "from->to".
  set(exceptions "")
  foreach(entry ${ARG_EXCEPTIONS})
    if(NOT entry MATCHES "^ *([A-Za-z0-9_]+) *-> *([A-Za-z0-9_]+) *$")
      list(APPEND errors "layer exception \"${entry}\" is not of the form \"<from> -> <to>\"")
      continue()
    endif()
    list(APPEND exceptions "${CMAKE_MATCH_1}->${CMAKE_MATCH_2}")
  endforeach()

  _orvo_targets_below(${CMAKE_SOURCE_DIR} all)
  set(libraries "")
  foreach(t ${all})
    get_target_property(type ${t} TYPE)
    if(type MATCHES "^(STATIC|SHARED|MODULE|OBJECT|INTERFACE)_LIBRARY$")
      list(APPEND libraries ${t})
    endif()
  endforeach()

  set(links_found "")
  foreach(t ${libraries})
    get_target_property(layer ${t} ORVO_LAYER)
    if(NOT layer MATCHES "^[0-9]+$")
      list(APPEND errors "library ${t} has no layer: add orvo_layer(${t} <n>) after its add_library")
    endif()
    get_target_property(type ${t} TYPE)
    set(items "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${t} LINK_LIBRARIES)
      if(direct)
        list(APPEND items ${direct})
      endif()
    endif()
    get_target_property(interface ${t} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND items ${interface})
    endif()
    set(deps "")
    foreach(item ${items})
      _orvo_link_target("${item}" dep)
      if(dep AND NOT dep STREQUAL t AND NOT dep IN_LIST deps)
        list(APPEND deps ${dep})
      endif()
    endforeach()
    set(_orvo_edges_${t} "")
    foreach(dep ${deps})
      list(APPEND links_found "${t}->${dep}")
      if("${t}->${dep}" IN_LIST exceptions)
        continue()
      endif()
      list(APPEND _orvo_edges_${t} ${dep})
      get_target_property(dep_layer ${dep} ORVO_LAYER)
      if(layer MATCHES "^[0-9]+$" AND dep_layer MATCHES "^[0-9]+$" AND NOT dep_layer LESS layer)
        list(APPEND errors "${t} (layer ${layer}) links ${dep} (layer ${dep_layer}): a library links only lower layers")
      endif()
    endforeach()
  endforeach()

  # Every exception must still name a link that runs back up.
  foreach(pair ${exceptions})
    string(REPLACE "->" ";" ends "${pair}")
    list(GET ends 0 from)
    list(GET ends 1 to)
    if(NOT TARGET ${from} OR NOT TARGET ${to})
      continue()
    endif()
    string(REPLACE "->" " -> " shown "${pair}")
    if(NOT pair IN_LIST links_found)
      list(APPEND errors "layer exception \"${shown}\": there is no such link any more, remove the exception")
    else()
      get_target_property(from_layer ${from} ORVO_LAYER)
      get_target_property(to_layer ${to} ORVO_LAYER)
      if(to_layer LESS from_layer)
        list(APPEND errors "layer exception \"${shown}\": the link runs down now, remove the exception")
      endif()
    endif()
  endforeach()

  set(_orvo_done "")
  set(_orvo_cycles "")
  foreach(t ${libraries})
    if(NOT t IN_LIST _orvo_done)
      set(_orvo_path "")
      _orvo_find_cycles(${t})
    endif()
  endforeach()
  foreach(loop ${_orvo_cycles})
    list(APPEND errors "link cycle: ${loop}")
  endforeach()

  if(errors)
    string(REPLACE ";" "\n  " text "${errors}")
    message(FATAL_ERROR "The layer rule (cmake/OrvoLayers.cmake) is broken:\n  ${text}\n")
  endif()
endfunction()
