/*
 * Checks the separation of an image by hue ranges, each of which takes a share of a pixel's
 * darkness as ink. A rule built from the ranges splits that darkness between the two ranges around
 * the pixel's hue, a ramp turns each share into a layer index, and what the inks don't cover stays
 * in the source as a residual. The tests follow this path from single shares to whole runs into
 * layers or PCX files, including interrupted ones, then cover the preview, the range list with its
 * markers, and the hue count. Ranges are sorted by hue during a run, so a range's number is its
 * sorted place.
 */
#include "platform/core/StringIds.h"
#include "separation/HueBandSeparate.h"
#include "tests/separation/SeparationFixture.h"

#include "fileio/ImageFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

// Makes a range whose stored colour matches its hue, saturation and lightness, in blue, green, red
// order. Hue 0 is blue here, 120 green and 240 red. The defaults are full saturation and middle
// lightness.
SpectrumRange At(int hue, int s = 255, int l = 127, BOOL enabled = TRUE)
{
  SpectrumRange r;
  r.hue = hue;
  r.saturation = s;
  r.lightness = l;
  r.enabled = enabled;
  PageHslToBytes(hue, s, l, r.colour);
  return r;
}

// Returns the shares as pairs of range number and ink. A pixel has at most two, hence the array of
// two. The rule gets the ranges as they stand, so callers list them in rising hue.
std::vector<std::pair<int, int>> SharesOf(const std::vector<SpectrumRange>& ranges, int h, int s, int l)
{
  const CSpectrumRule rule(ranges.data(), static_cast<int>(ranges.size()));
  SPECTRUMSHARE out[2];
  std::vector<std::pair<int, int>> got;
  for (int k = 0, n = rule.Shares(h, s, l, out); k < n; ++k)
    got.emplace_back(out[k].range, out[k].ink);
  return got;
}

using Shares = std::vector<std::pair<int, int>>;

class HueBandSeparateTest : public SeparationTest
{
};

