/*
 * Pins the range separation: a pixel's weighted distance from a picked centre becomes an index
 * from 0 at the centre up to 255, and the layer, the preview and the black plate are judged by
 * that index. The tests go from the hue arithmetic and RangeIndex up to SeparateRange, whose
 * pixels are compared with RangeIndex on the same colours. The rest covers the preset file: its
 * bytes, round trip, interrupted saves and refused input. A RANGESEPARATION carries the state
 * through it all, and comparing it whole shows that a refused or ignored action changed nothing.
 */
#include "platform/core/StringIds.h"
#include "separation/RangeSeparate.h"
#include "separation/SpxPreset.h"
#include "tests/separation/SeparationFixture.h"
#include "tests/support/KilledSaves.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

namespace {

class RangeSeparateTest : public SeparationTest
{
};

TEST_F(RangeSeparateTest, HueDeltaWrapsIntoHalfATurn)
{
  // Half a turn comes out as -180, not 180. 10 - 350 is -340 and gains a turn to give 20; 350 + 60
  // is 410 and loses one to give 50. Inputs outside 0 to 359 must work, because range ends are
  // stored as values such as -70.
  const int cases[][3] = {{10, 350, 20}, {350, 10, -20}, {0, 180, -180}, {-70, 290, 0}, {380, 10, 10}, {350, -60, 50}};
  for (const auto& c : cases)
    EXPECT_EQ(HueDelta(c[0], c[1]), c[2]) << c[0] << " - " << c[1];
}

TEST_F(RangeSeparateTest, IndexGrowsWithTheWeightedDistanceFromTheCentre)
{
  RANGESEPARATION r;
  r.m_nLightCenter = 100;
  r.m_nLightLow = 0;
  r.m_nLightHigh = 200;
  // With the centre at 100 and the end at 200, lightness 150 is half way: 0.5 x 255 = 127.5,
  // rounded to 128. Past the end the index is 255 even at gain 0, but an end that coincides with
  // the centre leaves no distance to measure against and adds nothing.
  struct Case
  {
    const char* what;
    double highGain;
    int lightHigh;
    int l;
    int want;
  } cases[] = {
      {"the centre", 1, 200, 100, 0},
      {"half way, gain 1", 1, 200, 150, 128},
      {"at the end", 1, 200, 200, 255},
      {"gain 0 inside", 0, 200, 150, 0},
      {"gain 0 past the end", 0, 200, 220, 255},
      {"end at the centre adds nothing", 1, 100, 150, 0},
  };
  for (const Case& c : cases)
  {
    r.m_dGain[kGainLightHigh] = c.highGain;
    r.m_nLightHigh = c.lightHigh;
    // Hue and saturation sit on their centres and add nothing, which leaves lightness alone to
    // decide the index.
    EXPECT_EQ(RangeIndex(r, r.m_nHueCenter, r.m_nSatCenter, c.l), c.want) << c.what;
  }
  // Hue across 0: centre 10, low end 350 (-20): hue 0 is half way down.
  RANGESEPARATION h;
  h.m_nHueCenter = 10;
  h.m_nHueLow = 350;
  // Hue 0 is -10 from the centre and the low end is -20, so 127.5 rounds to 128 again. Without the
  // wrap, 0 - 10 and 350 - 10 would point in opposite directions.
  EXPECT_EQ(RangeIndex(h, 0, h.m_nSatCenter, h.m_nLightCenter), 128);
}

TEST_F(RangeSeparateTest, PickAndBlackPlate)
{
  RANGESEPARATION r;
  PickRangeCentre(r, RGB(40, 0, 240)); // hue 300 + 200 x 60 / 240
  // The ends lie 60 to either side and are kept wrapped: 350 - 60 = 290 is stored as -70, and 350
  // + 60 = 410 as 50.
  EXPECT_EQ((std::vector<int>{r.m_nHueCenter, r.m_nHueLow, r.m_nHueHigh}), (std::vector<int>{350, -70, 50}));
  EXPECT_EQ((std::vector<int>{r.m_nSatLow, r.m_nSatHigh, r.m_nLightLow, r.m_nLightHigh}),
            (std::vector<int>{0, 255, 0, 255}));

  // Uneven gains, so that switching the plate off has to bring back the values in use and not some
  // defaults.
  r.m_dGain[kGainHueLow] = 0.37;
  r.m_dGain[kGainLightHigh] = 0.61;
  const RANGESEPARATION before = r;
  CRangeBlackPlate plate;
  plate.Set(r, TRUE);
  EXPECT_EQ(r.m_dGain[kGainHueLow], 0);
  EXPECT_EQ(r.m_dGain[kGainLightHigh], 0.61) << "the lightness gains stay";
  // Hue 90 is 100 away from the picked 350, beyond the end at 60, and still the index is 0: hue
  // and saturation drop out on the plate.
  EXPECT_EQ(RangeIndex(r, 90, 200, 0), 0) << "only lightness counts";
  const RANGESEPARATION on = r;
  plate.Pick(r, RGB(255, 0, 0));
  EXPECT_EQ(r, on) << "picks are ignored while the plate is on";
  // Set zeroed the gain in r itself, so the 0.37 can come back only from what the plate kept when
  // it was switched on. The same plate object must therefore serve both calls.
  plate.Set(r, FALSE);
  EXPECT_EQ(r, before);
}

TEST_F(RangeSeparateTest, NewLayerHoldsTheIndicesUnderTheRamp)
{
  RANGESEPARATION r;
  PickRangeCentre(r, RGB(0, 0, 255)); // blue, hue 0
  const std::vector<BYTE> px = {255, 0, 0, 255, 255, 255, 128, 0, 0, 0, 255, 0};
  auto src = Make24(2, 2, px);
  auto layer = SeparateRange(*src, r);
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->m_nBits, 8);
  EXPECT_EQ(layer->m_nSepType, 2);
  EXPECT_EQ(layer->m_crColor, RangeCentreColour(r));
  const std::vector<BYTE> got = Pixels(*layer);
  // The expected index is worked out pixel by pixel from the settings in r, so the check holds
  // whatever the default gains are.
  for (size_t i = 0; i < 4; ++i)
  {
    int hsl[3];
    PageHslOfBytes(&px[i * 3], hsl);
    EXPECT_EQ(got[i], RangeIndex(r, hsl[0], hsl[1], hsl[2])) << i;
  }
  EXPECT_EQ(got[0], 0);
  EXPECT_EQ((std::vector<int>{layer->m_pPalette[255].rgbBlue, layer->m_pPalette[255].rgbRed}),
            (std::vector<int>{255, 255}));

