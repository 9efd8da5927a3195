#pragma once
// CMaskingCoverageTool ("Masking coverage", command 20015): copies every
// pixel of the masking colour the spacing away, across the masking lines
// (down for Horizontal lines, right for Vertical ones, up and left for a
// negative spacing), and with Auto mask fills every area touching the two
// edges the lines run between with the masking colour. 1-, 8- and 24-bit
// layers; one undo step for copies and fills together. The colour comes
// from a click on the view or a foreground pick; the dialog (page
// "CMaskingCoverageDlg") holds direction, spacing and Auto mask.
#include "imaging/PaintTool.h"

#include <functional>
#include <memory>

class CTiledImage;

constexpr int IDS_MASKING_OUT_OF_RANGE = 62690; // "Out of range, to continue ?"
constexpr int IDS_MASKING_NO_AUTO_MASK = 62691; // "Out of range, unable to Auto mask !"

struct MASKINGSETTINGS
{
  int nDirection = 0; // 0 Horizontal lines (copies go down or up), 1 Vertical (right or left)
  int nSpacing = 0;
  BOOL bAutoMask = FALSE;
};

// The masking colour: an index of a 1- or 8-bit layer, or a COLORREF that a
// 24-bit layer's blue, green and red must all match.
struct MASKINGCOLOR
{
  COLORREF cr = 0xFFFFFFFF;
  int nIndex = -1;
};

// The boxes of a run: question TRUE asks Yes / No (IDYES or IDNO back),
// FALSE shows a warning with OK.
using MaskingBox = std::function<int(int stringId, BOOL question)>;

// The whole command on image: check pass, the out-of-range question, one
// merged undo step holding the layer, the copy pass and the auto fill.
// FALSE when nothing was done (no layer of 1, 8 or 24 bits, or No).
BOOL RunMaskingCoverage(CTiledImage* image, const MASKINGSETTINGS& settings, const MASKINGCOLOR& colour,
                        const MaskingBox& box);

class CMaskingCoverageTool : public CPaintTool
{
public:
  CMaskingCoverageTool();
  ~CMaskingCoverageTool() override;

  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnNotify(int code, int a, int b) override;

  // OK with the dialog's settings: the run on the active layer and a
  // repaint of the active view. The tool stays current.
  void OnOK(const MASKINGSETTINGS& settings);
  // Cancel: the tool ends (command 745).
  void OnCancel();
  // The index as the dialog shows it: valid for the layer's depth, else -1.
  int ShownIndex() const;
  // Both a colour and an edited spacing: OK may run.
  BOOL CanRun() const { return (m_nState & 3) == 3; }

  MASKINGCOLOR m_color;
  int m_nState = 0; // bit 0 a colour chosen, bit 1 the spacing edited
  MaskingBox m_box; // the host's boxes unless the dialog sets its own
  // Set by the dialog: repaints its swatch, index and OK.
  std::function<void()> m_refreshDialog;
  std::unique_ptr<CToolPage> m_pDialog;

private:
  void SetColor(COLORREF cr, int index);
};
