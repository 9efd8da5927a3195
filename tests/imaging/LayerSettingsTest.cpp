/*
 * Checks how a layer's settings are stored as bytes in two layouts, direct and tagged, and how
 * they pass into and out of an image. Sample builds a record with recognisable values, a writer
 * turns it into a byte buffer, and the tests then look at little-endian numbers at fixed offsets
 * or hand the buffer to the matching reader. Writer and reader must be of the same layout, since
 * the fields after the first colour ranges lie at different offsets. Further tests cover buffers
 * shorter than a full record.
 */
#include "imaging/LayerSettings.h"
#include "imaging/TiledImage.h"
#include "platform/core/ByteOrder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Only the count follows sepColors; all 50 ranges are filled whatever it is, so entries beyond the
// count can be told from zeros. Entry 49 is {245, 5}.
LAYERSETTINGS Sample(int sepColors)
{
  LAYERSETTINGS s;
  s.crColor = 0x00123456;
  s.nSepType = 3;
  s.nSepColors = sepColors;
  for (int i = 0; i < 50; ++i)
  {
    s.aSepRange[i][0] = 5 * i;
    s.aSepRange[i][1] = i % 5 + 1;
  }
  s.nDropNum = 1;
  s.nDropDen = 3;
  s.nRepeatType = 11;
  s.nMaskRuns[0] = 17;
  s.nMaskRuns[1] = 4;
  return s;
}

} // namespace

// The 50 ranges of 8 bytes run from offset 12 to 412, five more numbers follow up to 432, and the
// last 16 bytes are zero.
TEST(LayerSettings, DirectOrderPutsEveryFieldAtItsOffset)
{
  LAYERSETTINGS s = Sample(50);
  // Filled with 0xEE so that the zeros expected at the end must have been written.
  std::vector<BYTE> b(LAYERSETTINGS_SIZE, 0xEE);
  WriteLayerSettingsDirect(s, b.data());
  EXPECT_EQ(b[0], 0x56);
  EXPECT_EQ(b[2], 0x12);
  EXPECT_EQ(GetLE32s(&b[4]), 3);
  EXPECT_EQ(GetLE32s(&b[8]), 50);
  EXPECT_EQ(GetLE32s(&b[12 + 8 * 49]), 245);
  EXPECT_EQ(GetLE32s(&b[16 + 8 * 49]), 5);
  EXPECT_EQ(GetLE32s(&b[412]), 1);
  EXPECT_EQ(GetLE32s(&b[416]), 3);
  EXPECT_EQ(GetLE32s(&b[420]), 11);
  EXPECT_EQ(GetLE32s(&b[424]), 17);
  EXPECT_EQ(GetLE32s(&b[428]), 4);
  for (int i = 432; i < 448; ++i)
    EXPECT_EQ(b[i], 0) << i;
}

// The first part has room for 20 ranges, from offset 12 to 172. A count of 26 is therefore stored
// as 20 at offset 8 plus 6 in byte 195, and the remaining ranges go on at offset 208, where 30 of
// them end exactly at 448.
TEST(LayerSettings, TaggedOrderCarriesCountsAboveTwentyInTheTagByte)
{
  LAYERSETTINGS s = Sample(26);
  std::vector<BYTE> b(LAYERSETTINGS_SIZE);
  WriteLayerSettingsTagged(s, b.data(), b.size());
  EXPECT_EQ(GetLE32s(&b[8]), 20);
  EXPECT_EQ(GetLE32s(&b[12 + 8 * 19]), 95);
  EXPECT_EQ(GetLE32s(&b[172]), 1);
  EXPECT_EQ(GetLE32s(&b[176]), 3);
  EXPECT_EQ(GetLE32s(&b[180]), 11);
  EXPECT_EQ(GetLE32s(&b[184]), 17);
  EXPECT_EQ(GetLE32s(&b[188]), 4);
  EXPECT_EQ(b[192], 0x6E);
  EXPECT_EQ(b[193], 0x65);
  EXPECT_EQ(b[194], 0x00);
  EXPECT_EQ(b[195], 6);
  EXPECT_EQ(GetLE32s(&b[208]), 100) << "entry 20 starts the second part";

  LAYERSETTINGS few = Sample(3);
  WriteLayerSettingsTagged(few, b.data(), b.size());
  EXPECT_EQ(static_cast<signed char>(b[195]), -17) << "below 20 the tag byte goes negative";
  LAYERSETTINGS back;
  ReadLayerSettingsTagged(b.data(), b.size(), back);
  EXPECT_EQ(back.nSepColors, 3) << "a negative tag byte is not added";
}

