#pragma once
// The design view's test-card and colour adjust commands: 20023 draws the
// test card into the active layer, 32978 turns a scan of the printed card into
// a colour adjust data file (.caf), 32979 corrects the active layer with such
// a file. (32977, printing the card, is the view's own print mode.) Each
// changes the layer in place and opens no undo step.
class COstrelView;

// Needs a document, an active layer and a layer shown; "Image must be 24
// bits." for another depth.
void OnGenerateTestCard(COstrelView* view);
// 0 when the file was written, -1 after Cancel or any failure (its own box
// shown first where it has one).
int WriteColorAdjustFile(COstrelView* view);
// WriteColorAdjustFile, closed by "Failed to Read Image Adjust Data." unless
// it succeeded.
void OnCreateColorAdjustData(COstrelView* view);
// 0 when the layer was corrected, -1 after Cancel ("No color adjust data
// file.") or any failure.
int AdjustImageColors(COstrelView* view);
// AdjustImageColors, closed by "Failed to Adjust Image Color." unless it
// succeeded.
void OnAdjustImage(COstrelView* view);
