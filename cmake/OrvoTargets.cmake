# Helpers every CMakeLists.txt of the project uses.
#
# A target sees only its own headers and those of the libraries it links: each
# target gets an include root of its own in the build tree that holds one link
# to its source folder (include/<target>/imaging -> <source>/imaging), and the
# root travels to whoever links the target. An include of another folder's
# header therefore fails to build unless that folder's library is linked.
# Sources compiled alone in the check builds' unity batches: each defines a
# file-local name (a constant, a helper, a type in an anonymous namespace)
# that another file of its batch defines too.
set(ORVO_UNITY_SKIP
  adjust/GaussianBlurTool.cpp
  adjust/ImageEnlarge.cpp
  adjust/IsolatedNoise.cpp
  adjust/LocalColorTool.cpp
  adjust/MirrorTool.cpp
  adjust/SplitImage.cpp
  adjust/gui/GaussianBlurDlg.cpp
  adjust/gui/LaTuoLaXieDlg.cpp
  adjust/gui/LocalColorDlg.cpp
  adjust/gui/MirrorPage.cpp
  adjust/gui/MonochromePage.cpp
  adjust/gui/RetouchDlgs.cpp
  color/ColorAdjustLattice.cpp
  color/ColorDataSettings.cpp
  color/gui/ColorBlockMeasureDlg.cpp
  color/gui/ColorCombine.cpp
  color/gui/ColorCombineDlg.cpp
  color/gui/ColorMeterSetupDlg.cpp
  color/gui/ColorSetDlg.cpp
  color/gui/DensityAdjustDlg.cpp
  color/gui/InkParameterMeasureDlg.cpp
  color/gui/MeasureColorDlg.cpp
  color/gui/MeasureDlgCommon.cpp
  color/gui/PrintColorSampleDlg.cpp
  color/gui/PrinterChannelSetDlg.cpp
  design/ColorCardDialog.cpp
  design/ImageSelector.cpp
  design/MyPrintDialog.cpp
  fileio/JpegFile.cpp
  fileio/RawFile.cpp
  fileio/ZufFile.cpp
  fileio/ZusFile.cpp
  halftone/FilmTrans.cpp
  halftone/gui/FilmDialog.cpp
  halftone/gui/ScreenParamDlg.cpp
  halftone/gui/TransMoreDlg.cpp
  imaging/PathRasterStroke.cpp
  jobs/InkLabelBar.cpp
  jobs/gui/CheckBarSettingDlg.cpp
  jobs/gui/CropDlg.cpp
  jobs/gui/ImageMarginDlg.cpp
  jobs/gui/ImageMetricDlg.cpp
  jobs/gui/PaperSettingsDlg.cpp
  jobs/gui/PlacementDlgs.cpp
  jobs/gui/PrintMarksSetDlg.cpp
  jobs/gui/RepeatDlg.cpp
  jobs/gui/TileDlg.cpp
  patterns/InteractiveDesign.cpp
  patterns/gui/CheckPaintDlg.cpp
  patterns/gui/CheckStripeDlg.cpp
  patterns/gui/StripeBorderDialog.cpp
  patterns/gui/StripeDesignPages.cpp
  patterns/gui/StripeDesignSheet.cpp
  patterns/gui/TieArrangeDialog.cpp
  rip/PrinterFactory.cpp
  rip/gui/EpsonPrinterSetDlg.cpp
  rip/gui/FilePrinterSetDlg.cpp
  rip/gui/MimakiMutohSetDlg.cpp
  rip/gui/OutputSizeAdjustDlg.cpp
  rip/gui/PrintDialog.cpp
  rip/gui/PrinterSetDlg.cpp
  rip/gui/RipFileInfoDlg.cpp
  rip/gui/RipFilePrintDlg.cpp
  separation/gui/RangeSeparateDlg.cpp
  separation/gui/SeparationPages.cpp
  platform/gui/ColumnListCtrl.cpp
  shell/PenWidthDlg.cpp
  shell/ProgramWorkbench.cpp
  shell/SmallDialogs.cpp
  tools/brushes/BrushTemplate.cpp
  tools/brushes/DryPenStroke.cpp
  tools/brushes/DryPenTool.cpp
  tools/brushes/EraserTool.cpp
  tools/brushes/PenBrushTool.cpp
  tools/brushes/PencilTool.cpp
  tools/brushes/PressureCurve.cpp
  tools/brushes/SmudgeLayerTool.cpp
  tools/brushes/SmudgeStrokeTool.cpp
  tools/brushes/SmudgeTool.cpp
  tools/brushes/SprayTool.cpp
  tools/brushes/gui/BoxToolPages.cpp
  tools/brushes/gui/BrushPages.cpp
  tools/brushes/gui/DryPenPage.cpp
  tools/brushes/gui/ShapeDlg.cpp
  tools/brushes/gui/SmudgePages.cpp
  tools/selection/ImageInsertTool.cpp
  tools/selection/JoinRepeatTool.cpp
  tools/selection/JoinTool.cpp
  tools/selection/JoinTools.cpp
  tools/selection/LassoTool.cpp
  tools/selection/MergeColorTool.cpp
  tools/selection/RegionTool.cpp
  tools/selection/gui/MergeColorPage.cpp
  tools/selection/gui/PasteDialogs.cpp
  tools/selection/gui/WarpDialogs.cpp
  tools/shapes/CurveFigureTools.cpp
  tools/shapes/CurveTool.cpp
  tools/shapes/DottedLineTool.cpp
  tools/shapes/EllipseTool.cpp
  tools/shapes/GradientMap.cpp
  tools/shapes/GradientState.cpp
  tools/shapes/GradientTools.cpp
  tools/shapes/MeasureTools.cpp
  tools/shapes/MultiStrokeTool.cpp
  tools/shapes/ParallelLineTool.cpp
  tools/shapes/PatternLineTool.cpp
  tools/shapes/PatternShape.cpp
  tools/shapes/PolygonTools.cpp
  tools/shapes/SeedFillTool.cpp
  tools/shapes/Stroke.cpp
  tools/shapes/ZLineTool.cpp
  tools/shapes/gui/CurvePages.cpp
  tools/shapes/gui/GradientPage.cpp
  tools/shapes/gui/LinePages.cpp
  tools/shapes/gui/PatternPages.cpp
  tools/shapes/gui/ShapePages.cpp
  tools/text/gui/TextPages.cpp
  workbench/KeyboardLocationDlg.cpp)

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
  # The check builds compile a library's sources eight to a unit: its headers
  # are read once for eight files, about 40 % less compile time. The product
  # builds compile file by file. A source that cannot share a unit (it
  # defines a name a neighbour defines too) is named in ORVO_UNITY_SKIP.
  if(ORVO_CHECK_BUILD AND (type STREQUAL "STATIC_LIBRARY" OR type STREQUAL "SHARED_LIBRARY"
                           OR type STREQUAL "MODULE_LIBRARY"))
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    get_target_property(sources ${target} SOURCES)
    foreach(source ${sources})
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      file(RELATIVE_PATH path ${CMAKE_SOURCE_DIR} ${path})
      if(path IN_LIST ORVO_UNITY_SKIP)
        set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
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
