#pragma once
// Hands the main frame the halftone subsystem's windows: Trans (command
// 32948), Raster (32958) and Film Catalogue (32951) through the menu
// runners, and Raster Parameter on a right click over the RIP preview's
// tool-bar button, for the active design layer.
// Called once at start-up, with the application object made.
void InstallHalftoneDialogs();
// Takes the runners back out (tests).
void RemoveHalftoneDialogs();
