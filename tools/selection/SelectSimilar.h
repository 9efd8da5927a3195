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

// Select similar on the active document, with "Enable the region" on and a
// mask present; otherwise nothing. Failures are shown in one message box and
// leave the old selection.
void SelectSimilar();
// Removes the active document's selection and repaints the view; without a
// document or a mask nothing happens.
void CancelSelection();
