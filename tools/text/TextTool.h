#pragma once
// CTextTool (command 32974): sets a line of TrueType text into the active
// layer. Draw places a box in the middle of the view; the box moves, resizes
// by eight handles, turns by a ninth or by R and bends by the shape handle;
// the glyph outlines are previewed in green XOR; Space renders the text as
// one undo step and leaves the box where it is.
//
// The page (CCmdTextDlg, GUI half) sends its changes as keys: T font, D
// Draw, C and c spacing, S shape. Without a page the tool runs on its own
// defaults.
#include "imaging/PaintTool.h"
#include "tools/text/TextBox.h"
#include "tools/text/TextLayout.h"

constexpr UINT ID_TOOL_TEXT = 32974;
constexpr const char* TEXT_PAGE = "CCmdTextDlg";

// What the tool needs of its page.
class CTextPageLink
{
public:
  virtual ~CTextPageLink() = default;
  // The page's text, font, spacing, arrangement and fill into the layout.
  virtual void ReadSettings(CTextLayout& layout) = 0;
  // A font the tool cannot use: the page opens the font dialog again
  // (message 1930), once.
  virtual void FontRefused() = 0;
};

class CTextTool : public CPaintTool, public CTextLayout
{
public:
  CTextTool();
  ~CTextTool() override;

  void OnViewDraw(int mode, COstrelView* view, CDC* dc) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnMouseMove(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;

  CTextBox m_textBox;
  int m_nHit = TEXT_HIT_NONE;
  POINT m_ptDragOffset = {0, 0};
  POINT m_ptPress = {0, 0};
  BOOL m_bActive = FALSE;
  int m_nLayouts = 0; // layouts run (repaints lay out while active)

protected:
  void OnFontRefused() override;

private:
  CTiledImage* Layer() const;
  COstrelView* ActiveView() const;
  POINT ToClient(POINT image) const;
  POINT ToImage(POINT client) const;
  void ClientPoints(POINT (&out)[TEXT_BOX_POINTS]) const;
  void ReadPage();
  void SyncPlacement();
  void DrawBox();
  void DrawShapeHandle(CDC* dc);
  void DrawPreview();
  void Repaint();
  void Show();
  BOOL Layout();
  void PlaceAtScaleOne();
  void DrawAfterLayout();
};

// Registers the text tool's factory.
void RegisterTextTools();
// The library's registration: the text tool and the outline process (20033).
void RegisterTextLibrary();
