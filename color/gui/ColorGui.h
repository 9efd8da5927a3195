#pragma once
// The library's registration: the design view's colour commands, Measure
// colour (20041), ColorMeter Setup (20043), the ICC profile choice (20046),
// the test card (20023) and the colour adjust data (32978, 32979).
void RegisterColorGui();
