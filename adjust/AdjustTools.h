#pragma once
// Registers the adjustment tools' factories (levels 20007, curves 32909,
// halftone colour replace 20024, rotate 32833); RegisterBuiltTools() calls it.
void RegisterAdjustTools();