  // An indexed source maps its palette.
  auto indexed = Make8(2, 1, {3, 4});
  // Entries 3 and 4 repeat the first two pixels above, blue and white, so both source depths must
  // give the same indices.
  indexed->m_pPalette[3] = {255, 0, 0, 0};
  indexed->m_pPalette[4] = {255, 255, 255, 0};
  auto mapped = SeparateRange(*indexed, r);
  ASSERT_TRUE(mapped);
  EXPECT_EQ(Pixels(*mapped), (std::vector<BYTE>{got[0], got[1]}));

  auto bits1 = std::make_unique<CTiledImage>();
  bits1->Create(2, 2, 1, 0);
  EXPECT_FALSE(SeparateRange(*bits1, r)) << "1-bit layers change nothing";
}

TEST_F(RangeSeparateTest, EscAddsNoLayerAtEitherDepth)
{
  RANGESEPARATION r;
  auto true24 = Make24(1, 3, std::vector<BYTE>(9, 80));
  auto indexed = Make8(1, 3, {1, 2, 3});
  for (CTiledImage* src : {true24.get(), indexed.get()})
  {
    // Made anew inside the loop, so that each depth meets a break of its own.
    CEscAtStep esc(2);
    std::unique_ptr<CTiledImage> layer;
    try
    {
      layer = SeparateRange(*src, r);
      // ADD_FAILURE does not return, so the other depth is still tried; FAIL would leave the whole
      // test here.
      ADD_FAILURE() << src->m_nBits << " bits: no break";
    }
    catch (int id)
    {
      EXPECT_EQ(id, IDS_USER_BREAK);
    }
    // The throw comes before the assignment, so the pointer is still null and no partial layer
    // gets out.
    EXPECT_FALSE(layer);
  }
}

