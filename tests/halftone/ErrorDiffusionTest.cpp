// Error diffusion of one ink channel: the weight and pair-split tables, the
// object against a plain reference on random, flat, ramp and curved images
// in bands, the levels that must or must never print, the tone of flat
// patches, and the selector file.
#include "halftone/ErrorDiffusion.h"
#include "platform/core/Exceptions.h"
#include "tests/halftone/ReferenceDiffusion.h"
#include "tests/support/SourceTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

namespace {

// An object of the given width on the shipped selector data.
void Start(CErrorDiffusion& ed, int width, const short* table = nullptr,
           CErrorDiffusion::Kernel kernel = CErrorDiffusion::Kernel::Auto)
{
  // The path has to be set before Init, because Init is the call that reads the file and throws
  // when it is missing or short.
  ed.SetParameterFile(ShippedSelectorFile());
  ed.Init(width, table);
  ed.SetKernel(kernel);
}

// Maps bytes to levels as the object does when Init gets no table: ten levels per step, so 255
// becomes 2550, the top of the scale.
std::vector<int> Levels(const std::vector<unsigned char>& values)
{
  std::vector<int> levels;
  for (unsigned char v : values)
    levels.push_back(v * 10);
  return levels;
}

// Widens bytes to int so that they compare directly with the vector the reference returns and
// print as numbers, not characters, on a failure.
std::vector<int> AsInts(const std::vector<unsigned char>& v)
{
  return std::vector<int>(v.begin(), v.end());
}

// The tests against the reference run once with each kernel.
class ErrorDiffusionKernelTest : public testing::TestWithParam<CErrorDiffusion::Kernel>
{
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Kernels, ErrorDiffusionKernelTest,
                         testing::Values(CErrorDiffusion::Kernel::Chain, CErrorDiffusion::Kernel::Lean),
                         [](const testing::TestParamInfo<CErrorDiffusion::Kernel>& kernel) {
                           // The returned text becomes the suffix of the test name, so a failure
                           // shows which kernel broke. GoogleTest accepts only letters, digits and
                           // underscores here, and the names must differ.
                           return kernel.param == CErrorDiffusion::Kernel::Chain ? "Chain" : "Lean";
                         });

// Pins sampled level ranges to exact weights, then checks over the whole scale the rules that hold
// for any level.
TEST(ErrorDiffusionTest, WeightsFollowTheVariableCoefficientsMirroredAboutTheMiddle)
{
  struct
  {
    // Both ends of a range are inclusive. The rows 0 to 19 and 2531 to 2550 are mirror images
    // about 1275, as are 220 to 229 and 2321 to 2330.
    int first, last, right, downBack, down;
  } rows[] = {
    {0, 19, 47330, 0, 18205},         {2531, 2550, 47330, 0, 18205},    {20, 29, 44394, 0, 21141},
    {50, 59, 39489, 2520, 23526},     {100, 109, 35288, 15123, 15124},  {220, 229, 32767, 21844, 10924},
    {1270, 1280, 43690, 10922, 10923}, {2321, 2330, 32767, 21844, 10924},
  };
  for (const auto& r : rows)
    for (int v = r.first; v <= r.last; ++v)
    {
      const DIFFUSIONWEIGHTS& w = GetDiffusionWeights(v);
      ASSERT_EQ(w.nRight, r.right) << v;
      ASSERT_EQ(w.nDownBack, r.downBack) << v;
      ASSERT_EQ(w.nDown, r.down) << v;
    }
  for (int v = 0; v <= 2550; ++v)
  {
    const DIFFUSIONWEIGHTS& w = GetDiffusionWeights(v);
    // The three shares add up to 65535, so a split neither gains nor loses weight: at level 100,
    // 35288 + 15123 + 15124 = 65535.
    ASSERT_EQ(w.nRight + w.nDownBack + w.nDown, 65535) << v;
    ASSERT_EQ(w.nRight, GetDiffusionWeights(2550 - v).nRight) << v;
    ASSERT_EQ(GetPairSplitMask(v), GetPairSplitMask(2550 - v)) << v;
  }
}

// The mask can change from one level to the next: 400 and 402 share a mask while 401 between them
// has another. The samples therefore sit on both sides of such changes, and 2149 and 2150 repeat
// 401 and 400 from the mirrored end.
TEST(ErrorDiffusionTest, PairSplitMasksByLevel)
{
  struct
  {
    int level;
    DWORD mask;
  } cases[] = {{0, 0x0000FFFF},    {400, 0x0000FFFF},   {401, 0x01010100},   {402, 0x0000FFFF},
               {459, 0x01010100},  {461, 0x02082080},   {799, 0x2AA54AA4},   {800, 0x0000FFFF},
               {801, 0x2AA54AA4},  {802, 0x2AA54AA4},   {819, 0x2AA54AA4},   {820, 0x2AAAA554},
               {1149, 0x7DEEF77A}, {1150, 0x7EF7BEF6},  {1269, 0x7FFFFFFE},  {1275, 0x7FFFFFFF},
               {1280, 0x7FFFFFFF}, {2149, 0x01010100},  {2150, 0x0000FFFF},  {2550, 0x0000FFFF}};
  for (const auto& c : cases)
    EXPECT_EQ(GetPairSplitMask(c.level), c.mask) << c.level;
}

TEST_P(ErrorDiffusionKernelTest, BandsOfAnyHeightMatchThePlainReferenceOnRandomImages)
{
  // A fixed seed gives the same images on each run, so a mismatch can be reproduced.
  std::mt19937 rng(20240517);
  const auto selector = refdiffusion::ReadSelector(ShippedSelectorFile());
  struct
  {
    int width, stride, start;
    // Band heights in call order. Splitting an image must not show in the result, so the carried
    // errors, the direction and the selector position have to survive from one call to the next.
    std::vector<int> bands;
  } cases[] = {{37, 37, 0, {1, 5, 2, 12}}, {64, 80, 0, {30}}, {23, 31, 5, {3, 3, 3, 3, 3, 3}}, {3, 3, 0, {9}}, {1, 1, 0, {4}}};
  for (const auto& c : cases)
  {
    int rows = 0;
    for (int b : c.bands)
      rows += b;
    std::vector<unsigned char> image(static_cast<std::size_t>(rows) * c.stride);
    for (unsigned char& v : image)
      v = static_cast<unsigned char>(rng() & 0xFF);
    // The reference takes rows without padding, so the first width bytes of each stride are packed
    // together. With width 64 and stride 80, 16 bytes per row are left out.
    std::vector<int> levels;
    std::vector<unsigned char> packed;
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < c.width; ++x)
        packed.push_back(image[static_cast<std::size_t>(y) * c.stride + x]);
    levels = Levels(packed);

    CErrorDiffusion ed;
    Start(ed, c.width, nullptr, GetParam());
    // The halftoning works in place; the untouched image stays behind as the source of the
    // expected padding and of the pixels before the start.
    std::vector<unsigned char> out = image;
    int done = 0;
    for (int b : c.bands)
    {
      ed.HalftoneRows(out.data() + static_cast<std::size_t>(done) * c.stride, c.width, c.stride, b, c.start);
      done += b;
    }
    const std::vector<int> expected = refdiffusion::Diffuse(levels, c.width, rows, c.start, selector, false);
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < c.stride; ++x)
      {
        const std::size_t i = static_cast<std::size_t>(y) * c.stride + x;
        // Padding and columns left of the start must keep their input bytes. The two buffers are
        // indexed differently: the image by stride, the reference result by width.
        const int want = x >= c.width || x < c.start ? image[i] : expected[static_cast<std::size_t>(y) * c.width + x];
        ASSERT_EQ(out[i], want) << "width " << c.width << " row " << y << " column " << x;
      }
    // The direction begins at 1 and flips after each row, so the 9-row case ends at -1 and the
    // others, with even row counts, at 1.
    EXPECT_EQ(ed.GetDirection(), rows % 2 ? -1 : 1);
    // One selector is used up per visited pixel, and skipped columns use none: 18 rows of 23
    // columns from start 5 advance it by 18 * 18 = 324.
    EXPECT_EQ(ed.GetSelectorPosition(), rows * (c.width - c.start) % 65536);
  }
}

