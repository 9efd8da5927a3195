#pragma once
// CCopyPaletteTool: copies a run of palette entries from one layer to
// another. Clicks in design views choose, in turn, the source and the target
// (the clicked view's active layer); the modeless dialog (CCmdCopyPaletteDlg)
// edits the run and its Copy copies source entries Start..End to the target
// from its own Start on, repaints both views and the palette bar and ends the
// tool. Not recorded in the undo ring.
#include "imaging/PaintTool.h"

#include <memory>

class CTiledImage;

// The dialog of the tool; the GUI registers a factory under this name. It is
// shown on its own, not in the tool property sheet.
constexpr const char* COPYPALETTE_DIALOG = "CCmdCopyPaletteDlg";

// Copies entry start + k of the source into entry targetStart + k of the
// target while the source entry is at most end and the target entry at most
// 255; target entries below 0 are no entries and are skipped with their
// source entries. Marks the target modified when anything is copied and
// returns the number of entries copied.
int CopyPaletteRange(const CTiledImage& source, CTiledImage& target, int start, int end, int targetStart);

// What the dialog offers the tool: a repaint of its texts and Copy button.
class CCopyPaletteLink
{
public:
  virtual ~CCopyPaletteLink() = default;
  virtual void RefreshChoice() = 0;
};

class CCopyPaletteTool : public CPaintTool
{
public:
  CCopyPaletteTool();
  ~CCopyPaletteTool() override;

  // Chooses the source or the target, whichever is next.
  void OnLButtonDown(UINT flags, int x, int y) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
  // A layer chosen in a view that closes is forgotten.
  void OnViewDestroyed(COstrelView* view) override;

  // The dialog's Copy, after its edits were read: copies when both layers
  // still exist, then repaints and ends the tool. A layer deleted or closed
  // since it was chosen is forgotten, and nothing happens, as when it was
  // never chosen. The number of entries copied, -1 when a layer is missing.
  int Copy();
  // The dialog's Cancel: ends the tool.
  void Cancel();
  // The layers as far as they still exist (a vanished one is forgotten).
  CTiledImage* Source();
  CTiledImage* Target();
  CToolPage* GetDialog() const { return m_pDialog.get(); }

  CTiledImage* m_pSource = nullptr;
  CTiledImage* m_pTarget = nullptr;
  COstrelView* m_pSourceView = nullptr;
  COstrelView* m_pTargetView = nullptr;
  BOOL m_bChooseTarget = FALSE;
  int m_nStart = 0;
  int m_nEnd = 0;
  int m_nTargetStart = 230;

private:
  void RefreshDialog();
  std::unique_ptr<CToolPage> m_pDialog;
};
