#pragma once
// CLevelsTool (Image > Levels..., command 20007): a tool without mouse work
// that owns the levels dialog (made through the page factory "CLevelsDlg";
// without one the tool runs on its settings alone), previews the settings on
// the view's display buffer and commits them to the layer on OK.
#include "adjust/Levels.h"
#include "imaging/PaintTool.h"

#include <memory>

class CLevelsTool : public CPaintTool
{
public:
  CLevelsTool();
  ~CLevelsTool() override;

  void RenderPreview(COstrelView* view, CTiledImage* image, BITMAPINFO* info, BYTE* bits, int left, int top,
                     int right, int bottom) override;

  // OK: commits the settings to the active layer. TRUE when the tool is to
  // end (command 745); FALSE after a user break, which is shown and leaves
  // the written block rows in the undo step. Without an active layer nothing
  // changes.
  BOOL OnOK();
  // Repaints the tool's view (every change of the settings).
  void RefreshView();

  CTiledImage* m_pImage = nullptr; // the active layer when the tool was made
  LEVELSSETTINGS m_settings;       // the dialog's data
  std::unique_ptr<CToolPage> m_pDialog;
};