// The start may move from call to call: errors a row sent before its start
// are dropped, so a later row starting further left must not find them (nor
// anything older) in its carried row. Rows wider than the selector data
// reach the same selector bytes twice within a row.
TEST_P(ErrorDiffusionKernelTest, StartsThatMoveAndRowsWiderThanTheSelectorMatchTheReference)
{
  std::mt19937 rng(7031);
  const auto selector = refdiffusion::ReadSelector(ShippedSelectorFile());
  struct
  {
    int width;
    // A start equal to the width, as in {1, 41}, is a row in which no pixel is visited and the
    // whole input must remain.
    std::vector<std::pair<int, int>> bands; // rows, start
  } cases[] = {
    {41, {{2, 9}, {1, 0}, {3, 20}, {2, 20}, {1, 3}, {1, 41}, {2, 0}, {1, 40}, {3, 1}}},
    {70001, {{1, 0}, {1, 12345}, {2, 3}}},
  };
  for (const auto& c : cases)
  {
    // Expands the bands to one start per row for the reference: {2, 9}, {1, 0} becomes 9, 9, 0.
    std::vector<int> rowStarts;
    for (const auto& [rows, start] : c.bands)
      rowStarts.insert(rowStarts.end(), static_cast<std::size_t>(rows), start);
    const int rows = static_cast<int>(rowStarts.size());
    std::vector<unsigned char> image(static_cast<std::size_t>(rows) * c.width);
    for (unsigned char& v : image)
      v = static_cast<unsigned char>(rng() & 0xFF);

    CErrorDiffusion ed;
    Start(ed, c.width, nullptr, GetParam());
    std::vector<unsigned char> out = image;
    int done = 0;
    for (const auto& [bandRows, start] : c.bands)
    {
      ed.HalftoneRows(out.data() + static_cast<std::size_t>(done) * c.width, c.width, c.width, bandRows, start);
      done += bandRows;
    }
    const std::vector<int> expected =
      refdiffusion::Diffuse(Levels(image), c.width, rows, 0, selector, false, -1, 0, &rowStarts);
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < c.width; ++x)
      {
        const std::size_t i = static_cast<std::size_t>(y) * c.width + x;
        const int want = x < rowStarts[static_cast<std::size_t>(y)] ? image[i] : expected[i];
        ASSERT_EQ(out[i], want) << "width " << c.width << " row " << y << " column " << x;
      }
  }
}

