#pragma once
// The library's registration: the design view's printer commands,
// DigitalPrinter Setup (20042), Output size adjust (20148), the Package
// Generator (20187) and Install Printer (20188).
void RegisterRipGui();
