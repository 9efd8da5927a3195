#pragma once
// CGaussianBlurTool (command 20029 "Gaussian blur"): a tool without mouse
// work that owns the modeless dialog "CGaussianBlurDlg" (339: radius slider,
// Preview), blurs the visible part of its layer on every repaint while
// Preview is on, and blurs the active layer on OK. Without the dialog (engine
// tests) it runs on its settings alone.
#include "imaging/PaintTool.h"

#include <memory>

struct GAUSSIANBLURSETTINGS
{
  int nRadius = 1;       // slider 1138, 1..100, 1 whenever the dialog opens
  BOOL bPreview = TRUE;  // check box 1124
};

class CGaussianBlurTool : public CPaintTool
{
public:
  // Takes the active layer as the preview's image, makes the dialog and
  // repaints the view.
  CGaussianBlurTool();
  ~CGaussianBlurTool() override;

  void RenderPreview(COstrelView* view, CTiledImage* image, BITMAPINFO* info, BYTE* bits, int left, int top,
                     int right, int bottom) override;

  // OK: blurs the layer that is active now (when the blur takes it), then
  // command 745 ends the tool and the view repaints. A failure is shown
  // with its box after the layer was put back.
  void OnOK();
  // Cancel: command 745 and a repaint; the layer stays as it is.
  void OnCancel();
  // Repaints the tool's view (Preview toggled, the slider let go).
  void RefreshView();

  CTiledImage* m_pPreviewImage = nullptr;
  GAUSSIANBLURSETTINGS m_settings;
  std::unique_ptr<CToolPage> m_pDialog;
};

// The preview: the area of the display buffer (bottom-up rows padded to 4
// bytes; 3 bytes a pixel for a 24-bit layer, one index for an 8-bit one)
// blurred with sigma, columns then rows in a top-down copy. With a selection
// the area is the selection rectangle cut to the drawn part, and display
// pixels over an unselected layer pixel (mask 255) keep their value. sigma is
// not scaled by the zoom: the preview blurs displayed pixels.
void RenderGaussianPreview(COstrelView* view, CTiledImage* image, BITMAPINFO* info, BYTE* bits, const RECT& drawn,
                           double sigma);
