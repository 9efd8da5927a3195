// The tool commands' table, the protocol that makes a tool current and the
// enable rules of the palette and of the frame's tool commands.
#include "shell/ToolCommands.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/PaintTool.h"
#include "imaging/TiledImage.h"
#include "imaging/UndoManager.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Profile.h"
#include "platform/gui/ErrorBoxes.h"
#include "design/DesignPaintHost.h"
#include "shell/MainFrame.h"
#include "design/OstrelView.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace {

using W = ToolWindow;
using A = ToolAfter;
using S = ToolStart;

// FindToolCommand stops at the first row with the wanted nID, so each ID may stand here only once;
// a second row with the same ID would never be reached. Classes may repeat: 32955 and 32960 both
// make CCheckStripeTool, and 32959 and 32961 both make CStripeBorderTool, the start column alone
// deciding which arguments the tool is built from.
constexpr TOOLCOMMAND kCommands[] = {
  // The tool palette (32903, the polygon selection, has no button).
  {601, "CLassoTool", W::Hide, A::RegionOn, S::Plain},
  {602, "CMagicWandTool", W::Hide, A::RegionOn, S::Plain},
  {603, "CMarqueeTool", W::Keep, A::RegionOn, S::Plain},
  {604, "CEllipseSelectTool", W::Keep, A::RegionOn, S::Plain},
  {32976, "CCurveRegionTool", W::Hide, A::RegionOn, S::Plain},
  {640, "CEraserTool", W::Hide, A::None, S::Plain},
  {650, "CSeedFillTool", W::Hide, A::None, S::Plain},
  {661, BRUSH_CLASS_CONTINUOUS, W::Hide, A::None, S::Brush},
  {662, "CAirBrushTool", W::AirBrushProfile, A::None, S::Plain},
  {32825, "CDryPenTool", W::Hide, A::None, S::Plain},
  {671, "CZLineTool", W::Hide, A::None, S::Plain},
  {673, "CCurveTool", W::Hide, A::None, S::Plain},
  {680, "CStrokeTool", W::Hide, A::None, S::Plain},
  {681, "CMultiStrokeTool", W::Hide, A::None, S::Plain},
  {690, "CBlockTool", W::Hide, A::None, S::Plain},
  {691, "CCurveBlockTool", W::Hide, A::None, S::Plain},
  {694, "CSmudgeLayerTool", W::Hide, A::None, S::Plain},
  {700, "CPatternLineTool", W::Hide, A::None, S::Plain},
  {701, "CPointLineTool", W::Hide, A::None, S::Plain},
  {710, "CGradientTool", W::Hide, A::None, S::Plain},
  {720, "CSmudgeTool", W::Hide, A::None, S::Plain},
  {730, "CCopyPenTool", W::Hide, A::None, S::Plain},
  {32946, "CEllipseTool", W::Hide, A::None, S::Plain},
  {32963, "CPolygonTool", W::Hide, A::None, S::Plain},
  {32964, "CStarTool", W::Hide, A::None, S::Plain},
  {32966, "CParallelTool", W::Hide, A::None, S::Plain},
  {32967, "CSprayTool", W::Hide, A::None, S::Plain},
  {20013, "CFreeGradientTool", W::Hide, A::None, S::Plain},
  {20016, "CHandMoveTool", W::Hide, A::None, S::Plain},
  {20028, "CRulerTool", W::Hide, A::None, S::Plain},
  {20030, "CGradient2Tool", W::Hide, A::None, S::Plain},
  {32903, "CLassoTool", W::Hide, A::RegionOn, S::Plain},
  // Image operations and filters.
  {32773, "CGetSeedColorTool", W::Keep, A::None, S::Plain},
  {32839, "CDeleteNoiseTool", W::Keep, A::None, S::Plain},
  {32840, "CSeamColorTool", W::Keep, A::None, S::Plain},
  {32843, "CBlurTool", W::Keep, A::None, S::Plain},
  {32842, "CSmudgeStrokeTool", W::Keep, A::None, S::Plain},
  {32931, "CSolidSeamColorTool", W::Keep, A::None, S::Plain},
  {32953, "CIsolatedNoiseTool", W::Keep, A::None, S::Plain},
  {20029, "CGaussianBlurTool", W::Keep, A::None, S::Plain},
  {20015, "CMaskingCoverageTool", W::Hide, A::None, S::Plain},
  {32909, "CCurvesTool", W::Keep, A::None, S::Plain},
  {20007, "CLevelsTool", W::Keep, A::None, S::Plain},
  {20024, "CColorReplaceTool", W::Hide, A::None, S::Plain},
  {20025, "CAdjustLocalColorTool", W::Hide, A::None, S::Plain},
  {32904, "CImageComputeTool", W::Keep, A::None, S::Plain},
  {32905, "CMirrorTool", W::Keep, A::None, S::Plain},
  {32936, "CFlipTool", W::Keep, A::None, S::Plain},
  {32935, "CPaletteMergeTool", W::Keep, A::None, S::Plain},
  {32938, "CMonochromeTool", W::Keep, A::None, S::Plain},
  {32940, "CCopyPaletteTool", W::Keep, A::None, S::Plain},
  {32913, "CSelectMergeColorTool", W::Show, A::None, S::Plain},
  {32968, "CSpectrumSeparateTool", W::Hide, A::None, S::Plain},
  {20008, "CRangeSeparateTool", W::Hide, A::None, S::Plain},
  {32974, "CTextTool", W::Show, A::None, S::Plain},
  {20033, "COutlineProcessTool", W::Keep, A::None, S::Plain},
  {32912, "CMaskingLineTool", W::Show, A::ToolStep, S::Plain},
  // Geometry and repeat.
  {32833, "CRotateTool", W::Keep, A::None, S::Rotate},
  {32910, "CStretchTool", W::Keep, A::None, S::Plain},
  {32916, "CSkewTool", W::Keep, A::None, S::Plain},
  {32906, "CSkewRectTool", W::Keep, A::None, S::Plain},
  {32911, "CDistortTool", W::Keep, A::None, S::Plain},
  {32852, "CFetchRepeatTool", W::Keep, A::None, S::Plain},
  {32973, "CRepeatScrollTool", W::Hide, A::None, S::Plain},
  {20011, "CSplitImageTool", W::Hide, A::None, S::Plain},
  {32949, "CJoinVerticalTool", W::Hide, A::None, S::Plain},
  {32950, "CJoinHorizontalTool", W::Hide, A::None, S::Plain},
  {32823, "CJoinTool", W::Keep, A::None, S::Plain},
  {20031, "CJoinRepeatTool", W::Show, A::None, S::Plain},
  {20026, "CImageInsertTool", W::Hide, A::None, S::Plain},
  // Stripes, checks, blocks and boundaries.
  {32959, "CStripeBorderTool", W::Keep, A::None, S::Sheet},
  {32955, "CCheckStripeTool", W::Keep, A::None, S::Sheet},
  {32960, "CCheckStripeTool", W::Keep, A::None, S::Block},
  {32961, "CStripeBorderTool", W::Keep, A::None, S::Boundary},
};