TEST_F(RangeSeparateTest, PreviewRecoloursByIndex)
{
  RANGESEPARATION r;
  PickRangeCentre(r, RGB(0, 0, 255));
  RGBQUAD table[256];
  RangePreviewTable(r, FALSE, table);
  BITMAPINFOHEADER h{};
  h.biWidth = 1;
  // A negative height means rows run from the top down. One 24-bit pixel takes 3 bytes and its row
  // is padded to 4, so the 9s in the data are padding and must survive.
  h.biHeight = -2;
  h.biBitCount = 24;
  std::vector<BYTE> bits = {255, 0, 0, 9, 0, 255, 0, 9};
  RangePreview(r, FALSE, h, nullptr, bits.data());
  int hsl[3];
  const BYTE green[3] = {0, 255, 0};
  PageHslOfBytes(green, hsl);
  const RGBQUAD& a = table[0];
  const RGBQUAD& b = table[RangeIndex(r, hsl[0], hsl[1], hsl[2])];
  EXPECT_EQ(bits, (std::vector<BYTE>{a.rgbBlue, a.rgbGreen, a.rgbRed, 9, b.rgbBlue, b.rgbGreen, b.rgbRed, 9}));

  RGBQUAD palette[256] = {};
  palette[0] = {255, 0, 0, 0};
  h.biBitCount = 8;
  // At 8 bits the palette is recoloured in place and the pixels are not needed, so the bits
  // pointer may be null here.
  RangePreview(r, TRUE, h, palette, nullptr);
  EXPECT_EQ((std::vector<int>{palette[0].rgbBlue, palette[0].rgbRed}), (std::vector<int>{0, 0})) << "grey 0";
  EXPECT_EQ(palette[1].rgbGreen, 255) << "black is past every end: white";
}

// A preset laid out field by field, independently of the writer.
std::vector<BYTE> GoldenPreset(const RANGESEPARATION& r)
{
  // The text field takes 256 bytes, padded with zeros; nine 4-byte integers follow from 256 and
  // nine 8-byte gains from 292, and 292 + 72 = 364.
  std::vector<BYTE> g(364, 0);
  const std::string text = "spx Quorvan Color Separation Data File V1.00";
  std::copy(text.begin(), text.end(), g.begin());
  // Grouped as low ends, centres and high ends, each in the order hue, saturation, lightness.
  const int values[9] = {r.m_nHueLow,  r.m_nSatLow,  r.m_nLightLow,  r.m_nHueCenter, r.m_nSatCenter,
                         r.m_nLightCenter, r.m_nHueHigh, r.m_nSatHigh, r.m_nLightHigh};
  // Low byte first. The cast to unsigned gives a negative value a defined bit pattern: -70 is
  // 0xFFFFFFBA and is stored as BA FF FF FF.
  for (int i = 0; i < 9; ++i)
    for (int b = 0; b < 4; ++b)
      g[256 + 4 * i + b] = static_cast<BYTE>(static_cast<uint32_t>(values[i]) >> (8 * b));
  for (int i = 0; i < 9; ++i)
  {
    uint64_t bits;
    std::memcpy(&bits, &r.m_dGain[i], 8);
    for (int b = 0; b < 8; ++b)
      g[292 + 8 * i + b] = static_cast<BYTE>(bits >> (8 * b));
  }
  return g;
}

TEST_F(RangeSeparateTest, PresetBytesAndRoundTrip)
{
  RANGESEPARATION r;
  r.m_nHueLow = -70;
  r.m_nHueCenter = 350;
  r.m_nHueHigh = 50;
  r.m_nSatCenter = 17;
  r.m_dGain[kGainSatLow] = 0.25;
  r.m_dGain[kGainLightCentre] = 0.125;
  const std::vector<BYTE> bytes = WriteSpxPreset(r);
  EXPECT_EQ(bytes, GoldenPreset(r));

  const std::string path = (std::filesystem::path(::testing::TempDir()) / "range.spx").string();
  ASSERT_TRUE(SaveSpxPreset(path, r));
  EXPECT_EQ(std::filesystem::file_size(path), 364u);
  RANGESEPARATION back;
  EXPECT_EQ(LoadSpxPreset(path, &back), SpxLoad::Loaded);
  EXPECT_EQ(back, r);
  std::filesystem::remove(path);

  std::vector<BYTE> tail = bytes;
  tail[100] = 'x'; // after the text, inside its field
  // One byte beyond the 364 is accepted as well: the reader needs enough data, not an exact
  // length.
  tail.push_back(1);
  EXPECT_TRUE(ReadSpxPreset(tail.data(), tail.size(), &back));
}

