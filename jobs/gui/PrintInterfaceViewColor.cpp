// Colour combine, the colour sample of ink images and Edit > Print Marks of
// the print-job view: the dialogs of the colour code ask, the layout does.
#include "color/gui/ColorBlockMeasureDlg.h"
#include "color/gui/ColorCombineDlg.h"
#include "color/gui/PrintColorSampleDlg.h"
#include "jobs/gui/PrintInterfaceView.h"
#include "platform/gui/ErrorBoxes.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/ModalDialog.h"

namespace {

constexpr UINT ID_COLOR_COMBINE = 20158;
constexpr UINT ID_PRINT_MARKS = 20166;
// Sent by no menu or button of the workspace; kept for callers that post it.
constexpr UINT ID_COLOR_BLOCK_MEASURE = 20184;

// Both dialogs hand their settings to the layout through this field-by-field copy, so a field
// added to the two structs must be copied here too or the layout never receives it.
JOBCOLORSAMPLE JobSampleOf(const COLORSAMPLESETTINGS& s)
{
  JOBCOLORSAMPLE j;
  j.bPrint = s.bPrint;
  j.dWidth = s.dWidth;
  j.dHeight = s.dHeight;
  j.dDistance = s.dDistance;
  j.dFontSize = s.dFontSize;
  j.dGapBlocks = s.dGapBlocks;
  j.dGapBlockFont = s.dGapBlockFont;
  j.nPosition = s.nPosition;
  return j;
}

} // namespace

// Runs from the initializer of m_bColorCommands, which is declared before m_layout, so the layout
// is not constructed yet: the body may only register lambdas that reach it later through this.
bool CPrintInterfaceView::RegisterColorCommands()
{
  OnCommand(ID_COLOR_COMBINE, [this] { OnColorCombine(); });
  OnUpdateCommandUI(ID_COLOR_COMBINE, [this](CCmdUI* ui) {
    ui->Enable(m_layout.m_pSelImage && !m_layout.m_pSelImage->IsMark());
  });
  OnCommand(ID_PRINT_MARKS, [this] {
    RunCommand([this] { m_layout.OnPrintMarks(); });
    UpdateScrollSizes();
    Invalidate(TRUE);
  });
  OnUpdateCommandUI(ID_PRINT_MARKS, [this](CCmdUI* ui) {
    const CPlacedImage* target = m_layout.PrintMarksTarget();
    ui->Enable(target != nullptr);
    // Checked while the selected image prints its marks.
    ui->SetCheck(target && target->m_bPrintMarks ? 1 : 0);
  });
  OnCommand(ID_COLOR_BLOCK_MEASURE, [this] { RunColorBlockMeasureDlg(this); });
  return true;
}

void CPrintInterfaceView::OnColorCombine()
{
  CPlacedImage* p = m_layout.m_pSelImage;
  if (!p || p->IsMark())
    return;
  // Tested before the refusal, so an ink image goes to its sample dialog and gets no refusal
  // message.
  if (CJobLayout::IsFileOfType(p, ".zus"))
  {
    OnPrintColorSample();
    return;
  }
  if (const char* refusal = m_layout.ColorCombineRefusal(p))
  {
    AfxMessageBox(refusal, MB_OK);
    return;
  }
  CColorCombineDlg dlg(this);
  // The empty check comes first, so m_pChannels[0] is read only when there is a colour list; an
  // empty list gives 0, as does a first channel other than 5.
  dlg.m_nPlanes = !p->m_pColorList.empty() && p->m_pChannels[0] == 5 ? 1 : 0;
  const std::vector<CColorEntry> list =
      p->m_nColorMode == 2 ? CopyColorReplaceList(p->m_pColorList, p->m_pChannels[0]) : p->m_pColorList;
  // Palette and entry count go together: without an image the dialog gets null and 0, otherwise
  // the image's palette and 256.
  dlg.OnInitDialog(list, p->m_pImage ? p->m_pImage->m_pPalette : nullptr, p->m_pImage ? 256 : 0,
                   p->m_pszFileName ? *p->m_pszFileName : std::string(), p);
  if (RunModalDialog(&dlg) != IDOK)
    return;
  const JOBCOLORSAMPLE sample = JobSampleOf(dlg.m_settings);
  RunCommand([&] { m_layout.ApplyColorCombine(p, dlg.m_list, sample); });
  UpdateScrollSizes();
  Invalidate(TRUE);
}

void CPrintInterfaceView::OnPrintColorSample()
{
  // The guard is repeated because this public handler can also be called without going through
  // OnColorCombine.
  CPlacedImage* p = m_layout.m_pSelImage;
  if (!p || p->IsMark())
    return;
  CPrintColorSampleDlg dlg(this);
  dlg.OnInitDialog(p);
  if (RunModalDialog(&dlg) != IDOK)
    return;
  // The lambda refers to p and dlg in this stack frame, so it has to run before the function
  // returns.
  RunCommand([&] { m_layout.ApplyPrintColorSample(p, JobSampleOf(dlg.m_settings)); });
  UpdateScrollSizes();
  Invalidate(TRUE);
}
