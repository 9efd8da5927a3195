#pragma once
// Ink-indexed chart images: an 8-bit CTiledImage whose 256 palette indices
// each carry an ink combination, the screen colour of such a combination,
// and the hand-over of a chart to the .zus writer.
//
// A colour entry is 25 bytes, as the .zus ink table stores it: blue, green,
// red of the mix, 0, the number of ink channels, then up to 20 amounts in
// percent in ascending ink id order. Index 254 is the text ink, 255 the paper.
#include "imaging/TiledImage.h"
#include "platform/core/Types.h"

#include <string>

class CInkDefineTable;

constexpr int CHART_MAX_INKS = 20;
constexpr int CHART_ENTRY_SIZE = 25;
constexpr int CHART_TEXT_INDEX = 254;
constexpr int CHART_PAPER_INDEX = 255;

// One named-colour record of a chart image (the print marks save them with
// their images).
struct CHARTCOLORRECORD
{
  BYTE aBlock1[20];
  BYTE aBlock2[20];
  double dLevel = 90.0;
  BYTE bFlag1 = 0;
  BYTE bFlag2 = 1;
  short nNumber1 = -1;
  short nNumber2 = -1;
  std::string strName1;
  std::string strName2;

  CHARTCOLORRECORD();
};

class CColorChartImage : public CTiledImage
{
public:
  // Every colour entry and palette entry white with no ink, every record
  // fresh; one record in use.
  CColorChartImage();
  ~CColorChartImage() override;

  BYTE m_ColorEntries[256][CHART_ENTRY_SIZE];
  CHARTCOLORRECORD m_Records[256];
  int m_nRecordCount = 1;
};

// The .zus ink table a chart is saved with: the channel list (count and one
// ink id per channel, ascending), the 256 colour entries and the two kind
// values of the .zus writer.
struct CHARTINKTABLE
{
  BOOL bPresent = FALSE;
  BYTE aChannels[1 + CHART_MAX_INKS] = {};
  BYTE aEntries[256 * CHART_ENTRY_SIZE] = {};
  int nKind = 2;
  int nMode = 0;
};

// Sets the channel count to the greatest ink count (byte 4) of the 256
// entries, 0 when all are 0. Null does nothing.
void ComputeColorTableMaxLevel(CHARTINKTABLE* table);

// Makes colour entry and palette entry e of the image the combination of n
// amounts (percent) of the inks ids: the pairs sorted by id, at most 20 kept
// (the entry has room for no more), amounts held to 0..100, the display
// colour by MixInkColorsToRgb; entry e gets its own named-colour record
// (entry number e, e - 1, level 100, both flags set). An entry outside
// 0..255 or a null image does nothing.
void SetInkCombinationEntry(const short* amounts, const short* ids, int n, CColorChartImage* image, int e);

// The screen colour of an ink combination, blue, green, red: the first four
// channels are cyan, magenta, yellow and black whatever their ids, each
// further channel the kind-1 ink of that id in the ink table set below (its
// Lab colour at the channel's coverage), weighted by its share of the total
// amount; an id that is no kind-1 ink counts as white. Fewer than four
// channels count the missing ones as 0. The signature is fileio's
// InkMixFunction, so the program installs it with SetInkMixFunction.
void MixInkColorsToRgb(BYTE out[3], const short* values, const short* ids, int count);

// The ink table MixInkColorsToRgb looks the extra inks up in (the
// application's, set at start-up); null for none. Returns the previous one.
const CInkDefineTable* SetInkMixTable(const CInkDefineTable* table);
const CInkDefineTable* GetInkMixTable();

// Saving a chart as .zus belongs to the image files, which the colour code
// cannot link; they install the writer (fileio/ColorChartFile.h). It throws
// the image files' failures. Without one, saving throws IDS_FILE_TYPE_ERROR.
using ColorChartWriter = void (*)(const char* path, CTiledImage* image, const CHARTINKTABLE& table);
ColorChartWriter SetColorChartWriter(ColorChartWriter writer);
void SaveColorChart(const char* path, CTiledImage* image, const CHARTINKTABLE& table);
