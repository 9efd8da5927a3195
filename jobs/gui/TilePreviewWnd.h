#pragma once
// CTilePreviewDlg: the tile preview (dialog 10019), a window of the
// print-job view shown beside the Tile window. It shows the part of the
// selected image's display image that the record prints, stretched over the
// whole client area, with the Tile window's cuts over it drawn with NOT: a
// band as wide as the overlap, or a line without one. A cut can be dragged;
// its limits and the widths it leaves are jobs/TileDialogRules.h.
#include "jobs/JobTiling.h"
#include "jobs/TileDialogRules.h"

#include <QImage>
#include <QWidget>

#include <functional>

class CTiledImage;

class CTilePreviewDlg : public QWidget
{
public:
  static constexpr int IDD = 10019;

  explicit CTilePreviewDlg(QWidget* parent = nullptr);

  // The image shown and the part of it (image pixels); cuts are the Tile
  // window's, read at every paint and changed by a drag.
  void SetImage(CTiledImage* image, const JOBTILEPART& part);
  void SetCuts(CTileCuts* cuts) { m_pCuts = cuts; }
  // Told after a drag changed the cuts.
  std::function<void()> m_onCutsChanged;
  // Told when the window is closed by its close box.
  std::function<void()> m_onClose;
  // The client height for a width at the image's proportion (height / width).
  void SetProportion(double ratio) { m_dRatio = ratio; }

  // What a paint shows: the image part scaled to the client (kept until the
  // image or the size changes), then the cuts and a dragged cut with NOT.
  QImage RenderFrame();

  // Mouse handling in client coordinates (the Qt events call these).
  void OnMouseMove(int x, int y, bool leftDown);
  void OnLButtonDown(int x, int y);
  void OnLButtonUp(int x, int y);

  CTiledImage* m_pImage = nullptr;
  JOBTILEPART m_part;
  int m_nColCut = -1, m_nRowCut = -1; // the cut under the cursor or dragged
  bool m_bDragging = false;
  POINT m_ptPress{-1, -1};
  POINT m_ptDrag{-1, -1};

protected:
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

private:
  JOBTILEAXIS Across() const;
  JOBTILEAXIS Along() const;
  const QImage& Picture();
  CTileCuts* m_pCuts = nullptr;
  double m_dRatio = 0;
  QImage m_picture; // the image part at the client size
};
