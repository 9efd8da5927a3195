// .stp design files: the three members against byte fixtures built field by
// field from the layout, round trips, the family rule, and refusals of
// short files and counts out of bounds that leave the target unchanged.
#include "patterns/StripeFile.h"

#include "tests/support/ChildWithin.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sys/stat.h>

namespace {

// Little-endian bytes written by hand, independent of the writers.
struct Bytes
{
  std::vector<BYTE> b;
  // Low byte first: 300 is 0x12C and comes out as 2C 01 00 00. The result is the object itself, so
  // calls chain in file order.
  Bytes& u32(std::uint32_t v)
  {
    for (int k = 0; k < 4; ++k)
      b.push_back(static_cast<BYTE>(v >> (8 * k)));
    return *this;
  }
  // The cast to unsigned wraps modulo 2^32, so -5 becomes 0xFFFFFFFB and is written as FB FF FF
  // FF.
  Bytes& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
  Bytes& f64(double v)
  {
    // The bit pattern is copied, not the value converted, so NaN and infinity go out as they are.
    // 1.5 is 0x3FF8000000000000 and ends in F8 3F.
    const auto bits = std::bit_cast<std::uint64_t>(v);
    for (int k = 0; k < 8; ++k)
      b.push_back(static_cast<BYTE>(bits >> (8 * k)));
    return *this;
  }
  Bytes& byte(BYTE v)
  {
    b.push_back(v);
    return *this;
  }
  // n must not be negative: as a size_t it would turn into a huge count.
  Bytes& zeros(int n)
  {
    b.insert(b.end(), static_cast<size_t>(n), 0);
    return *this;
  }
};

// Head() writes these same values as bytes, so a change here needs the same change there. Height
// differs from width and nDropDen from nDropNum, so swapping either pair shows up in a byte
// comparison.
StripeDesignRecord Record(double oblique)
{
  StripeDesignRecord r;
  r.nHeight = 300;
  r.nWidth = 600;
  r.nDropMode = 1;
  r.nDropDen = 3;
  r.nDropNum = 1;
  r.dAngle = -0.5;
  r.dObliqueWidth = oblique;
  r.nRepeatFit = 3;
  r.nConstant = 1;
  return r;
}

Bytes Head(std::uint32_t magic, double oblique)
{
  Bytes h;
  // Offsets: height 4, width 8, drop mode 12, denominator 16, numerator 20, angle 28, oblique
  // width 36, repeat fit 44, constant 48, end 52. The four zero bytes at 24 are padding: counted
  // from just after the magic, the five ints fill 20 bytes and the padding brings the angle to 24,
  // a multiple of 8.
  h.u32(magic).i32(300).i32(600).i32(1).i32(3).i32(1).zeros(4).f64(-0.5).f64(oblique).i32(3).i32(1);
  return h;
}

// Doubles are compared exactly, since a round trip must keep every bit of these values. A NaN in
// either record would make them unequal.
bool SameRecord(const StripeDesignRecord& a, const StripeDesignRecord& b)
{
  return a.nHeight == b.nHeight && a.nWidth == b.nWidth && a.nDropMode == b.nDropMode && a.nDropDen == b.nDropDen &&
         a.nDropNum == b.nDropNum && a.dAngle == b.dAngle && a.dObliqueWidth == b.dObliqueWidth &&
         a.nRepeatFit == b.nRepeatFit && a.nConstant == b.nConstant;
}

// M = 3 entries; with a design N = 4 widths and the 12-byte colour block.
StripeBorderDesign StripeDesign(bool design)
{
  StripeBorderDesign d;
  // An oblique width of -1.0 goes with a file that has no design; such a file carries N = 0 and
  // ends after its entries.
  d.record = Record(design ? 12.5 : -1.0);
  d.dOffset = 0.25;
  d.nResolution = 150;
  d.nUnit = 2;
  d.nSymmetry = 1;
  d.entries = {{7, 0, 1.5, 20}, {8, 1, 0.0, 21}, {9, 2, 3.0, 22}};
  if (design)
  {
    d.widths = {1.0, 2.0, 0.0, 4.5};
    d.colours = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  }
  return d;
}

// The stripe body starts at 52 with N, then offset 56, resolution 64, unit 68, symmetry 72 and M
// 76. Entries start at 80. With a design, the widths follow at 176 and the colours at 208. The
// patch offsets in ValuesOutOfBoundsAreRefused depend on these positions.
Bytes StripeFixture(bool design)
{
  Bytes f = Head(STP_MAGIC_STRIPE, design ? 12.5 : -1.0);
  f.u32(design ? 4 : 0).f64(0.25).u32(150).i32(2).i32(1).i32(3);
  const struct
  {
    BYTE border;
    int mode;
    double width;
    BYTE colour;
  } entries[] = {{7, 0, 1.5, 20}, {8, 1, 0.0, 21}, {9, 2, 3.0, 22}};
  // Each entry takes 32 bytes: border at 0, mode at 4, width at 8, colour at 16, and zeros for the
  // rest. The first entry's mode is therefore at 84 and its width at 88.
  for (const auto& e : entries)
    f.byte(e.border).zeros(3).i32(e.mode).f64(e.width).byte(e.colour).zeros(15);
  if (design)
  {
    f.f64(1.0).f64(2.0).f64(0.0).f64(4.5);
    for (BYTE c = 1; c <= 12; ++c)
      f.byte(c);
  }
  return f;
}

// Two rows by three columns need six cells, and each cell holds two bytes. Changing the number of
// rows or columns means changing the cells and CheckFixture() too.
CheckDesign Check()
{
  CheckDesign d;
  d.record = Record(20.0);
  d.dOffset = 3.0;
  d.dObliqueWidth1 = 20.0;
  d.dObliqueWidth2 = 10.0;
  d.rows = {{10.0, 1}, {20.5, 2}};
  d.columns = {{5.0, 3}, {6.0, 4}, {7.0, 5}};
  d.cells = {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}, {11, 12}};
  return d;
}

