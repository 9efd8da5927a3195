#pragma once
// Registers the adjustment tools' factories (levels 20007, curves 32909,
// halftone colour replace 20024, rotate 32833, mirror 32905, flip 32936,
// repeat scroll 32973, split 20011, Gaussian blur 20029, delete noise 32839,
// blur 32843, seam colour 32840, isolated noise 32953, masking coverage 20015,
// solid seam colour 32931, masking line 32912, image compute 32904, monochrome 32938, palette
// merge 32935); BuildProgram() calls it.
void RegisterAdjustTools();
