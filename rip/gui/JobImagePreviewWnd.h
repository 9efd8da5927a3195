#pragma once
// CJobImagePreviewWnd: a RIP file's colour preview, fitted into the window
// with its aspect kept, in the Add New Job dialog and the RIP File Print
// dialog. As a job prints, the printed part of the preview (rows 0 to the
// progress row - 1) shows in negative.
#include "platform/core/Types.h"

#include <QImage>
#include <QRect>
#include <QWidget>

class CJobImagePreviewWnd : public QWidget
{
public:
  // The colour of the window around the picture.
  static constexpr QRgb kBackground = 0xFFD4D0C8; // RGB(212, 208, 200)

  explicit CJobImagePreviewWnd(QWidget* parent = nullptr);

  // Shows width x height pixels of blue, green, red bytes, top row first,
  // with no progress; null pixels clear the window.
  void SetImage(const BYTE* pixels, int width, int height);
  // Marks the preview printed down to row (clamped to the picture).
  void SetProgress(int row);
  // The displayed picture after a progress change: only the rows between
  // the previous and the new progress row change.
  void RedrawProgress();

  int GetProgress() const { return m_nRow; }
  // Where the picture is drawn: left, top, right, bottom inclusive.
  QRect FittedRect() const { return m_fitted; }
  // The picture as displayed, in its own size (null without one).
  const QImage& Displayed() const { return m_displayed; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void Fit();

  QImage m_preview;
  QImage m_displayed;
  QRect m_fitted;
  int m_nRow = 0;
  int m_nShownRow = 0; // the row the displayed picture is inverted to
};
