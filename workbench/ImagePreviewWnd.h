#pragma once
// CImagePreviewWnd: a child window that shows one image scaled to fit,
// centred on grey. It owns the image: owners set m_pImage directly (deleting
// the one before) and repaint; the window deletes it when it goes.
#include "platform/gui/Wnd.h"

#include <QImage>
#include <QRect>
#include <QWidget>

class CTiledImage;

// Where an image of imageWidth x imageHeight is drawn in a client area:
// as wide as the client when the image is relatively wider, else as high,
// the other side in proportion (integer arithmetic, at least 1 pixel),
// centred.
QRect PreviewFitRect(int imageWidth, int imageHeight, int clientWidth, int clientHeight);

// part of image (image pixels) stretched over target, a rectangle of
// picture; false when nothing was drawn (the picture is then unchanged).
bool DrawImagePart(CTiledImage* image, const QRect& part, QImage* picture, const QRect& target);

// The picture of the window: clientWidth x clientHeight filled with
// RGB(188, 188, 188), the image (when there is one) scaled into its place.
QImage RenderPreviewPicture(CTiledImage* image, int clientWidth, int clientHeight);

class CImagePreviewWnd : public QWidget, public CWnd
{
public:
  explicit CImagePreviewWnd(QWidget* parent = nullptr);
  ~CImagePreviewWnd() override;

  CTiledImage* m_pImage = nullptr; // owned

protected:
  void paintEvent(QPaintEvent*) override;
};