Bytes CheckFixture()
{
  Bytes f = Head(STP_MAGIC_CHECK, 20.0);
  // R is at 52, C at 56, the offset at 60 and the two oblique widths at 68 and 76. Rows begin at
  // 84 and columns at 116, 16 bytes apiece with the width first, and the cells fill 164 to 175.
  f.i32(2).i32(3).f64(3.0).f64(20.0).f64(10.0);
  f.f64(10.0).byte(1).zeros(7).f64(20.5).byte(2).zeros(7);
  f.f64(5.0).byte(3).zeros(7).f64(6.0).byte(4).zeros(7).f64(7.0).byte(5).zeros(7);
  for (BYTE c = 1; c <= 12; ++c)
    f.byte(c);
  return f;
}

// bHasBody is not compared, so a test that cares about it checks it separately. EXPECT lets the
// function run on, so one failure lists all the fields that differ.
void ExpectSameStripe(const StripeBorderDesign& a, const StripeBorderDesign& b)
{
  EXPECT_TRUE(SameRecord(a.record, b.record));
  EXPECT_EQ(a.dOffset, b.dOffset);
  EXPECT_EQ(a.nResolution, b.nResolution);
  EXPECT_EQ(a.nUnit, b.nUnit);
  EXPECT_EQ(a.nSymmetry, b.nSymmetry);
  EXPECT_EQ(a.entries, b.entries);
  EXPECT_EQ(a.widths, b.widths);
  EXPECT_EQ(a.colours, b.colours);
}

} // namespace