// Flat patches and ramps hold the error near its extremes for long runs
// (a full patch after an empty one, tones next to the threshold), and a
// density curve sends values to levels the identity table never reaches.
TEST_P(ErrorDiffusionKernelTest, FlatRampAndCurvedImagesMatchTheReferenceAtAnyWidth)
{
  const auto selector = refdiffusion::ReadSelector(ShippedSelectorFile());
  short curve[256];
  // A square curve ending at 2550. Value 128 gives 642 where the identity gives 1280, and 1 rounds
  // down to 0. The largest product, 255 * 255 * 2550, still fits in an int.
  for (int i = 0; i < 256; ++i)
    curve[i] = static_cast<short>(i * i * 2550 / (255 * 255));
  using Fill = int (*)(int x, int y, int width);
  const struct
  {
    const char* name;
    // The lambdas capture nothing, so they convert to a plain function pointer. Under the identity
    // table 127 and 128 become 1270 and 1280, on either side of the middle at 1275. The ramp uses
    // a constant at width 1, where w - 1 would divide by zero.
    Fill value;
  } images[] = {
    {"empty then full", [](int, int y, int) { return y < 6 ? 0 : 255; }},
    {"just under half", [](int, int, int) { return 127; }},
    {"just over half", [](int, int, int) { return 128; }},
    {"nearly full", [](int, int, int) { return 254; }},
    {"ramp across", [](int x, int, int w) { return w > 1 ? x * 255 / (w - 1) : 77; }},
    {"ramp down with stripes", [](int x, int y, int) { return (y * 11 + (x % 3) * 90) % 256; }},
  };
  const int rows = 24;
  // Widths 1 to 3 leave a pixel with few or no neighbours to take its error; the long odd width
  // gives long runs.
  for (const int width : {1, 2, 3, 257, 4099})
    for (const auto& image : images)
      for (const short* table : {static_cast<const short*>(nullptr), static_cast<const short*>(curve)})
      {
        std::vector<unsigned char> values(static_cast<std::size_t>(width) * rows);
        std::vector<int> levels(values.size());
        for (int y = 0; y < rows; ++y)
          for (int x = 0; x < width; ++x)
          {
            const int v = image.value(x, y, width);
            values[static_cast<std::size_t>(y) * width + x] = static_cast<unsigned char>(v);
            // The reference gets finished levels, so the table lookup is repeated here before the
            // object overwrites the values.
            levels[static_cast<std::size_t>(y) * width + x] = table ? table[v] : v * 10;
          }
        CErrorDiffusion ed;
        Start(ed, width, table, GetParam());
        // Seven rows is an odd count, so the second band begins with a row running the opposite
        // way to the first.
        ed.HalftoneRows(values.data(), width, width, 7, 0);
        ed.HalftoneRows(values.data() + 7 * width, width, width, rows - 7, 0);
        ASSERT_EQ(AsInts(values), refdiffusion::Diffuse(levels, width, rows, 0, selector, false))
          << image.name << ", width " << width << (table ? ", curved" : "");
      }
}

