/*
 * Edits palette entries of an image while the user is still choosing, and settles the result
 * afterwards. CPaletteEntryEdit takes its snapshot of the entries and the foreground in its
 * constructor, so it has to be built before the dialog can show a new colour. The dialog then
 * sends shown colours through OnColorShown and ApplyEdit into the image, and one call of OnOK or
 * OnCancel finishes the run. Since done() may still write after a cancel, OnCancel belongs after
 * the dialog has closed. Custom colours offered to the dialog must be read back before its
 * destructor restores the old ones.
 */
#include "shell/PaletteEntryDlg.h"

#include "imaging/AppState.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "design/OstrelView.h"
#include "workbench/ColorControls.h"

#include <algorithm>
#include <iterator>

BOOL WritePaletteEntry(CTiledImage* image, int index, COLORREF colour)
{
  // The bounds are checked here for the callers' sake: OnOK and OnCancel loop over entries without
  // testing the image or the index themselves.
  if (!image || !image->m_pPalette || index < 0 || index >= image->GetPaletteSize())
    return FALSE;
  RGBQUAD& q = image->m_pPalette[index];
  q.rgbRed = GetRValue(colour);
  q.rgbGreen = GetGValue(colour);
  q.rgbBlue = GetBValue(colour);
  return TRUE;
}

