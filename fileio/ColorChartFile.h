#pragma once
// Saving ink-indexed chart images (color/ColorChart.h) as .zus: the colour
// code hands its charts over through the writer this installs.
#include "color/ColorChart.h"

// Writes the image with the table's channel list, colour entries and kind
// values through CImageFile::Save (the type follows the extension); throws
// the image files' failures.
void WriteColorChartFile(const char* path, CTiledImage* image, const CHARTINKTABLE& table);

// Installs WriteColorChartFile as the colour code's chart writer.
void InstallColorChartWriter();