TEST(StripeFileTest, MembersMatchTheirLayoutByteForByte)
{
  EXPECT_EQ(WriteDesignRecordBytes(Record(12.5)), Head(STP_MAGIC_DESIGN, 12.5).b);
  // The sizes are also given as plain numbers, so an error made alike in fixture and writer still
  // shows. 52 is 4 for the magic, 20 for five ints, 4 of padding, 16 for two doubles and 8 for two
  // ints.
  EXPECT_EQ(WriteDesignRecordBytes(Record(12.5)).size(), 52u);
  EXPECT_EQ(WriteStripeBorderBytes(StripeDesign(false)), StripeFixture(false).b);
  EXPECT_EQ(StripeFixture(false).b.size(), 80u + 32 * 3);
  EXPECT_EQ(WriteStripeBorderBytes(StripeDesign(true)), StripeFixture(true).b);
  // 176 bytes up to the end of the entries, 4 * 8 for the widths and 12 for the colours.
  EXPECT_EQ(StripeFixture(true).b.size(), 220u);
  EXPECT_EQ(WriteCheckBytes(Check()), CheckFixture().b);
  EXPECT_EQ(CheckFixture().b.size(), 176u);
}

TEST(StripeFileTest, ReadsBackWhatWasWritten)
{
  const std::vector<BYTE> page = Head(STP_MAGIC_DESIGN, 12.5).b;
  StripeDesignRecord r;
  ASSERT_TRUE(ReadDesignRecordBytes(page.data(), page.size(), &r));
  EXPECT_TRUE(SameRecord(r, Record(12.5)));
  EXPECT_EQ(WriteDesignRecordBytes(r), page);

  for (bool design : {false, true})
  {
    const std::vector<BYTE> bytes = StripeFixture(design).b;
    StripeBorderDesign d;
    ASSERT_TRUE(ReadStripeBorderBytes(bytes.data(), bytes.size(), &d)) << design;
    EXPECT_TRUE(d.bHasBody);
    ExpectSameStripe(d, StripeDesign(design));
    // Writing the result again covers the whole layout at once, including padding that no field
    // comparison sees.
    EXPECT_EQ(WriteStripeBorderBytes(d), bytes);
  }

  const std::vector<BYTE> check = CheckFixture().b;
  CheckDesign c;
  ASSERT_TRUE(ReadCheckBytes(check.data(), check.size(), &c));
  EXPECT_EQ(c.rows, Check().rows);
  EXPECT_EQ(c.columns, Check().columns);
  EXPECT_EQ(c.cells, Check().cells);
  EXPECT_EQ(c.dObliqueWidth2, 10.0);
  EXPECT_EQ(WriteCheckBytes(c), check);

  // Through files.
  TempDir dir;
  const std::string path = dir.File("Normal.stp");
  ASSERT_TRUE(SaveCheckFile(path, Check()));
  CheckDesign fromFile;
  ASSERT_TRUE(LoadCheckFile(path, &fromFile));
  EXPECT_EQ(WriteCheckBytes(fromFile), check);
  StripeDesignRecord head;
  ASSERT_TRUE(LoadDesignRecordFile(path, &head)); // any member gives its record
  EXPECT_TRUE(SameRecord(head, Record(20.0)));
  EXPECT_FALSE(LoadDesignRecordFile(dir.File("missing.stp"), &head));
}

TEST(StripeFileTest, FamilyMembersGiveTheirRecordOnly)
{
  // This magic is accepted for the record, but it belongs to neither the stripe nor the check
  // layout.
  std::vector<BYTE> other = Head(0x78060365, 12.5).b;
  other.resize(100, 0xEE); // whatever follows is not read
  StripeDesignRecord r;
  ASSERT_TRUE(ReadDesignRecordBytes(other.data(), other.size(), &r));
  EXPECT_TRUE(SameRecord(r, Record(12.5)));
  // The target starts with a full design, so the empty widths below prove that the reader clears
  // an old body when it finds only a record.
  StripeBorderDesign d = StripeDesign(true);
  ASSERT_TRUE(ReadStripeBorderBytes(other.data(), other.size(), &d));
  EXPECT_FALSE(d.bHasBody);
  EXPECT_TRUE(d.widths.empty());
  CheckDesign c = Check();
  // Unlike the stripe reader, the check reader has no record-only result: a different magic is a
  // refusal.
  EXPECT_FALSE(ReadCheckBytes(other.data(), other.size(), &c));
  // A check file on the stripe-and-border reader: its record only.
  const std::vector<BYTE> check = CheckFixture().b;
  ASSERT_TRUE(ReadStripeBorderBytes(check.data(), check.size(), &d));
  EXPECT_FALSE(d.bHasBody);
  EXPECT_TRUE(SameRecord(d.record, Record(20.0)));
  // Outside the family.
  const std::vector<BYTE> foreign = Head(0x78060370, 12.5).b;
  // The fields after the magic are all valid, so the magic alone causes this refusal.
  EXPECT_FALSE(ReadDesignRecordBytes(foreign.data(), foreign.size(), &r));
}