TEST_F(HueBandSeparateTest, DarknessIsSharedByTheTwoEnclosingRanges)
{
  // The darkness is 255 - l, and each neighbour gets more the nearer it is. At hue 45 between 0
  // and 180 a darkness of 200 gives 135 / 180 x 200 = 150 and 45 / 180 x 200 = 50. Across the
  // turn, hue 10 counts as 370: of a darkness of 90, range 300 gets 20 and range 30, seen as 390,
  // gets 70. The share of a disabled neighbour is dropped, not passed to the other one.
  struct Case
  {
    const char* what;
    std::vector<SpectrumRange> ranges;
    int h, s, l;
    Shares want;
  } cases[] = {
      {"hue 45 between 0 and 180", {At(0), At(180)}, 45, 200, 55, {{0, 150}, {1, 50}}},
      // 15 / 22 x 22 truncates to 14, the product first would give 15.
      {"quotient before product", {At(0), At(22)}, 7, 200, 233, {{0, 14}, {1, 7}}},
      {"equal hue takes all", {At(0), At(180)}, 180, 200, 55, {{1, 200}}},
      {"hue 10 is 370 between 300 and 390", {At(30), At(300)}, 10, 200, 165, {{1, 20}, {0, 70}}},
      {"grey at hue 0", {At(0), At(180)}, 0, 0, 100, {{0, 155}}},
      {"white gives nothing", {At(0), At(180)}, 90, 0, 255, {{0, 0}, {1, 0}}},
      {"disabled neighbour drops its share", {At(0), At(180, 255, 127, FALSE)}, 45, 200, 55, {{0, 150}}},
      {"saturated single range leaves greys", {At(90)}, 0, 0, 100, {}},
      {"single range at its own colour", {At(90, 200, 100)}, 90, 200, 100, {{0, 155}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SharesOf(c.ranges, c.h, c.s, c.l), c.want) << c.what;
}

TEST_F(HueBandSeparateTest, RampRunsFromTheRangeColourToWhiteWithItsLookupMap)
{
  // The ramp does two jobs: the colour bytes run from the range's colour at index 0 to white at
  // 255, and rgbReserved maps a lightness back to a ramp index.
  RGBQUAD ramp[256];
  const SpectrumRange r = At(60, 255, 127);
  BuildSpectrumRamp(r, ramp);
  EXPECT_EQ((std::vector<int>{ramp[0].rgbBlue, ramp[0].rgbGreen, ramp[0].rgbRed}),
            (std::vector<int>{r.colour[0], r.colour[1], r.colour[2]}));
  EXPECT_EQ((std::vector<int>{ramp[255].rgbBlue, ramp[255].rgbGreen, ramp[255].rgbRed}),
            (std::vector<int>{255, 255, 255}));
  // The ramp starts at lightness 127, so darker values have no entry of their own and map to index
  // 0, the strongest ink.
  for (int t = 0; t < 127; ++t)
    ASSERT_EQ(ramp[t].rgbReserved, 0) << t;
  // V(i) = (255 x 127 + 128 i) / 255: V(1) = 127, V(2) = V(3) = 128.
  EXPECT_EQ(ramp[127].rgbReserved, 1);
  // Where several indexes share a lightness the last one is kept: 2 and 3 both give 128, so the
  // map holds 3.
  EXPECT_EQ(ramp[128].rgbReserved, 3);
  EXPECT_EQ(ramp[255].rgbReserved, 255);
}

TEST_F(HueBandSeparateTest, TwoInksPastBlackStopAtZeroInsteadOfWrapping)
{
  // Black ranges at blue and green: a dark cyan pixel gets about half its
  // darkness from each, and their red bytes add to far below 0.
  const std::vector<SpectrumRange> ranges = {At(0, 255, 0), At(120, 255, 0)};
  const CSpectrumRule rule(ranges.data(), 2);
  // Blue and green are equal and red is 0, which is hue 60, halfway between the two ranges.
  const BYTE cyan[3] = {40, 40, 0};
  SPECTRUMSHARE out[2];
  BYTE combined[3];
  ASSERT_EQ(rule.Apply(cyan, out, combined), 2);
  EXPECT_EQ(combined[2], 0);
  BYTE residual[3] = {40, 40, 0};
  SpectrumResidual(residual, combined);
  EXPECT_EQ(residual[2], 255);
}

TEST_F(HueBandSeparateTest, LayersTakeTheIndicesAndTheSourceKeepsTheResidual)
{
  // Blue, a blue-cyan mix, grey, white, in two rows of tiles of 2 x 1.
  const std::vector<BYTE> px = {255, 0, 0, 200, 100, 0, 90, 90, 90, 255, 255, 255};
  auto src = Make24(2, 2, px);
  // The new tile layout is followed by writing the pixels again, so the run starts from exactly
  // the colours in px.
  src->AllocateTiles(2, 2, 24, 1, 1, 1);
  std::vector<BYTE> copy(px);
  src->PutRect(0, 0, 2, 2, copy.data());
  // Given in falling hue; after the run number 0 is hue 0, 1 the disabled hue 90 and 2 hue 180.
  SpectrumRange ranges[kSpectrumSlots] = {At(180), At(90, 255, 127, FALSE), At(0)};
  SpectrumLayers layers = SeparateSpectrum(*src, ranges, 3);
  ASSERT_EQ(layers.size(), 3u);
  EXPECT_EQ(ranges[0].hue, 0); // sorted in place
  ASSERT_TRUE(layers[0] && layers[2]);
  EXPECT_FALSE(layers[1]) << "a disabled range keeps its number and gets no layer";
  EXPECT_EQ(layers[0]->m_nSepType, 2);
  EXPECT_EQ(layers[0]->m_crColor, RGB(ranges[0].colour[2], ranges[0].colour[1], ranges[0].colour[0]));

  // The rule is built after the run because SeparateSpectrum has sorted the array by then; built
  // before, its range numbers would not match the layers.
  const CSpectrumRule rule(ranges, 3);
  const std::vector<BYTE> a = Pixels(*layers[0]), b = Pixels(*layers[2]), left = Pixels(*src);
  for (size_t i = 0; i < 4; ++i)
  {
    SPECTRUMSHARE out[2];
    BYTE combined[3];
    // A range without a share leaves 255 in its layer, the white end of the ramp. After Apply the
    // ink field holds the ramp index, not the amount of darkness, so it compares directly with the
    // layer's pixel.
    int want[3] = {255, 255, 255};
    for (int k = 0, n = rule.Apply(&px[i * 3], out, combined); k < n; ++k)
      want[out[k].range] = out[k].ink;
    EXPECT_EQ((std::vector<int>{a[i], b[i]}), (std::vector<int>{want[0], want[2]})) << i;
    // SpectrumResidual works in place, so it gets a copy of the source pixel.
    BYTE residual[3] = {px[i * 3], px[i * 3 + 1], px[i * 3 + 2]};
    SpectrumResidual(residual, combined);
    EXPECT_EQ((std::vector<int>{left[i * 3], left[i * 3 + 1], left[i * 3 + 2]}),
              (std::vector<int>{residual[0], residual[1], residual[2]}))
        << i;
  }
  EXPECT_EQ(a[0], 1) << "pure blue gives all its darkness, 128, to range 0: map(127)";
  EXPECT_EQ((std::vector<int>{a[3], b[3], left[9], left[10], left[11]}), (std::vector<int>{255, 255, 255, 255, 255}))
      << "white stays white and takes nothing";
}

TEST_F(HueBandSeparateTest, EscLeavesTheSourceAsItWasAndMakesNoLayer)
{
  const std::vector<BYTE> px = {255, 0, 0, 200, 100, 0, 90, 90, 90, 0, 0, 255};
  // Breaking at different steps checks that the source is unchanged however far the run has come;
  // a residual written too early would show in one of them.
  for (int step : {1, 2, 3})
  {
    auto src = Make24(2, 2, px);
    src->AllocateTiles(2, 2, 24, 1, 1, 1);
    std::vector<BYTE> copy(px);
    src->PutRect(0, 0, 2, 2, copy.data());
    SpectrumRange ranges[kSpectrumSlots] = {At(0), At(180)};
    CEscAtStep esc(step);
    SpectrumLayers layers;
    // EXPECT_THROW would check only the type; catching the value also shows that it is the
    // user-break id.
    try
    {
      layers = SeparateSpectrum(*src, ranges, 2);
      ADD_FAILURE() << "no break at step " << step;
    }
    catch (int id)
    {
      EXPECT_EQ(id, IDS_USER_BREAK);
    }
    EXPECT_TRUE(layers.empty());
    EXPECT_EQ(Pixels(*src), px) << "step " << step;
  }
}

TEST_F(HueBandSeparateTest, PreviewShowsTheCombinedColours)
{
  // A 3 x 2 buffer: rows of 9 bytes padded to 12, the padding untouched.
  BITMAPINFOHEADER h{};
  h.biWidth = 3;
  h.biHeight = 2;
  h.biBitCount = 24;
  // Two rows of 12 bytes, all set to 7, so that a write into the padding can be seen.
  std::vector<BYTE> bits(24, 7);
  const BYTE colours[6][3] = {{255, 0, 0}, {200, 100, 0}, {90, 90, 90}, {0, 0, 255}, {0, 255, 0}, {10, 20, 30}};
  // Pixel i starts at i / 3 x 12 + i % 3 x 3: pixel 4, the second of the second row, is at 15.
  for (int i = 0; i < 6; ++i)
    std::memcpy(&bits[static_cast<size_t>(i / 3 * 12 + i % 3 * 3)], colours[i], 3);
  SpectrumRange ranges[kSpectrumSlots] = {At(120), At(0)};
  SpectrumPreview(ranges, 2, h, bits.data());
  EXPECT_EQ(ranges[0].hue, 120) << "the dialog's list keeps its order";
  // The preview left the list unsorted, so it is sorted here before the comparison rule is built
  // from it.
  SortSpectrumRanges(ranges, 2);
  const CSpectrumRule rule(ranges, 2);
  for (int i = 0; i < 6; ++i)
  {
    SPECTRUMSHARE out[2];
    BYTE want[3];
    rule.Apply(colours[i], out, want);
    const BYTE* got = &bits[static_cast<size_t>(i / 3 * 12 + i % 3 * 3)];
    EXPECT_EQ((std::vector<int>{got[0], got[1], got[2]}), (std::vector<int>{want[0], want[1], want[2]})) << i;
  }
  // Bytes 9 to 11 are the padding of the first row and 21 is the first padding byte of the second.
  EXPECT_EQ((std::vector<int>{bits[9], bits[10], bits[11], bits[21]}), (std::vector<int>{7, 7, 7, 7}));
}

// What PIL makes of an 8-bit PCX file: "width height", then the palette's
// 768 bytes (red, green, blue) and the indices, top row first.
std::vector<BYTE> ReadWithPil(const std::string& path, const std::string& scratch, int* w, int* h)
{
  // The script stands between double quotes on the command line, so it may use only single quotes
  // itself.
  const std::string script = "import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                             "f = open(sys.argv[2], 'wb'); f.write(('%d %d ' % im.size).encode()); "
                             "f.write(bytes(im.getpalette()[:768])); f.write(im.tobytes())";
  const std::string command = "/usr/bin/python3 -c \"" + script + "\" '" + path + "' '" + scratch + "'";
  // A failed command gives an empty vector and leaves w and h alone; the caller notices it by the
  // size.
  if (std::system(command.c_str()) != 0)
    return {};
  std::ifstream in(scratch, std::ios::binary);
  in >> *w >> *h;
  // Drops exactly the one space after the height. Skipping whitespace in general could swallow
  // palette bytes that happen to have such a value.
  in.get();
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

TEST_F(HueBandSeparateTest, FilesHoldTheLayersOfTheSameRun)
{
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "spectrum_files";
  // Leftovers of an earlier run would spoil the check that no file exists for the disabled range.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // 3 x 2 of mixed hues, and the same source for a run into layers.
  const std::vector<BYTE> px = {255, 0, 0, 200, 100, 0, 90, 90, 90, 0, 0, 255, 0, 200, 40, 255, 255, 255};
  // Two equal sources and two equal range arrays are needed, because a run writes the residual
  // into its source and sorts its ranges.
  auto forLayers = Make24(3, 2, px);
  auto forFiles = Make24(3, 2, px);
  // A fraction of 2 / 3 is set on the source to show that it travels through the file; it is read
  // back below.
  forFiles->m_nDropNum = 2;
  forFiles->m_nDropDen = 3;
  SpectrumRange a[kSpectrumSlots] = {At(0), At(90, 255, 127, FALSE), At(200, 180, 90)};
  SpectrumRange b[kSpectrumSlots] = {At(0), At(90, 255, 127, FALSE), At(200, 180, 90)};
  SpectrumLayers layers = SeparateSpectrum(*forLayers, a, 3);
  const std::vector<std::string> files = SeparateSpectrumToFiles(*forFiles, b, 3, dir.string(), "Rose");
  ASSERT_EQ(files, (std::vector<std::string>{(dir / "Rose_00.pcx").string(), (dir / "Rose_02.pcx").string()}));
  EXPECT_FALSE(std::filesystem::exists(dir / "Rose_01.pcx")) << "a disabled range gets no file";
  EXPECT_EQ(Pixels(*forFiles), Pixels(*forLayers)) << "the same residual";

  for (size_t f = 0; f < files.size(); ++f)
  {
    // There are two files but three layer slots: the second file belongs to layer 2, as slot 1 is
    // disabled and empty.
    CTiledImage& layer = *layers[f == 0 ? 0 : 2];
    int w = 0, h = 0;
    const std::vector<BYTE> pil = ReadWithPil(files[f], (dir / "pil.bin").string(), &w, &h);
    // The 768 palette bytes are followed by 3 x 2 indexes.
    ASSERT_EQ(pil.size(), 768u + 6u) << files[f];
    EXPECT_EQ(w * 10 + h, 32);
    for (int k = 0; k < 256; ++k)
      ASSERT_EQ((std::vector<int>{pil[3 * k], pil[3 * k + 1], pil[3 * k + 2]}),
                (std::vector<int>{layer.m_pPalette[k].rgbRed, layer.m_pPalette[k].rgbGreen, layer.m_pPalette[k].rgbBlue}))
          << k;
    EXPECT_EQ(std::vector<BYTE>(pil.begin() + 768, pil.end()), Pixels(layer));

    // The file is read back with the program's own loader too, for what the pixels don't show:
    // layer colour, separation type and drop fraction.
    CImageFile file;
    CTiledImage back;
    file.Load(files[f].c_str(), &back, IMAGEFILE_PCX);
    EXPECT_EQ(back.m_crColor, layer.m_crColor);
    EXPECT_EQ((std::vector<int>{back.m_nSepType, back.m_nSepColors, back.m_nDropNum, back.m_nDropDen}),
              (std::vector<int>{2, 1, 2, 3}));
    CImageFile header;
    header.ReadHeaderInfo(files[f].c_str(), IMAGEFILE_PCX);
    // The pixels start 8 bytes into the thumbnail data, in blue, green, red order, so the check
    // needs more than 8 + 3 bytes.
    ASSERT_TRUE(header.m_pThumbnail && header.m_nThumbnailBytes > 8 + 3);
    const BYTE* corner = header.m_pThumbnail.get() + 8;
    EXPECT_EQ(RGB(corner[2], corner[1], corner[0]), layer.m_crColor) << "thumbnail corner in the range colour";
  }
  std::filesystem::remove_all(dir);
}

TEST_F(HueBandSeparateTest, EscInAFileRunLeavesNoFileAndTheSourceWhole)
{
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "spectrum_esc";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::vector<BYTE> px = {255, 0, 0, 200, 100, 0, 90, 90, 90, 0, 0, 255};
  auto src = Make24(1, 4, px);
  src->AllocateTiles(1, 4, 24, 1, 1, 1);
  std::vector<BYTE> copy(px);
  src->PutRect(0, 0, 1, 4, copy.data());
  SpectrumRange ranges[kSpectrumSlots] = {At(0), At(180)};
  // The break comes at the fourth step; whatever was begun by then, the folder must end up empty
  // and the source must keep its pixels.
  CEscAtStep esc(4);
  EXPECT_THROW(SeparateSpectrumToFiles(*src, ranges, 2, dir.string(), "Rose"), int);
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  EXPECT_EQ(Pixels(*src), px);
  EXPECT_TRUE(SeparateSpectrumToFiles(*src, ranges, 2, "", "Rose").empty()) << "no folder, no run";
  std::filesystem::remove_all(dir);
}

TEST_F(HueBandSeparateTest, FileNamesNumberTheRangesInTwoDigits)
{
  // A folder is joined with one slash whether or not it already ends in one, and the number is
  // padded to two digits.
  EXPECT_EQ(SpectrumFileName("/out/", "Rose", 3), "/out/Rose_03.pcx");
  EXPECT_EQ(SpectrumFileName("/out", "Rose", 12), "/out/Rose_12.pcx");
}

TEST_F(HueBandSeparateTest, RangeListInsertsByHueAndSpreads)
{
  // AddRange returns the place where the range went in, or -1 for a hue already present. The
  // refused green leaves the count at 3 and the current range at 1, the last one inserted.
  CSpectrumRanges list;
  EXPECT_EQ(list.AddRange(RGB(255, 0, 0)), 0);  // red, hue 240
  EXPECT_EQ(list.AddRange(RGB(0, 0, 255)), 0);  // blue, hue 0, goes first
  EXPECT_EQ(list.AddRange(RGB(0, 255, 0)), 1);  // green, hue 120, between
  EXPECT_EQ(list.AddRange(RGB(0, 255, 0)), -1); // the same hue again
  EXPECT_EQ(list.m_nRangeCount, 3);
  EXPECT_EQ((std::vector<int>{list.m_aRanges[0].hue, list.m_aRanges[1].hue, list.m_aRanges[2].hue}),
            (std::vector<int>{0, 120, 240}));
  EXPECT_EQ(list.m_aRanges[2].colour[2], 255) << "colour kept blue, green, red";
  EXPECT_EQ(list.m_nCurrent, 1);

  // Deleting closes the gap: green moves from place 1 to 0.
  list.DeleteRange(0);
  EXPECT_EQ(list.m_nRangeCount, 2);
  EXPECT_EQ(list.m_aRanges[0].hue, 120);

  CSpectrumRanges spread;
  // Four ranges are spaced 360 / 4 = 90 degrees apart, starting at hue 0.
  EXPECT_EQ(spread.Spread(4, 255), 4);
  std::vector<int> hues;
  for (int i = 0; i < 4; ++i)
  {
    hues.push_back(spread.m_aRanges[i].hue);
    EXPECT_EQ(spread.m_aRanges[i].lightness, 127);
    EXPECT_TRUE(spread.m_aRanges[i].enabled);
  }
  EXPECT_EQ(hues, (std::vector<int>{0, 90, 180, 270}));
  EXPECT_EQ(spread.Spread(2, 255), 4) << "a lower total is raised back";
}

TEST_F(HueBandSeparateTest, MarkersAreHitAndDraggedWithinTheirRanges)
{
  const RECT area{10, 20, 370, 60}; // 360 x 40
  CSpectrumRanges list;
  // SetHsl fills the slot but the count is set by hand, as no AddRange call does it here.
  list.SetHsl(0, 180, 128, 127);
  list.m_nRangeCount = 1;
  const int x = SpectrumMarkerX(area, 180), y = SpectrumMarkerY(area, 128);
  EXPECT_EQ(x, 10 + 359 * 180 / 359);
  int mode = -1;
  // The square reaches 6 pixels from the marker's centre, so 7 to the side misses. Above or below
  // the square the vertical line is hit instead, which gives mode 1.
  EXPECT_EQ(SpectrumHitTest(list, area, {x + 6, y - 6}, &mode), 0);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(SpectrumHitTest(list, area, {x, y + 15}, &mode), 0);
  EXPECT_EQ(mode, 1) << "the line: a right click there toggles nothing";
  EXPECT_EQ(SpectrumHitTest(list, area, {x + 7, y}, &mode), -1);

  // In mode 1 the pointer's x sets the hue, and far to the right it stops at 359. In mode 0 the
  // height sets the saturation, which stops at 0 above the top edge.
  SpectrumDrag(list, 0, 1, area, {5000, y});
  EXPECT_EQ(list.m_aRanges[0].hue, 359);
  SpectrumDrag(list, 0, 0, area, {x, -50});
  EXPECT_EQ(list.m_aRanges[0].saturation, 0);
  BYTE want[3];
  // The stored colour has to follow each drag, since it is kept beside the hue, saturation and
  // lightness, not derived when it is needed.
  PageHslToBytes(359, 0, 127, want);
  EXPECT_EQ(std::memcmp(want, list.m_aRanges[0].colour, 3), 0);
}

TEST_F(HueBandSeparateTest, HueCountSkipsGreysAndStopsOnEsc)
{
  int counts[360];
  auto grey = Make24(2, 2, std::vector<BYTE>(12, 100));
  // The array starts uninitialised, so finding 360 zeros also shows that the function clears it.
  // Greys have no hue and are not counted.
  ASSERT_TRUE(CountSpectrumHues(*grey, counts));
  EXPECT_EQ(std::count(counts, counts + 360, 0), 360);

  auto colour = Make24(2, 1, {255, 0, 0, 0, 255, 0});
  ASSERT_TRUE(CountSpectrumHues(*colour, counts));
  EXPECT_EQ((std::vector<int>{counts[0], counts[120]}), (std::vector<int>{1, 1}));

  // Unlike the separations, the count reports Esc through its return value and throws nothing. The
  // 1 left at hue 0 by the call above must be gone.
  CEscAtStep esc(1);
  EXPECT_FALSE(CountSpectrumHues(*colour, counts)) << "Esc ends the count without a stray break";
  EXPECT_EQ(counts[0], 0);
}

} // namespace
