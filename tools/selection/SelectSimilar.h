#pragma once
// Select similar and Cancel selection: the two commands of the region tools'
// popup menu (and Edit > Select none for the second). Select similar
// replaces the selection by every pixel of the active layer whose colour
// occurs in it: on 8-bit layers by palette index, on 24-bit layers by the
// box of blue, green and red values the selected pixels span.
#include "platform/core/Types.h"

#include <memory>

class CTiledImage;
struct SELECTIONSTATE;

// The new mask of Select similar on layer for the selection sel, and where it
// goes (*origin, its top-left corner on the layer). Null when the selection
// holds no pixel of the layer (or the layer is 1-bit): the selection then
// stays as it is. Shows a progress window; Esc throws IDS_USER_BREAK and
// nothing is handed out.
std::unique_ptr<CTiledImage> BuildSimilarSelection(CTiledImage* layer, const SELECTIONSTATE& sel, POINT* origin);

// Select similar on the active layer and document, with "Enable the region"
// on and a mask present; otherwise nothing. Esc in the progress window throws
// IDS_USER_BREAK, and memory and file failures throw as well: the command's
// catch row shows them, and the old selection stays.
void SelectSimilar();
// Removes the active document's selection and repaints the view; without a
// document or a mask nothing happens.
void CancelSelection();

// The hidden owner of the region tools' popup commands: Select similar
// (20034) and Cancel selection (20036). A failure of Select similar is shown
// here (a thrown string id in its box; other failures end it quietly), and
// the old selection stays.
class CSelectSimilarDlg
{
public:
  static constexpr UINT kSelectSimilar = 20034;
  static constexpr UINT kCancelSelection = 20036;
  void OnCommand(UINT id);
  void OnSelectSimilar();
  void OnCancelSelection() { CancelSelection(); }
};

// Routes the region tools' popup menu to a CSelectSimilarDlg.
void InstallSelectSimilarPopup();