// Writes, reads and writes again; comparing the two buffers also covers bytes that no single check
// names.
TEST(LayerSettings, EveryOrderRoundTripsByteForByte)
{
  struct Case
  {
    const char* what;
    std::size_t size;
    bool tagged;
    int sepColors;
  } cases[] = {
    {"direct", 448, false, 50},
    {"tagged 448", 448, true, 50},
    {"tagged 448, few colours", 448, true, 7},
    {"tagged 208", 208, true, 20},
  };
  for (const Case& c : cases)
  {
    LAYERSETTINGS s = Sample(c.sepColors);
    std::vector<BYTE> first(c.size), second(c.size);
    if (c.tagged)
      WriteLayerSettingsTagged(s, first.data(), c.size);
    else
      WriteLayerSettingsDirect(s, first.data());
    LAYERSETTINGS back;
    if (c.tagged)
      ReadLayerSettingsTagged(first.data(), c.size, back);
    else
      ReadLayerSettingsDirect(first.data(), c.size, back);
    if (c.tagged)
      WriteLayerSettingsTagged(back, second.data(), c.size);
    else
      WriteLayerSettingsDirect(back, second.data());
    EXPECT_EQ(first, second) << c.what;
    EXPECT_EQ(back.nSepColors, c.sepColors) << c.what;
    EXPECT_EQ(back.nRepeatType, 11) << c.what;
    // The last counted range is the one most likely to be lost, such as entry 49, which the tagged
    // layout keeps in its second part.
    EXPECT_EQ(back.aSepRange[c.sepColors - 1][0], s.aSepRange[c.sepColors - 1][0]) << c.what;
  }
}

TEST(LayerSettings, ShortRecordsKeepTheDefaultsOfAnAbsentRecord)
{
  LAYERSETTINGS s = Sample(30);
  std::vector<BYTE> b(LAYERSETTINGS_SIZE);
  WriteLayerSettingsTagged(s, b.data(), b.size());
  LAYERSETTINGS back;
  ReadLayerSettingsTagged(b.data(), 208, back); // a reader told the record is 208 bytes
  EXPECT_EQ(back.nSepColors, 30);
  EXPECT_EQ(back.aSepRange[20][0], 0) << "entries 20.. lie beyond a 208-byte record";
  // Room for three ranges of the second part: entries 20 to 22 are read, with 22 * 5 = 110, and
  // entry 23 is not.
  ReadLayerSettingsTagged(b.data(), 208 + 8 * 3, back);
  EXPECT_EQ(back.aSepRange[22][0], 110);
  EXPECT_EQ(back.aSepRange[23][0], 0);

  WriteLayerSettingsDirect(s, b.data());
  // Twelve bytes end after the count. The earlier read left 3 and 11 in back, so the 1s expected
  // below show that the reader puts defaults in place of old values.
  ReadLayerSettingsDirect(b.data(), 12, back);
  EXPECT_EQ(back.nSepColors, 30);
  EXPECT_EQ(back.nDropDen, 1);
  EXPECT_EQ(back.nRepeatType, 1);
}

TEST(LayerSettings, ImageTakesAndGivesItsSettings)
{
  CTiledImage img;
  LAYERSETTINGS s = Sample(2);
  img.SetLayerSettings(s);
  EXPECT_EQ(img.m_crColor, 0x00123456u);
  EXPECT_EQ(img.m_nSepType, 3);
  EXPECT_EQ(img.m_aSepRange[1].first, 5);
  EXPECT_EQ(img.m_nDropDen, 3);
  EXPECT_EQ(img.m_nRepeatType, 11);
  LAYERSETTINGS out;
  img.GetLayerSettings(out);
  // The mask runs are filled in by hand, so the comparison below says nothing about whether the
  // image keeps them.
  out.nMaskRuns[0] = 17;
  out.nMaskRuns[1] = 4;
  std::vector<BYTE> a(448), b(448);
  WriteLayerSettingsDirect(s, a.data());
  WriteLayerSettingsDirect(out, b.data());
  // All 448 bytes are compared although the count is only 2, so the image must carry the ranges
  // beyond the count as well.
  EXPECT_EQ(a, b);
}