TEST_P(ErrorDiffusionKernelTest, LevelAndGrayRowsMatchTheReferenceToo)
{
  std::mt19937 rng(7);
  const int width = 50, rows = 40;
  std::vector<unsigned short> levels(static_cast<std::size_t>(width) * rows);
  // The remainder by 2551 covers 0 to 2550 inclusive, so levels between the multiples of ten occur
  // too, which byte input without a table cannot produce.
  for (unsigned short& v : levels)
    v = static_cast<unsigned short>(rng() % 2551);
  const auto selector = refdiffusion::ReadSelector(ShippedSelectorFile());

  CErrorDiffusion ed;
  Start(ed, width, nullptr, GetParam());
  std::vector<unsigned short> out = levels;
  ed.HalftoneLevelRows(out.data(), width, width, 17, 0);
  ed.HalftoneLevelRows(out.data() + 17 * width, width, width, rows - 17, 0);
  EXPECT_EQ(std::vector<int>(out.begin(), out.end()),
            refdiffusion::Diffuse(std::vector<int>(levels.begin(), levels.end()), width, rows, 0, selector, false));

  std::vector<unsigned char> gray(static_cast<std::size_t>(width) * rows);
  for (unsigned char& v : gray)
    v = static_cast<unsigned char>(rng() & 0xFF);
  // A new object is needed: the first one has already moved its selector position and holds errors
  // from the level rows.
  CErrorDiffusion g;
  Start(g, width, nullptr, GetParam());
  std::vector<unsigned char> grayOut = gray;
  g.HalftoneGrayRows(grayOut.data(), width, rows);
  // The last argument selects the reference's gray variant. The gray call takes neither stride nor
  // start, so its rows are packed and begin at column 0.
  EXPECT_EQ(AsInts(grayOut), refdiffusion::Diffuse(Levels(gray), width, rows, 0, selector, true));
}