TEST(StripeFileTest, EveryTruncationIsRefusedAndChangesNothing)
{
  const std::vector<BYTE> files[] = {Head(STP_MAGIC_DESIGN, 12.5).b, StripeFixture(false).b, StripeFixture(true).b,
                                     CheckFixture().b};
  for (size_t k = 0; k < 4; ++k)
    for (size_t n = 0; n < files[k].size(); ++n)
    {
      // Targets are filled afresh for each cut, so damage done by one read can't carry over to the
      // next comparison.
      StripeDesignRecord r = Record(1.0);
      StripeBorderDesign d = StripeDesign(false);
      CheckDesign c = Check();
      const std::vector<BYTE>& file = files[k];
      const bool needsHead = n < STP_HEAD_SIZE;
      EXPECT_EQ(ReadDesignRecordBytes(file.data(), n, &r), !needsHead) << n;
      if (needsHead)
      {
        EXPECT_TRUE(SameRecord(r, Record(1.0)));
      }
      // A check file cut at or after the head still gives the stripe reader a valid record, so
      // only stripe files are expected to fail there. The plain record file never gets that far,
      // as each of its cuts falls inside the head.
      const bool stripe = k == 1 || k == 2;
      if (stripe || needsHead)
      {
        EXPECT_FALSE(ReadStripeBorderBytes(file.data(), n, &d)) << file.size() << " cut at " << n;
        ExpectSameStripe(d, StripeDesign(false));
      }
      EXPECT_FALSE(ReadCheckBytes(file.data(), n, &c)) << n;
      // Comparing the written bytes stands in for a field comparison and covers whatever the
      // writer puts in the file.
      EXPECT_EQ(WriteCheckBytes(c), WriteCheckBytes(Check()));
    }
}