// A save killed at any point leaves the old preset or the new one, never an
// emptied or half-written file.
TEST_F(RangeSeparateTest, AKilledPresetSaveLeavesTheOldOrTheNewPreset)
{
  RANGESEPARATION old, fresh;
  old.m_nSatCenter = 10;
  fresh.m_nSatCenter = 200;
  fresh.m_dGain[kGainSatLow] = 0.5;
  const std::vector<BYTE> oldBytes = WriteSpxPreset(old);
  // A folder of its own: two test runs at once must not kill each other's saves.
  TempDir dir;
  const std::string path = dir.File("killed.spx");
  const KILLEDSAVES r = KillSavesAtRandom(path, std::string(oldBytes.begin(), oldBytes.end()),
                                          [&] { SaveSpxPreset(path, fresh); }, 300);
  // Gives the next check its weight: if few saves were stopped midway, finding no broken file
  // would prove little.
  EXPECT_GT(r.stopped, 200);
  EXPECT_EQ(r.broken, 0) << r.example.size() << " bytes";
}

TEST_F(RangeSeparateTest, RefusedPresetsChangeNothing)
{
  RANGESEPARATION good;
  good.m_nSatCenter = 40;
  const std::vector<BYTE> bytes = WriteSpxPreset(good);
  // Changes one integer of a valid preset, so that the altered value is the sole reason for a
  // refusal.
  const auto withInt = [&](size_t at, int32_t v) {
    std::vector<BYTE> b = bytes;
    for (int k = 0; k < 4; ++k)
      b[at + k] = static_cast<BYTE>(static_cast<uint32_t>(v) >> (8 * k));
    return b;
  };
  const auto withGain = [&](int i, double v) {
    std::vector<BYTE> b = bytes;
    std::memcpy(&b[292 + 8 * static_cast<size_t>(i)], &v, 8);
    return b;
  };
  std::vector<BYTE> signature = bytes;
  signature[43] = '1'; // "V1.01"
  // Offset 256 + 4 is the low saturation end and 256 + 32 the high lightness end. The 300 bytes
  // hold all the integers but just one gain. NaN needs a case of its own because both g < 0 and g
  // > 1 are false for it.
  struct Case
  {
    const char* what;
    std::vector<BYTE> data;
  } cases[] = {
      {"signature", signature},
      {"truncated in the gains", std::vector<BYTE>(bytes.begin(), bytes.begin() + 300)},
      {"empty", {}},
      {"saturation 256", withInt(256 + 4, 256)},
      {"lightness -1", withInt(256 + 4 * 8, -1)},
      {"gain 1.5", withGain(2, 1.5)},
      {"gain -0.1", withGain(0, -0.1)},
      {"gain NaN", withGain(4, std::numeric_limits<double>::quiet_NaN())},
      {"gain infinite", withGain(8, std::numeric_limits<double>::infinity())},
  };
  const std::string path = (std::filesystem::path(::testing::TempDir()) / "refused.spx").string();
  for (const Case& c : cases)
  {
    RANGESEPARATION r;
    r.m_nHueCenter = 33;
    const RANGESEPARATION before = r;
    {
      // The inner scope closes the stream, so the bytes have reached the file before it is loaded.
      std::ofstream f(path, std::ios::binary | std::ios::trunc);
      f.write(reinterpret_cast<const char*>(c.data.data()), static_cast<std::streamsize>(c.data.size()));
    }
    EXPECT_EQ(LoadSpxPreset(path, &r), SpxLoad::BadData) << c.what;
    // The whole file has to be checked before r is written; values copied over one by one until a
    // bad one turned up would show here.
    EXPECT_EQ(r, before) << c.what;
  }
  std::filesystem::remove(path);
}

} // namespace