// Level and gray rows of some thousand columns, odd and even counts, with
// starts inside the row and levels above the scale (taken as 2550): the
// 16-bit levels index tables eight times larger than the 8-bit values do.
TEST_P(ErrorDiffusionKernelTest, LongLevelAndGrayRowsMatchTheReference)
{
  std::mt19937 rng(4117);
  const auto selector = refdiffusion::ReadSelector(ShippedSelectorFile());
  const int rows = 6;
  struct
  {
    int width, start;
  } cases[] = {{1537, 0}, {1030, 0}, {2050, 3}, {1024, 513}};
  for (const auto& c : cases)
  {
    std::vector<unsigned short> levels(static_cast<std::size_t>(c.width) * rows);
    // About 15 percent of the values, 2551 to 2999, lie above the scale.
    for (unsigned short& v : levels)
      v = static_cast<unsigned short>(rng() % 3000);
    // The reference is given levels already limited to 2550, while the object gets the raw ones
    // and has to limit them itself.
    std::vector<int> clamped;
    for (unsigned short v : levels)
      clamped.push_back(std::min<int>(v, 2550));
    CErrorDiffusion ed;
    Start(ed, c.width, nullptr, GetParam());
    std::vector<unsigned short> out = levels;
    ed.HalftoneLevelRows(out.data(), c.width, c.width, 3, c.start);
    ed.HalftoneLevelRows(out.data() + 3 * c.width, c.width, c.width, rows - 3, c.start);
    const std::vector<int> expected = refdiffusion::Diffuse(clamped, c.width, rows, c.start, selector, false);
    for (std::size_t i = 0; i < out.size(); ++i)
    {
      // Recovers the column from the flat index: with width 1024 and start 513, pixel 1536 is
      // column 512 and so lies before the start. Such pixels are compared with the raw levels,
      // since they must not even be limited.
      const bool before = static_cast<int>(i % static_cast<std::size_t>(c.width)) < c.start;
      ASSERT_EQ(out[i], before ? levels[i] : expected[i]) << "width " << c.width << " pixel " << i;
    }

    std::vector<unsigned char> gray(levels.size());
    for (unsigned char& v : gray)
      v = static_cast<unsigned char>(rng() & 0xFF);
    CErrorDiffusion g;
    Start(g, c.width, nullptr, GetParam());
    std::vector<unsigned char> grayOut = gray;
    g.HalftoneGrayRows(grayOut.data(), c.width, rows);
    EXPECT_EQ(AsInts(grayOut), refdiffusion::Diffuse(Levels(gray), c.width, rows, 0, selector, true)) << c.width;
  }
}

TEST_P(ErrorDiffusionKernelTest, ZeroNeverPrintsFullAlwaysPrintsAndTheMiddlePrintsTheFirstPixelVisited)
{
  const int width = 64;
  // The extremes leave no error behind: 0 prints nothing, and 255 becomes 2550, which one dot
  // covers exactly. Fifty rows would reveal a rounding error that builds up.
  for (int value : {0, 255})
  {
    CErrorDiffusion ed;
    Start(ed, width, nullptr, GetParam());
    std::vector<unsigned char> rows(static_cast<std::size_t>(width) * 50, static_cast<unsigned char>(value));
    ed.HalftoneRows(rows.data(), width, width, 50, 0);
    for (unsigned char v : rows)
      ASSERT_EQ(v, value ? 1 : 0);
  }
  // Level 1280 reaches the threshold at once; the first row runs right to
  // left, so the rightmost pixel is the first dot.
  CErrorDiffusion ed;
  Start(ed, width, nullptr, GetParam());
  // The first dot overshoots by 2550 - 1280 = 1270, and the share of that passed along the row
  // keeps the next pixel blank.
  std::vector<unsigned short> row(width, 1280);
  ed.HalftoneLevelRows(row.data(), width, width, 1, 0);
  EXPECT_EQ(row[width - 1], 1);
  EXPECT_EQ(row[width - 2], 0);
  EXPECT_EQ(ed.GetDirection(), -1);

  // Levels above the scale are full ink, table entries outside it too.
  CErrorDiffusion over;
  Start(over, width, nullptr, GetParam());
  std::vector<unsigned short> high(static_cast<std::size_t>(width) * 4, 65535);
  over.HalftoneLevelRows(high.data(), width, width, 4, 0);
  EXPECT_EQ(std::vector<int>(high.begin(), high.end()), std::vector<int>(high.size(), 1));
  short table[256];
  for (short& t : table)
    t = 30000;
  // Only value 0 maps below the scale; the others map to 30000. They must act as 0 and 2550.
  table[0] = -500;
  CErrorDiffusion clamped;
  Start(clamped, width, table, GetParam());
  std::vector<unsigned char> mixed(static_cast<std::size_t>(width) * 4, 7);
  // Even positions hold 0 and odd ones 7, so blank and full pixels alternate. Neither leaves an
  // error, so the output must repeat the pattern exactly as i % 2.
  for (std::size_t i = 0; i < mixed.size(); i += 2)
    mixed[i] = 0;
  clamped.HalftoneRows(mixed.data(), width, width, 4, 0);
  for (std::size_t i = 0; i < mixed.size(); ++i)
    ASSERT_EQ(mixed[i], i % 2) << i;
}

