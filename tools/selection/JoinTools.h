#pragma once
// The join tools (Preprocess > Join vertically 32949, Join horizontally
// 32950): the constructor asks for a second image file, checks the depths,
// gives two 8-bit images one common palette and stacks both into a new
// layer that replaces the active one (the second image below, or to the
// right). The user then ties points of the first image to points of the
// second with pairs of ends; Space runs the seam warp (JoinAlongPoints),
// which bends the second image so that every pair meets, and the tool ends.
//
// The windows around the tool come through three seams the GUI installs
// (tests install their own): the file dialog, the document's replacement of
// its active layer, and (two-picture join) the opening of a new document.
#include "imaging/PaintTool.h"

#include <functional>
#include <memory>
#include <string>

class CTiledImage;

// "BitCount1 != BitCount2": the two images have different depths.
constexpr int IDS_JOIN_BITCOUNT = 1378;
// "Anti-alias ?"
constexpr int IDS_JOIN_ANTIALIAS = 142;
constexpr int JOIN_MAX_PAIRS = 1000;
constexpr int JOIN_SECOND_END = 10000; // m_nHit of a pair's second-image end

// The join's file dialog: the chosen path, empty when cancelled.
using JoinFileChooser = std::function<std::string()>;
JoinFileChooser SetJoinFileChooser(JoinFileChooser chooser);
// The view's document replaces its active layer by image (and deletes the
// old one), and the view updates its scroll sizes.
using JoinLayerSink = std::function<void(COstrelView* view, std::unique_ptr<CTiledImage> image)>;
JoinLayerSink SetJoinLayerSink(JoinLayerSink sink);

// The stacked layer of first and second (same depth): second below first
// (vertical) or to its right (horizontal), with the first image's settings.
// Two 8-bit images get one palette: the first's when both palettes agree on
// every colour, else at most 230 colours merged from both, each pixel
// mapped to its nearest common colour. Columns and rows beyond an image's
// own size keep the blank fill (white, index 255). Esc throws
// IDS_USER_BREAK; the images keep their pixels.
std::unique_ptr<CTiledImage> StackJoinImages(CTiledImage* first, CTiledImage* second, BOOL horizontal);

// The seam warp on stacked layer S holding first image W1 x H1 at (0, 0)
// and second image W2 x H2 at origin: pairs (P[i], Q[i]) tie first-image
// points to stacked positions in the second image. The result, or null when
// the join is refused (fewer than two pairs, two pairs on one column (row
// when horizontal), a second-image baseline of length 0). Esc throws
// IDS_USER_BREAK.
struct JOINGEOMETRY
{
  int nFirstWidth = 0, nFirstHeight = 0;
  int nSecondWidth = 0, nSecondHeight = 0;
  POINT ptSecondOrigin = {0, 0};
  BOOL bHorizontal = FALSE;
};
std::unique_ptr<CTiledImage> WarpJoinSeam(CTiledImage* S, const JOINGEOMETRY& g, const POINT* P, const POINT* Q, int n,
                                          BOOL antiAlias);

class CJoinStackTool : public CPaintTool
{
public:
  ~CJoinStackTool() override;

  void OnViewDraw(int mode, COstrelView* view, CDC* dc) override;
  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnMouseMove(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;
  void OnRButtonDown(UINT flags, int x, int y) override;
  void OnRButtonUp(UINT flags, int x, int y) override;
  void OnRButtonDblClk(UINT flags, int x, int y) override;
  void OnLButtonDblClk(UINT flags, int x, int y) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  // The join replaces the layer it works on and goes on with the active
  // one: it lets go of the first image.
  BOOL OnLayerDeleting(CTiledImage* layer) override;

  // The seam warp: 0 when the layer was joined and replaced, -1 when
  // refused (nothing changed).
  int JoinAlongPoints(const POINT* firstEnds, const POINT* secondEnds, BOOL antiAlias);

  COstrelView* m_pJoinView = nullptr; // null: inactive (cancelled, depths differ)
  CTiledImage* m_pFirstImage = nullptr;
  std::unique_ptr<CTiledImage> m_pSecondImage; // only while stacking
  int m_nFirstWidth = 0, m_nFirstHeight = 0;
  int m_nSecondWidth = 0, m_nSecondHeight = 0;
  POINT m_ptSecondOrigin = {0, 0};
  RECT m_rcFirst = {0, 0, 0, 0}, m_rcSecond = {0, 0, 0, 0}, m_rcStacked = {0, 0, 0, 0};
  int m_nResultWidth = 0, m_nResultHeight = 0;
  int m_nPairs = 0;
  POINT m_ptFirstEnd[JOIN_MAX_PAIRS] = {};
  POINT m_ptSecondEnd[JOIN_MAX_PAIRS] = {};
  int m_nHit = -1;
  POINT m_ptPress = {0, 0}, m_ptCurrent = {0, 0};
  POINT m_ptRubberFrom = {0, 0}, m_ptRubberTo = {0, 0};
  const BOOL m_bHorizontal;

protected:
  // The first phase: file, depth check, palette, stacking, replacement.
  explicit CJoinStackTool(BOOL horizontal);

private:
  // FALSE when the tool is inactive (it has ended itself) or the event
  // belongs to another view.
  BOOL Accepts();
  CTiledImage* Layer();
  POINT ToLayer(int x, int y);
  POINT ToClient(POINT layer);
  void XorLine(POINT from, POINT to);
  // The grab of a pair end by either button (step 1 of a press).
  void GrabEnd(int x, int y);
  // The grabbed end to client point (x, y) with its XOR line; FALSE when
  // the hit names no pair.
  BOOL MoveGrabbedEnd(int x, int y);
  // The grabbed end (moving) and the other end of its pair (fixed).
  POINT* MovingEnd();
  POINT* FixedEnd();
  BOOL m_bGrabbing = FALSE;
};

class CJoinVerticalTool : public CJoinStackTool
{
public:
  CJoinVerticalTool() : CJoinStackTool(FALSE) {}
};

class CJoinHorizontalTool : public CJoinStackTool
{
public:
  CJoinHorizontalTool() : CJoinStackTool(TRUE) {}
};

// The hit tolerance of pair ends in layer pixels at zoom z.
int JoinHitTolerance(int zoom);
