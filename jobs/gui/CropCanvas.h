#pragma once
// CCropCanvas: the crop canvas (dialog 444), a window showing the whole
// image (or the repeat group) scaled into its client area with the crop
// rectangle and its eight handles. A press inside moves the rectangle, on a
// handle resizes it, elsewhere draws a new one (jobs/CropDialogRules.h).
// The rectangle and handles are drawn with the device context's NOT
// operation over the picture, which is scaled once per size: a repaint while
// dragging only copies it and draws the outlines.
#include "jobs/CropDialogRules.h"

#include <QImage>
#include <QWidget>

#include <functional>

class CCropCanvas : public QWidget
{
public:
  static constexpr int IDD = 444;
  CCropCanvas();

  // What the client area shows: picture at its own resolution, standing for
  // widthCm x heightCm. keepAspect: a resize keeps the frame's aspect (a
  // single image).
  void SetPicture(QImage picture, double widthCm, double heightCm, bool keepAspect);
  // The rectangle (client px); an empty one shows none.
  void SetCropRect(const RECT& rc);
  const RECT& GetCropRect() const { return m_rcCrop; }
  JOBCROPCANVAS Geometry() const;

  // The frame as a repaint draws it: the scaled picture with the outlines.
  const QImage& RenderFrame();

  // After a drag: the rectangle it left.
  std::function<void(const RECT&)> m_onRelease;
  // The window's close box.
  std::function<void()> m_onClose;

  // Drag state, as the cursor and mouse handlers keep it.
  POINT m_aptHandle[8] = {};
  RECT m_rcMove = {};
  POINT m_ptDown = {-1, -1};
  BOOL m_bInside = FALSE, m_bOnHandle = FALSE;
  int m_nHandle = -1;
  BOOL m_bNewRect = FALSE, m_bMoving = FALSE, m_bSizing = FALSE;

protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

private:
  void UpdateCursor(POINT pt);
  void Rescale();
  QImage m_picture;
  QImage m_scaled; // the picture at the client size
  QImage m_back;   // the frame drawn last
  double m_dWidthCm = 0, m_dHeightCm = 0;
  bool m_bKeepAspect = false;
  RECT m_rcCrop = {};
};

// The display image of a record as a picture (palette images through their
// palette).
QImage CropPictureOf(CTiledImage* image);