TEST(StripeFileTest, ValuesOutOfBoundsAreRefused)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Offsets of the fields a case changes, and the value written there.
  struct Patch
  {
    // Counted from the start of the file, so the meaning depends on the member: 84 is the first
    // entry's mode in a stripe file but the first row's width in a check file. The item width
    // case, 80 + 96 + 8 = 184, skips three entries and one width to reach the second width.
    size_t offset;
    enum { I32, F64 } kind;
    // A double holds each 32-bit integer exactly, 0x7FFFFFFF included, so one field serves both
    // kinds.
    double value;
  };
  struct
  {
    const char* what;
    int file; // 0 stripe with design, 1 stripe without, 2 check
    Patch patch;
  } rows[] = {
    {"height 0", 0, {4, Patch::I32, 0}},
    {"width -5", 2, {8, Patch::I32, -5}},
    {"drop mode 3", 0, {12, Patch::I32, 3}},
    {"angle NaN", 2, {28, Patch::F64, nan}},
    {"oblique width infinite", 0, {36, Patch::F64, inf}},
    {"oblique width below half a pixel", 0, {36, Patch::F64, 0.4}},
    {"repeat fit 4", 2, {44, Patch::I32, 4}},
    {"N of 1", 0, {52, Patch::I32, 1}},
    {"N of 1001", 0, {52, Patch::I32, 1001}},
    {"N without a design", 1, {52, Patch::I32, 4}},
    {"offset NaN", 0, {56, Patch::F64, nan}},
    {"unit 3", 0, {68, Patch::I32, 3}},
    {"symmetry -1", 1, {72, Patch::I32, -1}},
    {"M of 257", 1, {76, Patch::I32, 257}},
    {"M negative", 1, {76, Patch::I32, -1}},
    {"border mode 3", 1, {84, Patch::I32, 3}},
    {"border width negative", 1, {88, Patch::F64, -1}},
    {"item width negative", 0, {80 + 96 + 8, Patch::F64, -0.5}},
    {"R of 0", 2, {52, Patch::I32, 0}},
    {"C of 1001", 2, {56, Patch::I32, 1001}},
    {"R huge", 2, {52, Patch::I32, 0x7FFFFFFF}},
    {"second oblique width NaN", 2, {76, Patch::F64, nan}},
    {"row width negative", 2, {84, Patch::F64, -1}},
  };
  for (const auto& row : rows)
  {
    std::vector<BYTE> f = row.file == 2 ? CheckFixture().b : StripeFixture(row.file == 0).b;
    Bytes v;
    if (row.patch.kind == Patch::I32)
      v.i32(static_cast<std::int32_t>(row.patch.value));
    else
      v.f64(row.patch.value);
    // Overwrites 4 or 8 bytes in place; the file keeps its length and all its other values stay
    // valid.
    std::copy(v.b.begin(), v.b.end(), f.begin() + static_cast<std::ptrdiff_t>(row.patch.offset));
    StripeBorderDesign d = StripeDesign(false);
    CheckDesign c = Check();
    if (row.file == 2)
    {
      EXPECT_FALSE(ReadCheckBytes(f.data(), f.size(), &c)) << row.what;
      EXPECT_EQ(WriteCheckBytes(c), WriteCheckBytes(Check())) << row.what;
    }
    else
    {
      EXPECT_FALSE(ReadStripeBorderBytes(f.data(), f.size(), &d)) << row.what;
      ExpectSameStripe(d, StripeDesign(false));
    }
  }
}

TEST(StripeFileTest, SaveReplacesTheFileWhole)
{
  TempDir dir;
  const std::string path = dir.File("design.stp");
  {
    // The inner block closes the stream, so the old content is on disk before the save.
    std::ofstream old(path, std::ios::binary);
    // The old file is longer than the 52-byte record. Writing over it without truncating would
    // leave 448 old bytes and fail the comparison.
    old << std::string(500, 'x');
  }
  ASSERT_TRUE(SaveDesignRecordFile(path, Record(12.5)));
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses round the first iterator are needed; without them this line would
  // declare a function.
  const std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, Head(STP_MAGIC_DESIGN, 12.5).b);
  EXPECT_FALSE(SaveDesignRecordFile(dir.File("no/such/folder/x.stp"), Record(12.5)));
}

// A link planted where a fixed temporary name would be (the design's name
// with ".part") takes neither the design's bytes nor its name, and a FIFO
// in the design's place is refused at once instead of blocking the read.
TEST(StripeFileTest, PlantedLinksAndFifosAreNotFollowed)
{
  TempDir dir;
  const std::string path = dir.File("design.stp"), victim = dir.File("victim");
  // The temporary stream closes at the end of the statement, so the text is in the file before the
  // link is made and the save runs.
  std::ofstream(victim) << "keep";
  std::filesystem::create_symlink(victim, path + ".part");
  ASSERT_TRUE(SaveDesignRecordFile(path, Record(12.5)));
  std::ifstream in(victim);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");
  // symlink_status looks at the path itself. status would follow a link and report a regular file
  // even if the design's name had become one.
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path)));
  StripeDesignRecord back = Record(1.0);
  EXPECT_TRUE(LoadDesignRecordFile(path, &back));

  const std::string fifo = dir.File("fifo.stp");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so the load
  // runs in a child instead of hanging the test. The lambda gives 0 when the load is refused.
  EXPECT_EQ(RunInChildWithin([&] { return LoadDesignRecordFile(fifo, &back) ? 1 : 0; }, 10), 0);
}