// A call whose width differs from the one given to Init must leave both the buffer and the
// object's state alone; so must a call with zero rows.
TEST(ErrorDiffusionTest, AWrongWidthChangesNothing)
{
  const int width = 40;
  // The second object never sees the refused calls and serves as the control.
  CErrorDiffusion ed, fresh;
  Start(ed, width);
  Start(fresh, width);
  std::vector<unsigned char> rows(static_cast<std::size_t>(width + 1) * 3, 100);
  const std::vector<unsigned char> before = rows;
  ed.HalftoneRows(rows.data(), width + 1, width + 1, 3, 0);
  ed.HalftoneGrayRows(rows.data(), width + 1, 3);
  std::vector<unsigned short> levels(rows.size(), 1000);
  ed.HalftoneLevelRows(levels.data(), width - 1, width, 3, 0);
  ed.HalftoneRows(rows.data(), width, width, 0, 0);
  EXPECT_EQ(rows, before);
  EXPECT_EQ(levels, std::vector<unsigned short>(rows.size(), 1000));
  EXPECT_EQ(ed.GetDirection(), 1);
  EXPECT_EQ(ed.GetSelectorPosition(), 0);

  // The carried errors have no getter here, so they are checked through their effect: after the
  // refused calls the object must print the same dots as the control.
  std::vector<unsigned char> a(static_cast<std::size_t>(width) * 5, 100), b = a;
  ed.HalftoneRows(a.data(), width, width, 5, 0);
  fresh.HalftoneRows(b.data(), width, width, 5, 0);
  EXPECT_EQ(a, b);
}

TEST_P(ErrorDiffusionKernelTest, SelectorBitsPickThePairSplitOrTheWeightedSplit)
{
  // At level 300 (mask 0x0000FFFF) selectors 8..15 split in pairs along the
  // row, 16..31 and those without bits 3 and 4 weighted; the reference
  // applies the same rule, and the two kinds of split give other dots.
  TempDir dir;
  const int width = 30, rows = 6;
  const std::vector<int> levels(static_cast<std::size_t>(width) * rows, 300);
  std::vector<std::vector<int>> results;
  // The values sit at the edges of the groups, and 200 shows that bits above the lowest five are
  // ignored. Results are stored in this order, so results[2] belongs to selector 8.
  for (unsigned char s : {0, 7, 8, 15, 16, 31, 200})
  {
    const std::string path = refdiffusion::WriteSelectorFile(dir, {s});
    CErrorDiffusion ed;
    // Start is not used here because it would select the shipped file instead of the one just
    // written.
    ed.SetParameterFile(path);
    ed.Init(width, nullptr);
    ed.SetKernel(GetParam());
    // The byte 30 becomes level 300 through the identity table, matching the levels handed to the
    // reference.
    std::vector<unsigned char> out(levels.size(), 30);
    ed.HalftoneRows(out.data(), width, width, rows, 0);
    EXPECT_EQ(AsInts(out), refdiffusion::Diffuse(levels, width, rows, 0, refdiffusion::ReadSelector(path), false))
      << int(s);
    results.push_back(AsInts(out));
  }
  EXPECT_EQ(results[0], results[1]); // weighted
  EXPECT_EQ(results[2], results[3]); // pairs
  EXPECT_EQ(results[0], results[4]);
  EXPECT_EQ(results[0], results[5]);
  EXPECT_EQ(results[3], results[6]); // 200 & 31 is 8
  EXPECT_NE(results[0], results[2]);
}