// The window step of a row: the air brush's profile key is read and then
// written as 0.
void ApplyWindowRule(ToolWindow rule, const ToolWindowFn& window)
{
  // Keep never calls the callback, while each other rule calls it once, so an empty std::function
  // is tolerable only for Keep rows; elsewhere it would throw std::bad_function_call.
  switch (rule)
  {
  case ToolWindow::Keep: return;
  case ToolWindow::Hide: window(FALSE); return;
  case ToolWindow::Show: window(TRUE); return;
  case ToolWindow::AirBrushProfile:
    // The read has to come before the write below, or the window would be hidden every time. A
    // missing key reads as 0 and hides it too.
    window(GetProfileInt("AirBrush", "DisplayDlg", 0) != 0);
    WriteProfileInt("AirBrush", "DisplayDlg", 0);
    return;
  }
}

// The enable rule of 32912 and the Boundary design record both ask here, so they agree on which
// repeat types have a drop.
BOOL IsRepeatDrop(int repeatType)
{
  return repeatType == 1 || repeatType == 2;
}

} // namespace

std::span<const TOOLCOMMAND> ToolCommandTable()
{
  return kCommands;
}

const TOOLCOMMAND* FindToolCommand(UINT nID)
{
  // The pointer returned leads into the static table, so callers may keep it and must not free it.
  // An unknown ID gives null.
  auto it = std::find_if(std::begin(kCommands), std::end(kCommands), [nID](const TOOLCOMMAND& c) { return c.nID == nID; });
  return it == std::end(kCommands) ? nullptr : &*it;
}

