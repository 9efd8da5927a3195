#pragma once
// Registers the adjustment tools' factories (levels 20007, curves 32909,
// halftone colour replace 20024, rotate 32833, mirror 32905, flip 32936,
// repeat scroll 32973, split 20011); RegisterBuiltTools() calls it.
void RegisterAdjustTools();