TEST(ErrorDiffusionTest, FlatPatchesPrintTheirLevelsShareOfDots)
{
  const int size = 1000;
  std::vector<int> levels;
  for (int v = 0; v <= 2550; v += 10)
    levels.push_back(v);
  // Levels that are not multiples of ten, among them 401 and 2149, whose pair-split mask differs
  // from that of the neighbouring level.
  for (int v : {401, 463, 515, 577, 633, 777, 795, 1111, 1275, 1999, 2149, 2549})
    levels.push_back(v);
  std::vector<unsigned short> patch(static_cast<std::size_t>(size) * size);
  for (int level : levels)
  {
    CErrorDiffusion ed;
    Start(ed, size);
    // The patch holds the dots of the previous level by now, so it is refilled each time.
    std::fill(patch.begin(), patch.end(), static_cast<unsigned short>(level));
    ed.HalftoneLevelRows(patch.data(), size, size, size, 0);
    long long dots = 0;
    // Output pixels are 0 or 1, so their sum is the number of dots.
    for (unsigned short v : patch)
      dots += v;
    EXPECT_NEAR(static_cast<double>(dots) / patch.size(), level / 2550.0, 0.005) << level;
  }
}

TEST(ErrorDiffusionTest, AMissingOrShortSelectorFileFailsInitAndChangesNothing)
{
  TempDir dir;
  CErrorDiffusion ed;
  // A successful Init comes first, so that there is a width of 16 for the failed ones to leave in
  // place.
  Start(ed, 16);
  struct
  {
    std::string path;
    int cause;
  } cases[] = {{dir.File("none.txt"), CFileException::fileNotFound},
               {refdiffusion::WriteSelectorFile(dir, {9}, 65535), CFileException::endOfFile}};
  for (const auto& c : cases)
  {
    ed.SetParameterFile(c.path);
    try
    {
      ed.Init(32, nullptr);
      // Reached only when Init does not throw. It records the failure without ending the test, so
      // the other case still runs.
      ADD_FAILURE() << c.path;
    }
    catch (const CFileException& e)
    {
      EXPECT_EQ(e.m_cause, c.cause);
    }
    EXPECT_EQ(ed.GetWidth(), 16);
  }
  // Exactly the bytes the selector reaches are enough.
  ed.SetParameterFile(refdiffusion::WriteSelectorFile(dir, {9}, 65536));
  EXPECT_NO_THROW(ed.Init(32, nullptr));
  EXPECT_EQ(ed.GetWidth(), 32);
}

TEST(ErrorDiffusionTest, TheShippedSelectorFileHoldsTwoBlocksOfFiveBitSelectors)
{
  // Binary mode matters because selector values such as 10 and 13 would otherwise be open to
  // line-end translation on Windows.
  std::ifstream in(ShippedSelectorFile(), std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration; the empty braces
  // make the end-of-stream iterator.
  std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), {});
  // One block is a byte short of the 65536 selectors in use, so the last of them is the first byte
  // of the second block.
  ASSERT_EQ(data.size(), 2u * 65535);
  int counts[32] = {};
  for (unsigned char b : data)
  {
    // This has to stop the test before the count below, as a larger byte would index past the 32
    // counters.
    ASSERT_LT(b, 32);
    ++counts[b];
  }
  // An even spread gives 131070 / 32 = 4095 per value, so counts from 3795 to 4395 pass.
  for (int c : counts)
    EXPECT_NEAR(c, 131070 / 32, 300);
}
