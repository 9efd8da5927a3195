# Helpers every CMakeLists.txt of the project uses.
#
# A target sees only its own headers and those of the libraries it links: each
# target gets an include root of its own in the build tree that holds one link
# to its source folder (include/<target>/imaging -> <source>/imaging), and the
# root travels to whoever links the target. An include of another folder's
# header therefore fails to build unless that folder's library is linked.
function(orvo_expose_folder target folder)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT IS_SYMLINK ${root}/${folder})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE ${root})
  elseif(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# Precompiled headers: the heavy headers most sources of a kind include.
# Kinds: std (standard library and the platform core), qt (Qt Widgets),
# test (GoogleTest and GoogleMock).
set(ORVO_PCH_std
  <algorithm> <cstdint> <cstring> <functional> <memory> <mutex> <string>
  <string_view> <vector>
  "${CMAKE_SOURCE_DIR}/platform/core/Types.h"
  "${CMAKE_SOURCE_DIR}/platform/core/Exceptions.h")
set(ORVO_PCH_qt
  <QAction> <QApplication> <QDialog> <QImage> <QMainWindow> <QMenu> <QPainter>
  <QString> <QWidget>)
set(ORVO_PCH_test <gtest/gtest.h> <gmock/gmock.h>)

function(orvo_precompile target)
  if(NOT ORVO_PCH)
    return()
  endif()
  set(headers "")
  foreach(kind ${ARGN})
    list(APPEND headers ${ORVO_PCH_${kind}})
  endforeach()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# A library that adds tools, commands or dialogs to the program names its one
# registration function here, right after add_library. The shell links every
# library named so and BuildProgram() (shell/BuildProgram.h) calls their
# functions in the order they were named, so a library the program links is
# always registered, in the program and in every test that starts it.
function(orvo_program_library target function)
  set_property(GLOBAL APPEND PROPERTY ORVO_PROGRAM_LIBRARIES ${target})
  set_property(GLOBAL APPEND PROPERTY ORVO_PROGRAM_REGISTRARS ${function})
endfunction()
