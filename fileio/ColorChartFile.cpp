/*
 * Saves an ink-indexed chart by copying its ink table into a local CImageFile before Save runs
 * there, and registers that function so that the colour code can call it.
 */
#include "fileio/ColorChartFile.h"

#include "fileio/ImageFile.h"

#include <cstring>

static_assert(ZUS_CHANNEL_LIST_SIZE == 1 + CHART_MAX_INKS && ZUS_INK_TABLE_SIZE == 256 * CHART_ENTRY_SIZE);

void WriteColorChartFile(const char* path, CTiledImage* image, const CHARTINKTABLE& table)
{
  CImageFile file;
  std::memcpy(file.m_InkChannels, table.aChannels, sizeof file.m_InkChannels);
  std::memcpy(file.m_InkTable, table.aEntries, sizeof file.m_InkTable);
  file.m_nInkKind = table.nKind;
  file.m_nInkMode = table.nMode;
  file.Save(path, image, 0);
}

void InstallColorChartWriter()
{
  SetColorChartWriter(WriteColorChartFile);
}