BOOL IsContinuousTone(const CTiledImage* image)
{
  if (!image)
    return FALSE;
  // Depth 24 is settled before the palette is looked at, so a true-colour image needs none.
  if (image->m_nBits == 24)
    return TRUE;
  if (image->m_nBits != 8 || image->m_nSepType != 2 || !image->m_pPalette)
    return FALSE;
  const RGBQUAD* pal = image->m_pPalette;
  // Compares each entry with the one before it and reads all 256, so the palette must be full
  // length. Equal neighbours pass: reds of 10, 10, 12 are accepted, while 10, 9 in one channel is
  // enough to refuse the image, whatever the other two do.
  for (int i = 1; i < 256; ++i)
    if (pal[i].rgbRed < pal[i - 1].rgbRed || pal[i].rgbGreen < pal[i - 1].rgbGreen ||
        pal[i].rgbBlue < pal[i - 1].rgbBlue)
      return FALSE;
  return TRUE;
}

const char* BrushClassFor(const CTiledImage* image)
{
  if (!image)
    return nullptr;
  return IsContinuousTone(image) ? BRUSH_CLASS_CONTINUOUS : BRUSH_CLASS_OTHER;
}

const char* ToolClassFor(const TOOLCOMMAND& row, const CTiledImage* image)
{
  // For the brush row the class in the table is ignored: an 8-bit image whose separation state is
  // not 2 gets CPencilTool although the row names CPenBrushTool.
  return row.start == ToolStart::Brush ? BrushClassFor(image) : row.pszClass;
}

BOOL HasToolFactory(UINT nID, const CTiledImage* image)
{
  const TOOLCOMMAND* row = FindToolCommand(nID);
  if (!row)
    return FALSE;
  // Without an image the brush has no class to look up, so this case must be answered before
  // ToolClassFor would return null for it.
  if (row->start == ToolStart::Brush && !image)
    return FindToolFactory(nID, BRUSH_CLASS_CONTINUOUS) || FindToolFactory(nID, BRUSH_CLASS_OTHER);
  return FindToolFactory(nID, ToolClassFor(*row, image)) != nullptr;
}

BOOL IsFrameButton(UINT nID)
{
  switch (nID)
  {
  // None of these IDs has a row in kCommands, so HasToolFactory answers FALSE for them;
  // IsToolAvailableFor asks here first to let them past that test.
  case 630: case 631: case 740: case 745: case 32770: case 57644: return TRUE;
  default: return FALSE;
  }
}

BOOL IsToolAvailableFor(UINT nID, const CTiledImage* image, const CUndoManager& undo)
{
  if (!image)
    return FALSE;
  // Runs before the switch, so an ID listed below as usable on any image stays disabled while no
  // factory is registered for it.
  if (!IsFrameButton(nID) && !HasToolFactory(nID, image))
    return FALSE;
  switch (nID)
  {
  case 601: case 602: case 603: case 604: case 640: case 650: case 661: case 662: case 671: case 673:
  case 680: case 681: case 690: case 691: case 694: case 700: case 701: case 730: case 745: case 32770:
  case 32825: case 32946: case 32963: case 32964: case 32966: case 32976: case 20016: case 20028:
    return TRUE;
  case 630: case 631: return image->m_nBits != 24;
  case 710: case 20013: case 20030: return image->m_nBits != 1;
  // Both work on any 8-bit layer: the spray blends indices as levels, the
  // smudge tells at the press why a layer it cannot smudge is refused.
  case 720: case 32967: return image->m_nBits == 8 || image->m_nBits == 24;
  case 740: return !undo.IsEmpty();
  case 57644: return undo.m_nRedoCount != 0;
  // Commands that have a factory but are not listed above end here, for instance 32833 or the
  // polygon selection 32903; a new palette button needs a case of its own.
  default: return FALSE;
  }
}

