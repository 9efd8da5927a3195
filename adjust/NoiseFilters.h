#pragma once
// The window filters of the filter frame (FilterFrame.h) on continuous-tone
// grey layers, whose index 255 is the white background: "Delete noise"
// (command 32839) removes stray spots in and around the background, "Blur"
// (32843) takes the box mean while keeping white areas white, and "Seam
// color" (32840) grows the toned areas into the white around them.
//
// Every filter reads only the picture as it was before the pass (a pass of
// the seam colour reads the previous pass as a whole), clips its window to
// the picture (nothing is added beyond the edges) and writes every pixel,
// the last rows included. Pictures are 8-bit, rows rowBytes apart; the
// filters are symmetric top to bottom, so bottom-up display buffers run as
// they are.
#include "adjust/FilterFrame.h"

class CTimedProgressCtrl;

// --- Delete noise -----------------------------------------------------------

// Window half-size n and the background-count thresholds of modes 1..10
// (those of the full (2n+1)^2 window, also where the window is clipped).
struct NOISETHRESHOLDS
{
  int n;
  int high;
  int low;
};
NOISETHRESHOLDS DeleteNoiseThresholds(int mode);

struct DELETENOISESETTINGS
{
  int nMode = 1;          // edit 1102, 1..10
  BOOL bPreview = FALSE;  // 1065
  BOOL bAverage = TRUE;   // 1071
};

// t = the background pixels of the window: t > high gives background; a
// background pixel with t < low takes the mean (Average) or the largest of
// the window's other pixels, when it holds any; anything else is kept.
// progress, when given, is stepped per row and never cancels.
void DeleteNoisePicture(BYTE* pixels, int width, int height, int rowBytes, int mode, BOOL average,
                        CTimedProgressCtrl* progress = nullptr);

// --- Blur ------------------------------------------------------------------------

struct BLURSETTINGS
{
  int nMode = 1;          // edit 1102, 1..10 (the spin stops at 7)
  BOOL bPreview = FALSE;  // 1065
  BOOL bOutline = FALSE;  // 1080
};

// Window half-size n = mode; threshold T = (2n+1)^2 / 3.
int BlurThreshold(int mode);

// k = the white pixels of the window, v = the mean of the (clipped)
// window: a white pixel with k > T stays white, any other pixel becomes v,
// with Outline only where k > 0.
void BlurPicture(BYTE* pixels, int width, int height, int rowBytes, int mode, BOOL outline,
                 CTimedProgressCtrl* progress = nullptr);

// --- Seam colour -----------------------------------------------------------------

struct SEAMCOLORSETTINGS
{
  int nSize = 2;          // edit 1102, 0..30
  BOOL bSoft = TRUE;      // 1069
  BOOL bPreview = FALSE;  // 1065
};

// size passes; pass i looks at the plus shape (even i) or the 3 x 3 square
// (odd i): a white pixel takes the largest non-white value above 0 of its
// neighbourhood, with Soft faded towards white by max(size - i, 2). Size 0
// changes nothing. progress is stepped per row and pass.
void SeamColorPicture(BYTE* pixels, int width, int height, int rowBytes, int size, BOOL soft,
                      CTimedProgressCtrl* progress = nullptr);

// --- The tools -------------------------------------------------------------------

class CDeleteNoiseTool : public CFilterFrameTool
{
public:
  static constexpr UINT kCommand = 32839;
  CDeleteNoiseTool();
  DELETENOISESETTINGS m_settings;

protected:
  int Margin() const override;
  BOOL PreviewOn() const override { return m_settings.bPreview; }
  void RunFilter(BYTE* pixels, int width, int height, int rowBytes, CTimedProgressCtrl* progress) const override;
};

class CBlurTool : public CFilterFrameTool
{
public:
  static constexpr UINT kCommand = 32843;
  CBlurTool();
  // The blur previews the active layer of the active view whatever layer
  // the dialog had, and takes it as the dialog's layer.
  void RenderPreview(COstrelView* view, CTiledImage* image, BITMAPINFO* info, BYTE* bits, int left, int top,
                     int right, int bottom) override;
  BLURSETTINGS m_settings;

protected:
  int Margin() const override;
  BOOL PreviewOn() const override { return m_settings.bPreview; }
  void RunFilter(BYTE* pixels, int width, int height, int rowBytes, CTimedProgressCtrl* progress) const override;
};

class CSeamColorTool : public CFilterFrameTool
{
public:
  static constexpr UINT kCommand = 32840;
  CSeamColorTool();
  SEAMCOLORSETTINGS m_settings;

protected:
  int Margin() const override;
  int Passes() const override { return m_settings.nSize > 0 ? m_settings.nSize : 1; }
  BOOL PreviewOn() const override { return m_settings.bPreview; }
  void RunFilter(BYTE* pixels, int width, int height, int rowBytes, CTimedProgressCtrl* progress) const override;
};
