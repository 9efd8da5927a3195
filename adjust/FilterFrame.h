#pragma once
// The filter frame shared by delete noise, blur and seam colour: a tool
// without mouse work that owns a modeless dialog, previews its filter on the
// design view's display buffer, filters its layer in blocks on OK and then
// sends its own command again, so that a fresh tool with a fresh dialog
// comes back for another pass. The filters work on 8-bit continuous-tone
// grey layers (separation state 2); a filter is given as a run over an
// 8-bit picture and the margin of source pixels around a block it needs.
//
// No undo step is recorded: the writes only set the layer's modified flag.
// Esc in the progress of the apply (or any failure part way through) puts
// the layer's pixels back before the apply returns, and the Esc is shown as
// "User Break".
#include "imaging/PaintTool.h"

#include <functional>
#include <memory>

class CTimedProgressCtrl;

// What the frame asks of its dialog beyond being a page: OK follows the
// layer's kind.
class CFilterFramePage : public CToolPage
{
public:
  virtual void EnableOK(BOOL enable) = 0;
};

class CFilterFrameTool : public CPaintTool
{
public:
  ~CFilterFrameTool() override;

  // The dialog's layer becomes the new active layer; OK is enabled only for
  // a layer of separation state 2.
  void OnActiveLayerChanged(CTiledImage* image) override;
  // Draws when the hook's view is the dialog's view, its image is the
  // dialog's layer, the layer is 8-bit and Preview is on.
  void RenderPreview(COstrelView* view, CTiledImage* image, BITMAPINFO* info, BYTE* bits, int left, int top,
                     int right, int bottom) override;

  // OK (the dialog has hidden itself): the apply on the dialog's layer, a
  // repaint and the tool's own command sent to the main window.
  void OnOK();
  // The shared Cancel: the tool ends (command 745, after the dialog's
  // handler returned).
  static void OnCancel();
  // Repaints the tool's view (a setting changed with Preview on).
  void RefreshView();
  // Filters the whole layer as one picture would be: see ApplyFilterInBlocks.
  void Apply(CTiledImage* layer);

  CTiledImage* m_pLayer = nullptr; // the dialog's layer, null without a dialog
  BOOL m_bOkEnabled = FALSE;
  std::unique_ptr<CToolPage> m_pDialog;

  // The filter: the source pixels a block needs beyond its edges, and one
  // run over an 8-bit picture in place.
  virtual int Margin() const = 0;
  virtual BOOL PreviewOn() const = 0;
  // The passes the filter makes over a picture (its progress steps per row
  // and pass).
  virtual int Passes() const { return 1; }
  virtual void RunFilter(BYTE* pixels, int width, int height, int rowBytes, CTimedProgressCtrl* progress) const = 0;

protected:
  // Records the view and the command the tool sends again after OK.
  explicit CFilterFrameTool(UINT command);
  // Called by the derived constructor once its settings exist: with an
  // active layer, it becomes the dialog's layer and the dialog (page
  // factory dialogName) is made; without one there is no dialog.
  void CreateDialog(const char* dialogName);
  // The preview of the filter on the display buffer, whatever checks passed.
  void DrawPreview(COstrelView* view, BITMAPINFO* info, BYTE* bits);

  UINT m_nOwnCommand;
};

using PICTUREFILTER = std::function<void(BYTE* pixels, int width, int height, int rowBytes)>;

// The apply: a full copy of the layer is the source of the whole pass; the
// layer is cut into blocks one tile wide and one band of interleaved tiles
// high, each read from the copy with margin pixels on every side that is not
// at the layer's edge, filtered, and its own rows written into the layer
// with PutRow (the selection and the protected colours do not restrict it),
// so the result equals the filter run on the whole layer at once. A progress
// window over the layer's height steps to each band's first row; Esc there
// throws IDS_USER_BREAK. Esc or any failure puts the layer back as it was
// before the exception is passed on. 8-bit layers only; others are left
// alone.
void ApplyFilterInBlocks(CTiledImage* layer, int margin, const PICTUREFILTER& filter);

// The frame's preview on an 8-bit display buffer (bottom-up, rows padded to
// 4 bytes): below zoom 2 the filter runs on the display bytes; from zoom z >=
// 2 on the buffer shrunk to (width / z) x (height / z) with nearest
// neighbours, the result enlarged back over it the same way. A failed
// scaling leaves the buffer alone. The filter's progress window covers
// passes x the picture's rows.
void RenderFilterPreview(BITMAPINFO* info, BYTE* bits, int zoom, int passes,
                         const std::function<void(BYTE*, int, int, int, CTimedProgressCtrl*)>& filter);