BOOL IsToolCommandEnabled(UINT nID, const CTiledImage* image, int nLayers)
{
  const TOOLCOMMAND* row = FindToolCommand(nID);
  if (!row)
    return FALSE;
  // RunToolCommand gives up on a Sheet row when no runner is registered, so the command is not
  // offered then.
  if (row->start == ToolStart::Sheet && !HasStripeSheetRunner())
    return FALSE;
  if (!HasToolFactory(nID, image))
    return FALSE;
  // No image counts as depth 0, which fails the comparisons with 8 and 24 below. Commands that
  // fall to the default are still enabled without an image.
  const int bits = image ? image->m_nBits : 0;
  const BOOL separated = image && image->m_nSepType == 2;
  switch (nID)
  {
  case 32839: case 32840: case 32842: case 32843: return separated;
  case 32913: case 32931: case 32953: case 20033: case 32938: case 32940: return bits == 8;
  // Gaussian blur takes 24-bit images whatever their separation state, but 8-bit ones only in
  // state 2.
  case 20029: return bits == 24 || (bits == 8 && separated);
  case 32904: return nLayers > 1;
  // The image test must stay first: depth 0 also passes the test against 24, and the repeat type
  // would then be read through a null pointer.
  case 32912: return image && bits != 24 && IsRepeatDrop(image->m_nRepeatType);
  case 32968: return bits == 24;
  default: return TRUE;
  }
}

CPaintTool* MakeToolCurrent(const TOOLCOMMAND& row, const char* pszClass, const ToolWindowFn& window,
                            TOOLARGS* args)
{
  // The old tool ends before the factory is looked up, so a command that fails from here on leaves
  // the program without it.
  g_paintContext.DeleteCurrentTool();
  const TOOLFACTORYROW* factory = pszClass ? FindToolFactory(row.nID, pszClass) : nullptr;
  if (!factory || !factory->factory)
    return nullptr;
  // Applied only once a factory is known, so a missing one leaves the window and the air brush key
  // untouched. If the construction then fails, the change to both remains.
  ApplyWindowRule(row.window, window);
  // Gives the factory a record to refer to when the caller passed no arguments.
  TOOLARGS none;
  try
  {
    // The unique_ptr owns the tool until release hands it to the paint context. Exceptions other
    // than the two caught below pass to the caller, with the old tool already gone.
    std::unique_ptr<CPaintTool> tool = factory->factory(args ? *args : none);
    if (!tool)
      return nullptr;
    g_paintContext.m_pTool = tool.release();
  }
  catch (const CMemoryException& e)
  {
    // Neither release nor the assignment can throw, so the failure came from the factory call;
    // this ends whatever became current while it ran.
    g_paintContext.DeleteCurrentTool();
    ShowMemoryError(&e);
    return nullptr;
  }
  catch (const std::bad_alloc&)
  {
    g_paintContext.DeleteCurrentTool();
    ShowMemoryError(nullptr);
    return nullptr;
  }
  CPaintTool* tool = g_paintContext.m_pTool;
  // Runs after the tool is current and outside the try block, so an exception from an after-step
  // reaches the caller with the new tool in place.
  switch (row.after)
  {
  case ToolAfter::None: break;
  case ToolAfter::RegionOn: g_paintContext.SetRegionValid(TRUE); break;
  case ToolAfter::ToolStep:
    // The class's own step is optional; a factory row without one is simply skipped.
    if (factory->after)
      factory->after(*tool);
    break;
  }
  return tool;
}