COLORREF GetPaletteEntry(const CTiledImage* image, int index)
{
  // A missing entry reads as 0, which is also black, so the result alone cannot tell the two
  // apart.
  if (!image || !image->m_pPalette || index < 0 || index >= image->GetPaletteSize())
    return 0;
  const RGBQUAD& q = image->m_pPalette[index];
  return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

std::vector<COLORREF> CustomColorsFrom(const std::function<COLORREF(int)>& entry, int count, int index)
{
  std::vector<COLORREF> colours;
  if (index < 0)
    return colours;
  // With 256 entries, index 250 offers the six entries 250 to 255, while index 10 offers sixteen,
  // 10 to 25.
  for (int i = index; i < count && i < index + PALETTE_CUSTOM_COLORS; ++i)
    colours.push_back(entry(i));
  return colours;
}

std::vector<std::pair<int, COLORREF>> ChosenEntryWrites(int index, COLORREF chosen, const std::vector<COLORREF>& custom)
{
  // The order of the pairs matters because the later write wins: index 5 with two custom colours
  // gives writes to 5, 5 and 6, and entry 5 ends up with custom colour 0.
  std::vector<std::pair<int, COLORREF>> writes{{index, chosen}};
  for (std::size_t k = 0; k < custom.size(); ++k)
    writes.emplace_back(index + static_cast<int>(k), custom[k]);
  return writes;
}

void UnseparateEditedRanges(CTiledImage* image, int first, int count)
{
  if (!image || (image->m_nSepType != 2 && image->m_nSepType != 3))
    return;
  // The stored count is held to the array's size, so the loop cannot run past m_aSepRange.
  const int ranges = std::clamp(image->m_nSepColors, 0, static_cast<int>(std::size(image->m_aSepRange)));
  for (int k = 0; k < ranges; ++k)
  {
    const SEPRANGE& r = image->m_aSepRange[k];
    // Both spans are half open. A range of 4 from entry 10 covers 10 to 13: an edit of entry 13
    // meets it (13 < 14 and 10 < 14), an edit of entry 14 does not.
    if (r.count > 1 && first < r.first + r.count && r.first < first + count)
    {
      // The type belongs to the whole layer, so the first range hit settles it.
      image->m_nSepType = 0;
      return;
    }
  }
}

// --- CPaletteEntryEdit --------------------------------------------------------------------------

CPaletteEntryEdit::CPaletteEntryEdit(CAppState& app, CTiledImage* image, int index, BOOL bCustom)
  : m_pImage(image), m_nIndex(index), m_app(app), m_bCustom(bCustom), m_crSavedFore(app.m_crForeColor),
    m_nSavedForeIndex(app.m_nForeIndex)
{
  const int size = image ? image->GetPaletteSize() : 0;
  auto entry = [image](int i) { return GetPaletteEntry(image, i); };
  if (bCustom)
    m_aCustom = CustomColorsFrom(entry, size, index);
  // At least one colour is saved, so a plain edit can be undone too; an index outside the palette
  // saves 0, which WritePaletteEntry refuses to write back.
  m_aSaved = m_aCustom.empty() ? std::vector<COLORREF>{entry(index)} : m_aCustom;
}

void CPaletteEntryEdit::OnOK(COLORREF chosen, const std::vector<COLORREF>& custom)
{
  std::vector<COLORREF> offered = m_bCustom ? custom : std::vector<COLORREF>{};
  // Never more custom colours back than entries were offered: the rest of
  // the dialog's custom colours belong to no entry.
  if (offered.size() > m_aCustom.size())
    offered.resize(m_aCustom.size());
  for (const auto& [i, colour] : ChosenEntryWrites(m_nIndex, chosen, offered))
    WritePaletteEntry(m_pImage, i, colour);
  if (!m_pImage)
    return;
  m_pImage->m_bModified = TRUE;
  // The chosen colour is written even when no custom colours were offered, hence a count of at
  // least 1.
  UnseparateEditedRanges(m_pImage, m_nIndex, std::max<int>(1, static_cast<int>(offered.size())));
}

void CPaletteEntryEdit::OnCancel()
{
  for (std::size_t k = 0; k < m_aSaved.size(); ++k)
    WritePaletteEntry(m_pImage, m_nIndex + static_cast<int>(k), m_aSaved[k]);
  // The dialog moved the foreground along with the entry (and the palette
  // change may have matched it to an entry); a cancelled edit leaves no
  // trace of either.
  m_app.m_crForeColor = m_crSavedFore;
  m_app.m_nForeIndex = m_nSavedForeIndex;
}

// --- CMyColorDialog -----------------------------------------------------------------------------

CMyColorDialog::CMyColorDialog(COLORREF initial, DWORD /*flags*/, QWidget* parent) : QColorDialog(parent)
{
  // Our own widget, so that every colour it shows reaches us; the desktop's
  // dialog would tell only the final one.
  setOption(QColorDialog::DontUseNativeDialog, true);
  // The initial colour is set before the signal is connected, so opening the dialog does not count
  // as an edit.
  setCurrentColor(QColor::fromRgb(ColorRefToQRgb(initial)));
  connect(this, &QColorDialog::currentColorChanged, this, [this](const QColor& c) { OnColorShown(c); });
}

CMyColorDialog::~CMyColorDialog()
{
  // The toolkit shares its custom colours between all colour dialogs of the program, so the
  // offered ones must not outlive this one.
  if (m_bCustomSwapped)
    for (int i = 0; i < static_cast<int>(m_aSavedCustom.size()); ++i)
      QColorDialog::setCustomColor(i, QColor::fromRgb(ColorRefToQRgb(m_aSavedCustom[i])));
}

void CMyColorDialog::SetCustomColors(const std::vector<COLORREF>& colours)
{
  // Saved on the first call alone: a second call would otherwise save the colours offered by the
  // first.
  if (!m_bCustomSwapped)
  {
    m_aSavedCustom = GetCustomColors(QColorDialog::customCount());
    m_bCustomSwapped = TRUE;
  }
  for (int i = 0; i < QColorDialog::customCount(); ++i)
  {
    const COLORREF c = i < static_cast<int>(colours.size()) ? colours[i] : RGB(255, 255, 255);
    QColorDialog::setCustomColor(i, QColor::fromRgb(ColorRefToQRgb(c)));
  }
  // From here on neither OnColorShown nor done() writes to the entry.
  m_pOwnCustColors = FALSE;
}

std::vector<COLORREF> CMyColorDialog::GetCustomColors(int count)
{
  std::vector<COLORREF> colours;
  for (int i = 0; i < count && i < QColorDialog::customCount(); ++i)
    colours.push_back(QRgbToColorRef(QColorDialog::customColor(i).rgb()));
  return colours;
}

COLORREF CMyColorDialog::GetColor() const
{
  return QRgbToColorRef(currentColor().rgb());
}

void CMyColorDialog::ApplyEdit()
{
  WritePaletteEntry(m_pImage, m_nIndex, GetColor());
  if (m_pfnOwnerChanged)
    m_pfnOwnerChanged();
  CPaintHost& host = PaintHost();
  // Tested after the owner was told, because its handling of the palette change may have altered
  // the foreground index.
  if (AppState().m_nForeIndex >= 0)
    if (COstrelView* view = host.GetActiveView())
    {
      host.InvalidateView(view, nullptr, FALSE);
      if (host.IsViewWindow(view))
        view->repaint();
    }
}

void CMyColorDialog::OnColorShown(const QColor& colour)
{
  if (!m_pOwnCustColors)
    return;
  // The foreground changes before ApplyEdit, so the owner's callback finds it and the entry
  // already in step.
  AppState().m_crForeColor = QRgbToColorRef(colour.rgb());
  ApplyEdit();
}

void CMyColorDialog::showEvent(QShowEvent* e)
{
  QColorDialog::showEvent(e);
  // A dialog hidden and shown again gets here twice; saving again would replace the view's real
  // setting with the FALSE set below.
  if (m_bOpened)
    return;
  m_bOpened = TRUE;
  // Live repaints of the view would otherwise show the wait cursor at every
  // move of the mouse.
  CPaintHost& host = PaintHost();
  if (COstrelView* view = host.GetActiveView(); view && host.IsViewWindow(view))
  {
    m_bSavedWaitCursor = view->m_bWaitCursorOnDraw;
    view->m_bWaitCursorOnDraw = FALSE;
  }
}

void CMyColorDialog::done(int result)
{
  QColorDialog::done(result);
  // The toolkit's cancel leaves the last colour shown in the fields; it
  // reaches the entry here, and the caller decides what stays.
  if (result != QDialog::Accepted && m_pOwnCustColors)
    ApplyEdit();
  CPaintHost& host = PaintHost();
  // Without a showEvent nothing was saved, and m_bOpened keeps the default from being written to
  // the view.
  if (COstrelView* view = host.GetActiveView(); m_bOpened && view && host.IsViewWindow(view))
    view->m_bWaitCursorOnDraw = m_bSavedWaitCursor;
}
