#pragma once
// What the main frame's Edit, Image and Preprocess commands do to a design
// document, free of windows so that tests reach it: the selection commands,
// the depth and grey conversions, Reverse, Palette sort and the whole-image
// turns. The frame's handlers add the dialogs and message boxes around them
// (MainFrameMenus.cpp). Failures travel as the program's exceptions; an
// operation stopped with Esc (IDS_USER_BREAK) leaves the document as it was.
#include "platform/core/Types.h"

class COstrelDoc;
class CTiledImage;
class CTrueColorToIndexed;

// The active view's design document and its active layer, or null.
COstrelDoc* GetActiveDesign();
CTiledImage* GetActiveDesignLayer();
// Repaints the active view, when there is one.
void RepaintActiveView();

// --- Selection ------------------------------------------------------------------

// Select all: a mask selecting the whole active layer, traced, and the
// region flag set.
void SelectWholeLayer(COstrelDoc* doc);
// Select inverse is offered for a document with a mask and an active layer
// that is not shown repeated (repeat on with a repeat type above 0).
BOOL CanInvertSelection(COstrelDoc* doc);
// The layer outside the selection becomes the selection, cropped to what it
// selects; a selection of the whole layer leaves none. The region flag stays.
void InvertSelection(COstrelDoc* doc);
// Select none: the mask, its rectangle and outline go.
void ClearSelection(COstrelDoc* doc);

// --- Conversions (each marks its result modified) --------------------------------

// 24 to 8 bits: a new 8-bit layer converted by converter (the dialog's
// settings), made active and shown alone in the document's first view.
void AddIndexedLayer(COstrelDoc* doc, CTrueColorToIndexed& converter);
// 8 to 24 bits: the same with a 24-bit copy through the palette.
void AddTrueColorLayer(COstrelDoc* doc);
// 8 to grayscale, in place.
void ConvertLayerToGray(COstrelDoc* doc);
// 24 to grayscale: a grey 8-bit copy, active and shown alone. Esc adds nothing.
void AddGrayLayer(COstrelDoc* doc);
// 1 to 8 bits: an 8-bit copy, active. TRUE when a layer was added.
BOOL AddEightBitLayer(COstrelDoc* doc);
// Reverse: the active layer inverted.
void ReverseLayer(COstrelDoc* doc);
// Palette sort: positions 1..254 by use; the fourth byte of every entry
// cleared; the layer marked modified. Returns the first position from 1 that
// no pixel uses (255 when all are used), -1 without an 8-bit active layer.
int SortLayerPalette(COstrelDoc* doc);
// Tells the palette panel and the tool property sheet that the layer or its
// palette changed, and repaints the active view.
void RefreshAfterConversion(COstrelDoc* doc);

// --- Whole-image turns ---------------------------------------------------------------

// The Preprocess turns by command id: 20039 180 degrees, 20037 90 clockwise,
// 20038 90 counter-clockwise (each in place of the active layer), 20014 45
// degrees of an 8-bit layer (added as the active layer and shown alone).
// FALSE for another id or without a fitting active layer.
BOOL TurnActiveLayer(COstrelDoc* doc, UINT nID);