// Does not consult IsToolCommandEnabled; a caller that needs the enable rule must ask it first.
CPaintTool* RunToolCommand(UINT nID, const ToolWindowFn& window)
{
  const TOOLCOMMAND* row = FindToolCommand(nID);
  if (!row)
    return nullptr;
  switch (row->start)
  {
  case ToolStart::Plain: return MakeToolCurrent(*row, row->pszClass, window);
  case ToolStart::Brush:
  {
    CTiledImage* image = g_paintContext.GetActiveImage(nullptr);
    if (!image)
    {
      // MakeToolCurrent is not reached on this path, so the current tool has to be ended here to
      // match the other outcomes of the brush command.
      g_paintContext.DeleteCurrentTool();
      return nullptr;
    }
    return MakeToolCurrent(*row, BrushClassFor(image), window);
  }
  case ToolStart::Rotate:
  {
    // Rotate ends the current tool before its checks, so a refusal still leaves none. Block,
    // Boundary and Sheet check first and keep the current tool when they refuse.
    g_paintContext.DeleteCurrentTool();
    if (!PaintHost().GetActiveView())
      return nullptr;
    CTiledImage* layer = g_paintContext.GetActiveImage(nullptr);
    if (!layer)
    {
      ShowErrorMessage(IDS_CHOOSE_ACTIVE_LAYER);
      return nullptr;
    }
    if (layer->m_nBits != 8 && layer->m_nBits != 24)
    {
      ShowErrorMessage(IDS_ONE_BIT_NO_ROTATE);
      return nullptr;
    }
    return MakeToolCurrent(*row, row->pszClass, window);
  }
  case ToolStart::Block:
  case ToolStart::Boundary:
  {
    CTiledImage* image = g_paintContext.GetActiveImage(nullptr);
    if (!image)
      return nullptr;
    if (image->m_nBits == 24)
    {
      ShowErrorMessage(IDS_IMAGE_TRUE_COLOR);
      return nullptr;
    }
    TOOLARGS args;
    // The flag is TRUE only for Boundary; Block takes the same path and gets a record without the
    // drop.
    args.stripe = MakeImageStripeParam(*image, row->start == ToolStart::Boundary);
    args.nResolution = image->m_nDpi;
    args.nUnit = 0;
    return MakeToolCurrent(*row, row->pszClass, window, &args);
  }
  case ToolStart::Sheet:
  {
    if (!HasStripeSheetRunner())
      return nullptr;
    TOOLARGS args;
    // The sheet that came back with OK goes to the tool, or away with the
    // arguments when no tool could be made.
    args.pSheet = RunStripeSheet(row->nID == 32955 ? 1 : 0, args);
    // A sheet that yields nothing returns before MakeToolCurrent, so the current tool and the
    // property window stay as they were.
    if (!args.pSheet)
      return nullptr;
    return MakeToolCurrent(*row, row->pszClass, window, &args);
  }
  }
  return nullptr;
}

STRIPEPARAM MakeImageStripeParam(const CTiledImage& image, BOOL bBoundary)
{
  STRIPEPARAM param;
  param.nHeight = image.m_nHeight;
  param.nWidth = image.m_nWidth;
  // With repeat type 2 and a drop of 1 over 3, Boundary copies mode 2, numerator 1 and denominator
  // 3. For Block, or any type other than 1 and 2, these three fields keep the values a new
  // STRIPEPARAM has.
  if (bBoundary && IsRepeatDrop(image.m_nRepeatType))
  {
    param.nDropMode = image.m_nRepeatType;
    param.nDropDen = image.m_nDropDen;
    param.nDropNum = image.m_nDropNum;
  }
  param.dObliqueWidth = -1.0;
  return param;
}

void ToggleSelectionRegion(int nPlexoTiff)
{
  CAppState& app = AppState();
  // The palette's 32770 button takes its check from this same flag, so it follows at the next
  // update pass.
  app.m_bRegionValid = !app.m_bRegionValid;
  if (nPlexoTiff == 1000)
    g_paintContext.SetStatusText("set theApp.m_bRegionValid");
  if (app.m_bRegionValid)
    return;
  g_paintContext.DeleteCurrentTool();
  CPaintHost& host = PaintHost();
  if (COstrelView* view = host.GetActiveView())
    host.InvalidateView(view, nullptr, TRUE);
}

void ApplyProtectColorButton(CMainFrame* frame, UINT nID, BOOL bChecked)
{
  CTiledImage* image = g_paintContext.GetActiveImage(nullptr);
  if (!image)
    return;
  COstrelView* view = PaintHost().GetActiveView();
  // A view that is not a live design view is treated as none: the mask mode and the panel still
  // change, but no pick is started or ended.
  if (!IsLiveDesignView(view))
    view = nullptr;
  if (bChecked)
  {
    // Any ID other than 631 gives mode 2, so callers must pass only 630 or 631.
    image->m_nColorMaskMode = nID == 631 ? 1 : 2;
    if (frame)
      frame->m_dlgProtectColor.show();
    if (view)
      view->BeginProtectColorPick();
  }
  else
  {
    // Either button clears the mode, whichever one set it. This fits PaletteButtonState, which
    // shows both as checked while the mode is 1 or 2.
    image->m_nColorMaskMode = 0;
    if (frame)
      frame->m_dlgProtectColor.hide();
    // Both buttons end the view's pick: a view left picking for a hidden
    // panel would take the next clicks away from the tool.
    if (view)
      view->EndPickModes();
  }
  // Comes after the mode is stored, so the repaint of the panel sees the new value.
  if (frame)
    frame->m_dlgProtectColor.update();
}
