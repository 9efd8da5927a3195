// COstrelView: Copy, Cut, Paste and Paste to layer. The bitmap bytes are
// DesignClipboard.cpp; the internal copy is the application's m_pClipImage
// and m_pClipMask, always replaced together.
#include "design/OstrelView.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintTool.h"
#include "imaging/TiledImage.h"
#include "platform/core/SystemInfo.h"
#include "platform/gui/CommandIds.h"
#include "platform/gui/ErrorBoxes.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/WaitCursor.h"
#include "design/DesignClipboard.h"
#include "workbench/ProgramState.h"
#include "design/OstrelDoc.h"

#include <chrono>
#include <memory>
#include <vector>

namespace {

// The paste tool works on the internal copy itself (it mirrors and keys it in
// place), so a running paste ends before the pair goes.
void DropInternalCopy(CProgramState* app)
{
  // A paste sitting in m_pParkedTool holds the pair just as the current one does, so both slots
  // are looked at. When neither image exists, the tools are left alone.
  auto pasting = [](const CPaintTool* tool) { return tool && tool->m_nCommandID == static_cast<int>(ID_EDIT_PASTE); };
  if ((app->m_pClipImage || app->m_pClipMask) &&
      (pasting(g_paintContext.m_pTool) || pasting(g_paintContext.m_pParkedTool)))
    g_paintContext.DeleteCurrentTool();
  delete app->m_pClipImage;
  delete app->m_pClipMask;
  // Null marks "no internal copy" for the paste commands and makes a second call harmless.
  app->m_pClipImage = app->m_pClipMask = nullptr;
}

// The milliseconds are cut to 32 bits, so the value wraps to 0 after about 49.7 days. Two values
// can therefore not be put in order by size alone.
DWORD TickCount()
{
  return static_cast<DWORD>(
    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

// Reads the clipboard's bitmap into the internal copy: a foreign bitmap
// replaces it, the program's own leaves it, an unreadable one removes it
// (with its message) so that nothing stale is pasted.
void TakeClipboardBitmap(CProgramState* app)
{
  std::vector<BYTE> dib;
  // Without a bitmap on the clipboard the internal copy stays as it is, and the paste commands go
  // on with it.
  if (!GetDibFromClipboard(&dib))
    return;
  std::unique_ptr<CTiledImage> image, mask;
  int messageId = 0;
  switch (ClipboardDibToImage(dib.data(), dib.size(), app->m_nClipStamp, &image, &mask, &messageId))
  {
  // The pair in memory is kept here because it still has the mask that was made with it.
  case ClipRead::Own:
    break;
  case ClipRead::Rebuilt:
    DropInternalCopy(app);
    // From here the application owns both images through plain pointers; DropInternalCopy is what
    // frees them.
    app->m_pClipImage = image.release();
    app->m_pClipMask = mask.release();
    break;
  case ClipRead::Refused:
    // The pair goes before the message box opens, so nothing that runs while the box is up can
    // find the old one.
    DropInternalCopy(app);
    AfxMessageBox(messageId, MB_OK);
    break;
  }
}

} // namespace

// Returns TRUE only when the bitmap has reached the clipboard, which is what OnEditCut relies on
// before it erases. The internal pair is replaced along the way and stays replaced even when the
// clipboard refuses the bitmap.
BOOL COstrelView::CopySelection()
{
  CProgramState* app = ProgramState();
  COstrelDoc* doc = GetDocument();
  CTiledImage* layer = GetActiveLayer();
  if (!app || !doc || !layer)
    return FALSE;
  DropInternalCopy(app);
  CTiledImage* selMask = doc->m_pSelectionMask;
  if (!selMask)
    return FALSE;
  const RECT r = doc->m_rcSelection;
  // Right and bottom are exclusive: left 10 and right 14 give a width of 4, columns 10 to 13.
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0)
    return FALSE;
  BOOL done = FALSE;
  RunCommand([&] {
    CWaitCursor wait;
    auto clip = std::make_unique<CTiledImage>();
    clip->Create(w, h, layer->m_nBits, layer->m_nBits == 1 ? 0 : 0xFFFFFF);
    CPaintContext::CopyImageSettings(clip.get(), layer);
    clip->FillDibHeader(clip->m_pDibHeader);
    // Unselected pixels show white, or the palette entry nearest white.
    const int bpp = layer->GetBytesPerPixel();
    const int white = layer->m_nBits == 24 ? 0 : NearestWhiteIndex(layer->m_pPalette, layer->m_nBits == 1 ? 2 : 256);
    // Rows hold three bytes per pixel for 24 bits. The other branch below writes row[x], so it
    // counts on one byte per pixel there, for 1-bit layers too.
    std::vector<BYTE> row(static_cast<size_t>(w) * bpp), maskRow(static_cast<size_t>(w));
    auto mask = std::make_unique<CTiledImage>();
    mask->Create(w, h, 8, 0xFF);
    for (int y = 0; y < h; ++y)
    {
      // The layer is read in image coordinates and the mask from its own top left corner. With
      // r.top 20, y = 3 pairs layer row 23 with mask row 3.
      layer->GetRow(r.left, r.top + y, w, row.data(), 0xFFFFFFFF);
      selMask->ReadRow(maskRow.data(), y);
      // In the mask 255 means not selected; every other value counts as selected.
      for (int x = 0; x < w; ++x)
        if (maskRow[static_cast<size_t>(x)] == 255)
        {
          if (bpp == 3)
            row[3 * static_cast<size_t>(x)] = row[3 * static_cast<size_t>(x) + 1] =
              row[3 * static_cast<size_t>(x) + 2] = 255;
          else
            row[static_cast<size_t>(x)] = static_cast<BYTE>(white);
        }
      clip->WriteRow(row.data(), y);
      mask->WriteRow(maskRow.data(), y);
    }
    // The bitmap is built while clip still owns the image, since release() below leaves clip
    // empty. The stamp goes in by address, and TakeClipboardBitmap later passes the same field to
    // tell the program's own bitmap from a foreign one.
    const std::vector<BYTE> dib = ImageToClipboardDib(clip.get(), &app->m_nClipStamp, GetTotalPhysicalMemory(),
                                                      TickCount());
    app->m_pClipImage = clip.release();
    app->m_pClipMask = mask.release();
    done = PutDibOnClipboard(dib);
  });
  return done;
}

void COstrelView::OnEditCopy()
{
  CopySelection();
}

void COstrelView::OnEditCut()
{
  // The pixels go only once the copy is safely on the clipboard.
  if (!CopySelection())
    return;
  CProgramState* app = ProgramState();
  COstrelDoc* doc = GetDocument();
  CTiledImage* layer = GetActiveLayer();
  if (!app || !doc || !layer || !doc->m_pSelectionMask)
    return;
  RunCommand([&] {
    CWaitCursor wait;
    const RECT r = doc->m_rcSelection;
    const int w = r.right - r.left, h = r.bottom - r.top;
    const int bpp = layer->GetBytesPerPixel();
    CUndoManager& undo = AppState().m_undo;
    undo.BeginStep(FALSE);
    // The old pixels must be saved inside the step and before the first PutRow, or undo would keep
    // the erased ones.
    undo.SaveRectLTRB(r.left, r.top, r.right, r.bottom);
    std::vector<BYTE> row(static_cast<size_t>(w) * bpp), maskRow(static_cast<size_t>(w));
    const COLORREF back = app->m_crBackColor;
    for (int y = 0; y < h; ++y)
    {
      doc->m_pSelectionMask->ReadRow(maskRow.data(), y);
      layer->GetRow(r.left, r.top + y, w, row.data(), 0xFFFFFFFF);
      for (int x = 0; x < w; ++x)
      {
        // The test is the reverse of the one in CopySelection: there the unselected pixels are
        // blanked, here they are the ones left alone.
        if (maskRow[static_cast<size_t>(x)] == 255)
          continue;
        if (bpp == 3)
        {
          // Rows store blue, green, red, while a COLORREF has red in its lowest byte. A pure red
          // 0x0000FF is written as 0, 0, 255.
          row[3 * static_cast<size_t>(x)] = GetBValue(back);
          row[3 * static_cast<size_t>(x) + 1] = GetGValue(back);
          row[3 * static_cast<size_t>(x) + 2] = GetRValue(back);
        }
        else
          row[static_cast<size_t>(x)] = static_cast<BYTE>(app->m_nBackIndex);
      }
      // The whole row goes back; its unselected pixels were read just above and return unchanged.
      layer->PutRow(r.left, r.top + y, w, row.data());
    }
    undo.EndStep();
    layer->m_bModified = TRUE;
  });
  Invalidate(TRUE);
}

void COstrelView::OnEditPaste()
{
  CProgramState* app = ProgramState();
  const PasteToolFactory factory = GetPasteToolFactory();
  if (!app || !GetActiveLayer() || !factory)
    return;
  RunCommand([&] {
    CWaitCursor wait;
    // This may end a running paste and replace the pair, so it comes before the pointers are
    // tested and handed on.
    TakeClipboardBitmap(app);
    // This leaves the lambda only; the Invalidate after RunCommand still happens.
    if (!app->m_pClipImage || !app->m_pClipMask)
      return;
    app->m_bRegionValid = FALSE;
    g_paintContext.DeleteCurrentTool();
    const VIEWGEOMETRY g = GetGeometry();
    const POINT center = {g.cx / 2, g.cy / 2};
    POINT at = {0, 0};
    ClientToImage(center.x, center.y, &at, GetActiveLayer());
    // The new tool gets the application's own two images, not copies, and the middle of the view
    // both as a client point and as an image point.
    factory(this, app->m_pClipImage, app->m_pClipMask, center, at);
  });
  Invalidate(TRUE);
}

void COstrelView::OnPasteToLayer()
{
  CProgramState* app = ProgramState();
  COstrelDoc* doc = GetDocument();
  if (!app || !doc || !GetActiveLayer())
    return;
  RunCommand([&] {
    CWaitCursor wait;
    TakeClipboardBitmap(app);
    CTiledImage* clip = app->m_pClipImage;
    if (!clip || !app->m_pClipMask)
      return;
    // The layer needs its own copy of the pixels: the document takes over what AddLayer is given,
    // while the internal pair stays with the application for the next paste. The mask is not
    // applied, so the full rectangle arrives, with the white that CopySelection put in the
    // unselected places.
    auto layer = std::make_unique<CTiledImage>();
    layer->Create(clip->m_nWidth, clip->m_nHeight, clip->m_nBits, clip->m_nBits == 1 ? 0 : 0xFFFFFF);
    std::vector<BYTE> row(static_cast<size_t>(clip->m_nWidth) * clip->GetBytesPerPixel());
    for (int y = 0; y < clip->m_nHeight; ++y)
    {
      clip->ReadRow(row.data(), y);
      layer->WriteRow(row.data(), y);
    }
    CPaintContext::CopyImageSettings(layer.get(), clip);
    layer->FillDibHeader(layer->m_pDibHeader);
    doc->AddLayer(layer.release(), TRUE);
    UpdateScrollSizes();
  });
  Invalidate(TRUE);
}
