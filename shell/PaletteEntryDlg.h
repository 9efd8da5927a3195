#pragma once
// Editing one palette entry of the active layer. CMyColorDialog is the
// toolkit's colour dialog that writes the colour it shows into the edited
// entry while the user is still choosing, so that the design view shows the
// new colour at once; CPaletteEntryEdit is what the palette panel does around
// one run of it (the entries and the foreground colour remembered before,
// kept on OK, put back on Cancel), plain code over CAppState that tests drive
// without a screen.
#include "platform/core/Types.h"

#include <QColorDialog>

#include <functional>
#include <utility>
#include <vector>

class CAppState;
class CTiledImage;

// The colour dialog's custom colours, as many as it has.
constexpr int PALETTE_CUSTOM_COLORS = 16;

// Writes colour into entry index of image's palette; nothing (FALSE) for an
// image without a palette or an index outside it.
BOOL WritePaletteEntry(CTiledImage* image, int index, COLORREF colour);
COLORREF GetPaletteEntry(const CTiledImage* image, int index);

// The custom colours a Shift edit offers: entries index onwards of a table
// of count colours, at most 16 of them, none for an index outside the table.
std::vector<COLORREF> CustomColorsFrom(const std::function<COLORREF(int)>& entry, int count, int index);

// What OK writes: the chosen colour into entry index, then custom colours 0
// to k - 1 into entries index to index + k - 1 (custom colour 0 overwriting
// the chosen one), so that the custom colours are what ends up in the table.
std::vector<std::pair<int, COLORREF>> ChosenEntryWrites(int index, COLORREF chosen, const std::vector<COLORREF>& custom);

// A separated layer (separation type 2 or 3) whose colour ranges of more
// than one entry hold one of the entries first..first + count - 1 is no
// longer separated: its type becomes 0. Single-entry ranges stay separated.
void UnseparateEditedRanges(CTiledImage* image, int first, int count);

class CPaletteEntryEdit
{
public:
  // Remembers entry index of image (and with bCustom the entries the custom
  // colours come from) and the foreground colour.
  CPaletteEntryEdit(CAppState& app, CTiledImage* image, int index, BOOL bCustom);

  // The palette's entries offered as custom colours (empty without
  // bCustom); the dialog then edits nothing live.
  const std::vector<COLORREF>& GetCustomColors() const { return m_aCustom; }

  // OK: the entries take the chosen colour and custom colours (custom may
  // hold fewer than were offered), the layer is modified and loses its
  // separation where an edited entry lies in a range of several entries.
  void OnOK(COLORREF chosen, const std::vector<COLORREF>& custom);
  // Cancel: the entries the dialog may have written and the foreground
  // colour and index are what they were before it opened.
  void OnCancel();

  CTiledImage* m_pImage;
  int m_nIndex;

private:
  CAppState& m_app;
  BOOL m_bCustom;
  COLORREF m_crSavedFore;
  int m_nSavedForeIndex;
  std::vector<COLORREF> m_aSaved; // entries index onwards, as many as the custom colours (at least 1)
  std::vector<COLORREF> m_aCustom;
};

// The colour dialog of a palette entry: the toolkit's dialog, always with its
// full colour field, that hands every colour it shows to the entry being
// edited while it uses the toolkit's own custom colours.
class CMyColorDialog : public QColorDialog
{
public:
  // The dialog starts with initial and owner as its parent; flags are kept
  // for the callers' sake (the dialog is always fully open).
  CMyColorDialog(COLORREF initial, DWORD flags, QWidget* parent);
  ~CMyColorDialog() override;

  // Offers colours as the dialog's custom colours for this run; live
  // editing is then off. The toolkit's own custom colours come back when the
  // dialog goes.
  void SetCustomColors(const std::vector<COLORREF>& colours);
  // The custom colours as the dialog holds them now.
  static std::vector<COLORREF> GetCustomColors(int count);

  // The colour in the dialog's red, green and blue fields goes into the
  // edited entry (when the image has that entry), the owner hears of the
  // palette change and, while the foreground is a palette entry, the active
  // view repaints at once.
  void ApplyEdit();
  // The colour the dialog shows now.
  COLORREF GetColor() const;

  CTiledImage* m_pImage = nullptr;
  int m_nIndex = -1;
  // TRUE while the dialog uses the custom colours it was built with; live
  // editing works only then.
  BOOL m_pOwnCustColors = TRUE;
  BOOL m_bSavedWaitCursor = FALSE;
  // Told after each live edit (the owner's palette-changed message).
  std::function<void()> m_pfnOwnerChanged;

  void done(int result) override;

protected:
  void showEvent(QShowEvent* e) override;

private:
  void OnColorShown(const QColor& colour);
  std::vector<COLORREF> m_aSavedCustom;
  BOOL m_bCustomSwapped = FALSE;
  BOOL m_bOpened = FALSE;
};
