#pragma once
// CMyPropertyPage: what the seed colour picker (a tool) asks of the
// colour-separation page it picks colours for. The separation pages are
// property pages of the GUI; their common base derives from this as well as
// from the toolkit page, so the engine tool reaches the page without Qt. The
// active page registers itself in AppState().m_pColorPickPage while it is
// active.
#include "platform/core/Types.h"

class COstrelView;
class CTiledImage;

// Sent to the page with wParam = the picked COLORREF and lParam = one of the
// SEED_PICK_ kinds.
constexpr UINT WM_SEED_COLOR_PICKED = 1126; // WM_USER + 102
constexpr int SEED_PICK_DRAG = 0;           // an average while the button is held
constexpr int SEED_PICK_PRESS = 1;          // the pixel under the press
constexpr int SEED_PICK_RELEASE = 2;        // the closing colour at the release

class CMyPropertyPage
{
public:
  virtual ~CMyPropertyPage() = default;
  // The page's message handler; the page decides what each pick does.
  virtual long SendMessage(UINT message, DWORD wParam, long lParam) = 0;
  // Draws the page's live preview into the view's composed picture of image
  // (the display bitmap of the visible layer rectangle) before it is shown.
  virtual void RenderPreview(COstrelView* /*view*/, CTiledImage* /*image*/, BITMAPINFO* /*info*/, BYTE* /*bits*/,
                             int /*left*/, int /*top*/, int /*right*/, int /*bottom*/)
  {
  }
};
