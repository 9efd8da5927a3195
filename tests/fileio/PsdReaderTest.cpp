// The Photoshop reader: files of Ghostscript and ImageMagick load as PIL
// reads their merged image; every mode and depth of raw and PackBits data
// from files built here; paper white stays white; damaged files are the
// reader's texts.
#include "fileio/PsdReader.h"
#include "tests/fileio/HeapUse.h"
#include "tests/fileio/ImportTestSupport.h"

namespace {

// High byte first, the byte order of the PSD format. Bits above the low 16 are dropped.
void Put16(std::vector<BYTE>& v, std::uint32_t x)
{
  v.push_back(static_cast<BYTE>(x >> 8));
  v.push_back(static_cast<BYTE>(x));
}

// 3000 is 0x0BB8 and comes out as 00 00 0B B8.
void Put32(std::vector<BYTE>& v, std::uint32_t x)
{
  Put16(v, x >> 16);
  Put16(v, x & 0xFFFF);
}

// Describes one file for MakePsd. The defaults are an uncompressed 8-bit RGB image of 5 x 4
// pixels. The fields are written as they stand, even when they contradict each other, which is how
// the tests build damaged files.
struct PSDSPEC
{
  int channels = 3, rows = 4, columns = 5, depth = 8, mode = 3;
  int compression = 0;
  std::vector<BYTE> colorData;
  int resolution = 0;   // resource 1005 when above 0
  int indexedCount = 0; // resource 1046 when above 0
  // Samples (8-bit values; 16-bit files store v x 257 unless raw16 is set)
  // of channel c, row y, column x at [(c x rows + y) x columns + x].
  std::vector<BYTE> samples;
};

// Writes the sections in file order: a 26-byte header, colour data, resources, layers, then the
// compression code and the pixels. Tests patch single bytes by offset, so a change in the layout
// here moves their targets. samples must hold channels x rows x columns values, since it is
// indexed without a check.
std::vector<BYTE> MakePsd(const PSDSPEC& s)
{
  std::vector<BYTE> f = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0};
  Put16(f, static_cast<std::uint32_t>(s.channels));
  Put32(f, static_cast<std::uint32_t>(s.rows));
  Put32(f, static_cast<std::uint32_t>(s.columns));
  Put16(f, static_cast<std::uint32_t>(s.depth));
  Put16(f, static_cast<std::uint32_t>(s.mode));
  Put32(f, static_cast<std::uint32_t>(s.colorData.size()));
  f.insert(f.end(), s.colorData.begin(), s.colorData.end());
  // Collected apart from f because the section's length has to be written before its content.
  std::vector<BYTE> res;
  if (s.resolution > 0)
  {
    res.insert(res.end(), {'8', 'B', 'I', 'M'});
    Put16(res, 1005);
    Put16(res, 0); // empty name, padded
    // Two passes of four 16-bit values make 16 bytes; with the 12 bytes before them the block
    // takes 28.
    Put32(res, 16);
    for (int i = 0; i < 2; ++i)
    {
      // The resolution is a 16.16 fixed-point number: this is the whole part and the zero after it
      // the fraction, so 300 is stored as 01 2C 00 00. The first pass is the horizontal value, the
      // second the vertical.
      Put16(res, static_cast<std::uint32_t>(s.resolution));
      Put16(res, 0);
      Put16(res, 1);
      Put16(res, 1);
    }
  }
  if (s.indexedCount > 0)
  {
    res.insert(res.end(), {'8', 'B', 'I', 'M'});
    Put16(res, 1046);
    Put16(res, 0);
    Put32(res, 2);
    Put16(res, static_cast<std::uint32_t>(s.indexedCount));
  }
  Put32(f, static_cast<std::uint32_t>(res.size()));
  f.insert(f.end(), res.begin(), res.end());
  Put32(f, 0); // no layers
  Put16(f, static_cast<std::uint32_t>(s.compression));
  // A depth of 1 gives 0 here and falls into the one-byte branch below, which is enough for a file
  // the reader is expected to refuse.
  const int bytes = s.depth / 8;
  auto rowOf = [&](int c, int y) {
    std::vector<BYTE> row;
    for (int x = 0; x < s.columns; ++x)
    {
      // Channels follow one another whole. With 4 rows of 5 columns, channel 1, row 2, column 3 is
      // (1 x 4 + 2) x 5 + 3 = 33.
      BYTE v = s.samples[(static_cast<std::size_t>(c) * s.rows + y) * s.columns + x];
      if (bytes == 2)
        Put16(row, v * 257u);
      else
        row.push_back(v);
    }
    return row;
  };
  if (s.compression == 0)
  {
    // Planar order: the rows of one channel are complete before the next channel starts.
    for (int c = 0; c < s.channels; ++c)
      for (int y = 0; y < s.rows; ++y)
      {
        auto row = rowOf(c, y);
        f.insert(f.end(), row.begin(), row.end());
      }
    return f;
  }
  // PackBits: a repeat for runs of three or more, literals otherwise.
  std::vector<std::vector<BYTE>> packed;
  for (int c = 0; c < s.channels; ++c)
    for (int y = 0; y < s.rows; ++y)
    {
      auto row = rowOf(c, y);
      std::vector<BYTE> out;
      // Packing works on bytes and starts anew for each row, so a run does not cross a row end. A
      // 16-bit row of five samples of 77 is one run of ten bytes.
      for (std::size_t i = 0; i < row.size();)
      {
        std::size_t run = 1;
        // 128 is the longest repeat that one PackBits control byte can express.
        while (i + run < row.size() && run < 128 && row[i + run] == row[i])
          ++run;
        if (run >= 3)
        {
          // The control byte is 257 minus the run length: a run of 3 gives 254, a run of 128 gives
          // 129.
          out.push_back(static_cast<BYTE>(257 - run));
          out.push_back(row[i]);
          i += run;
          continue;
        }
        // A literal takes what is left of the row, up to 128 bytes, even if a run starts further
        // on: 1 2 5 5 5 becomes one literal with control byte 4. This costs space but decodes to
        // the same row.
        std::size_t n = std::min<std::size_t>(row.size() - i, 128);
        out.push_back(static_cast<BYTE>(n - 1));
        out.insert(out.end(), row.begin() + static_cast<std::ptrdiff_t>(i),
                   row.begin() + static_cast<std::ptrdiff_t>(i + n));
        i += n;
      }
      packed.push_back(out);
    }
  // The byte counts of the rows of all channels stand in one table ahead of the data, which is why
  // the packed rows are kept until here.
  for (const auto& p : packed)
    Put16(f, static_cast<std::uint32_t>(p.size()));
  for (const auto& p : packed)
    f.insert(f.end(), p.begin(), p.end());
  return f;
}

// Turns the outcome of f into a string that can be compared: "" for no exception, the message
// text, "id N" for a thrown number, "other" for anything else. A test that expects "" thus shows
// the cause when it fails.
std::string MessageOf(const std::function<void()>& f)
{
  try
  {
    f();
  }
  catch (const CMessageException& e)
  {
    return e.m_strMessage;
  }
  catch (int id)
  {
    return "id " + std::to_string(id);
  }
  catch (...)
  {
    return "other";
  }
  return "";
}

// Red, green, blue of the merged image as PIL reads it.
std::vector<BYTE> RgbByPil(const std::string& psd, const std::string& out)
{
  std::string script = "from PIL import Image\nim = Image.open('" + psd + "').convert('RGB')\n"
                       "open('" + out + "', 'wb').write(im.tobytes())\n";
  std::string py = out + ".py";
  WriteBytes(py, std::vector<BYTE>(script.begin(), script.end()));
  // An empty result tells the caller that PIL could not read the file.
  if (!RunCommand(std::string(kPython) + " " + Q(py)))
    return {};
  return ReadBytes(out);
}

} // namespace

using PsdReaderTest = ImageFileTest;

TEST_F(PsdReaderTest, FilesOfOtherProgramsLoadAsPilReadsTheirMergedImage)
{
  SKIP_WITHOUT(kPython);
  SKIP_WITHOUT(kGs);
  SKIP_WITHOUT(kConvert);
  if (!RunCommand(std::string(kPython) + " -c 'import PIL'"))
    GTEST_SKIP() << "python3-pil is missing (scripts/deps.sh installs it)";
  std::string ps = File("page.ps");
  // The rectangles cover the whole 60 x 40 page with RGB, CMYK and grey colours, so no unpainted
  // paper enters the comparison.
  std::string text = "%!\n1 0 0 setrgbcolor 0 0 30 20 rectfill 0 0.5 1 0.2 setcmykcolor 30 0 30 20 rectfill\n"
                     "0.3 setgray 0 20 60 20 rectfill 0.1 0.8 0.4 setrgbcolor 15 5 20 30 rectfill showpage\n";
  WriteBytes(ps, std::vector<BYTE>(text.begin(), text.end()));
  std::vector<std::pair<std::string, int>> files;
  // The number is the difference allowed per colour byte. Converting from CMYK or from 16 bits may
  // round differently from PIL by one; plain 8-bit RGB has to match exactly.
  for (auto [device, tolerance] : {std::pair{"psdrgb", 0}, {"psdcmyk", 1}, {"psdrgb16", 1}})
  {
    std::string psd = File(std::string(device) + ".psd");
    // At 72 dpi one point is one pixel, so 60x40 pixels hold exactly the page drawn above.
    ASSERT_TRUE(RunCommand(std::string(kGs) + " -q -dNOPAUSE -dBATCH -r72 -g60x40 -sDEVICE=" + device +
                           " -sOutputFile=" + Q(psd) + " " + Q(ps)));
    files.emplace_back(psd, tolerance);
  }
  // ImageMagick's PackBits file.
  std::string rle = File("magick.psd");
  // Odd width and height, and a gradient in place of flat areas, to exercise the packed rows of
  // another writer.
  ASSERT_TRUE(RunCommand(std::string(kConvert) + " -size 37x23 gradient:red-blue -depth 8 -compress RLE " + Q(rle)));
  files.emplace_back(rle, 0);
  for (const auto& [psd, tolerance] : files)
  {
    std::vector<BYTE> expected = RgbByPil(psd, psd + ".rgb");
    if (expected.empty() && psd.find("16") != std::string::npos)
      expected = RgbByPil(File("psdrgb.psd"), psd + ".rgb"); // PIL reads no 16-bit files: the 8-bit page
    ASSERT_FALSE(expected.empty()) << psd;
    CTiledImage img;
    ASSERT_EQ(CImageFile().Load(psd.c_str(), &img, 0), IMAGEFILE_PSD) << psd;
    // CMYK and 16-bit sources must end up as 24-bit pixels too.
    EXPECT_EQ(img.m_nBits, 24);
    EXPECT_LE(MaxDifference(RgbOf(img), expected), tolerance) << psd;
  }
}

TEST_F(PsdReaderTest, EveryModeAndDepthOfRawAndPackBitsData)
{
  // One pixel per case, repeated over a 5 x 4 image; channel values and the
  // red, green, blue they must give.
  std::vector<BYTE> palette(768);
  for (int i = 0; i < 256; ++i)
  {
    palette[i] = static_cast<BYTE>(i);
    palette[256 + i] = static_cast<BYTE>(255 - i);
    palette[512 + i] = static_cast<BYTE>(i / 2);
  }
  // CMYK values are stored inverted, so 255 means no ink and four times 255 is paper white. In Lab
  // the two colour channels are neutral at 128, and a lightness of 128 out of 255, about 50
  // percent, gives the grey 119. The first indexed case uses entry 250 with a count of 200 and
  // still expects the colour from the table.
  struct
  {
    const char* what;
    int mode, channels;
    std::vector<BYTE> colorData;
    int indexedCount;
    std::vector<BYTE> pixel; // one value per channel
    BYTE rgb[3];
  } cases[] = {
    {"grey", 1, 1, {}, 0, {77}, {77, 77, 77}},
    {"duotone", 8, 1, {}, 0, {200}, {200, 200, 200}},
    {"rgb", 3, 3, {}, 0, {10, 20, 30}, {10, 20, 30}},
    {"rgb with alpha", 3, 4, {}, 0, {10, 20, 30, 0}, {10, 20, 30}},
    {"indexed with its count", 2, 1, palette, 200, {250}, {250, 5, 125}},
    {"indexed without a count uses all entries", 2, 1, palette, 0, {250}, {250, 5, 125}},
    {"cmyk paper white", 4, 4, {}, 0, {255, 255, 255, 255}, {255, 255, 255}},
    {"cmyk full cyan", 4, 4, {}, 0, {0, 255, 255, 255}, {0, 255, 255}},
    {"cmyk full black", 4, 4, {}, 0, {255, 255, 255, 0}, {0, 0, 0}},
    {"multichannel", 7, 3, {}, 0, {255, 0, 255}, {255, 0, 255}},
    {"lab white", 9, 3, {}, 0, {255, 128, 128}, {255, 255, 255}},
    {"lab black", 9, 3, {}, 0, {0, 128, 128}, {0, 0, 0}},
    {"lab mid grey", 9, 3, {}, 0, {128, 128, 128}, {119, 119, 119}},
  };
  for (const auto& c : cases)
    for (int depth : {8, 16})
      for (int compression : {0, 1})
      {
        if (c.mode == 2 && depth == 16)
          continue; // indexed files are 8-bit
        PSDSPEC s;
        s.channels = c.channels;
        s.mode = c.mode;
        s.depth = depth;
        s.compression = compression;
        s.colorData = c.colorData;
        s.indexedCount = c.indexedCount;
        // One full plane per channel, in the order MakePsd reads them.
        for (int ch = 0; ch < c.channels; ++ch)
          for (int i = 0; i < s.rows * s.columns; ++i)
            s.samples.push_back(c.pixel[static_cast<std::size_t>(ch)]);
        std::string path = File("case.psd");
        WriteBytes(path, MakePsd(s));
        std::string what = std::string(c.what) + " depth " + std::to_string(depth) + " compression " +
                           std::to_string(compression);
        CTiledImage img;
        ASSERT_EQ(MessageOf([&] { CImageFile().Load(path.c_str(), &img, 0); }), "") << what;
        ASSERT_EQ(img.m_nWidth, 5) << what;
        std::vector<BYTE> rgb = RgbOf(img);
        // Looks at the last of the 20 pixels, where a mistake in row length or channel offset
        // would have added up. The margin of 1 allows for rounding in the colour conversions.
        for (int k = 0; k < 3; ++k)
          EXPECT_NEAR(rgb[static_cast<std::size_t>(3 * 19 + k)], c.rgb[k], 1) << what << " channel " << k;
      }
}

TEST_F(PsdReaderTest, ResolutionAndJobReduction)
{
  PSDSPEC s;
  // Three channels of 4 x 5 samples.
  s.samples.assign(3 * 20, 50);
  s.resolution = 300;
  WriteBytes(File("r.psd"), MakePsd(s));
  // With 0 the resolution resource is left out, and the reader has to fall back to 96 dpi.
  s.resolution = 0;
  WriteBytes(File("n.psd"), MakePsd(s));
  CTiledImage img;
  CImageFile().Load(File("r.psd").c_str(), &img, 0);
  EXPECT_EQ(img.m_nDpi, 300);
  // 300 dpi divided by 0.0254 is 11811.02 pixels per metre; the 96 dpi below give 3779.5, rounded
  // up to 3780.
  EXPECT_EQ(img.m_pDibHeader->biXPelsPerMeter, 11811);
  CImageFile().Load(File("n.psd").c_str(), &img, 0);
  EXPECT_EQ(img.m_nDpi, 96);
  EXPECT_EQ(img.m_pDibHeader->biXPelsPerMeter, 3780);

  // A 4000 x 3000 RGB file placed in a print job: step 4, 1000 x 750.
  PSDSPEC big;
  big.rows = 3000;
  big.columns = 4000;
  big.compression = 1;
  big.samples.resize(std::size_t(3) * 3000 * 4000);
  // Since a row has 4000 samples, i % 4000 is the column. The value changes every 16 columns and
  // runs from 0 to 249, so rows and channels are alike and a row packs into 250 repeats.
  for (std::size_t i = 0; i < big.samples.size(); ++i)
    big.samples[i] = static_cast<BYTE>((i % 4000) / 16);
  WriteBytes(File("big.psd"), MakePsd(big));
  CImageFile f;
  IMAGELOADOPTIONS job;
  job.bJobImageLoad = TRUE;
  f.SetLoadOptions(job);
  f.Load(File("big.psd").c_str(), &img, 0);
  EXPECT_EQ(img.m_nWidth, 1000);
  EXPECT_EQ(img.m_nHeight, 750);
  EXPECT_EQ(f.m_nLoadScale, 4);
  EXPECT_EQ(f.m_nSourceWidth, 4000);
  DWORD v;
  // Column 999 of the reduced image comes from source column 3996, and 3996 / 16 is 249. A reader
  // that picked the wrong step would land in another band of 16 columns.
  img.GetPixelRaw(&v, 999, 0);
  EXPECT_EQ(v & 0xFF, static_cast<DWORD>((999 * 4) / 16)); // red of column 3996
  // A new CImageFile has no job option set, so the same file loads at full size.
  CImageFile().Load(File("big.psd").c_str(), &img, 0);
  EXPECT_EQ(img.m_nWidth, 4000);
}

TEST_F(PsdReaderTest, DamagedAndRefusedFilesAreTheReadersTexts)
{
  PSDSPEC good;
  good.samples.assign(3 * 20, 9);
  // An intact file to patch. Its sections are empty, so the length of the colour data stands at
  // offset 26 and that of the resources at offset 30.
  const std::vector<BYTE> base = MakePsd(good);
  // Builds a file from a changed copy of good, so one case cannot affect the next.
  auto with = [&](auto change) {
    PSDSPEC s = good;
    change(s);
    return MakePsd(s);
  };
  const std::string data = "Failed in Read ImageData!";
  struct
  {
    const char* what;
    std::vector<BYTE> bytes;
    std::string message;
  } cases[] = {
    {"signature", [&] { auto b = base; b[0] = 'X'; return b; }(), "Failed in Read Header!"},
    {"version", [&] { auto b = base; b[5] = 2; return b; }(), "Failed in Read Header!"},
    {"short header", std::vector<BYTE>(base.begin(), base.begin() + 20), "Failed in Read Header!"},
    {"colour data beyond the end", [&] { auto b = base; b[26] = 0x7F; return b; }(), "Failed in Read ColourModeData!"},
    {"1 bit", with([](PSDSPEC& s) { s.depth = 1; s.mode = 0; s.channels = 1; }), data},
    {"ZIP", [&] { auto b = base; b[38] = 2; return b; }(), data},
    {"ZIP with prediction", [&] { auto b = base; b[38] = 3; return b; }(), data},
    {"raw data cut short", std::vector<BYTE>(base.begin(), base.end() - 7), data},
    {"PackBits data cut short", [&] {
       auto b = with([](PSDSPEC& s) { s.compression = 1; });
       // The twelve rows pack to 2 bytes each. Taking 3 off the end removes the last row and half
       // of the one before, while the table of byte counts still promises them.
       b.resize(b.size() - 3);
       return b;
     }(), data},
    {"RGB with two channels", with([](PSDSPEC& s) { s.channels = 2; s.samples.resize(40); }), data},
    {"CMYK with three channels", with([](PSDSPEC& s) { s.mode = 4; }), data},
    {"indexed without a table", with([](PSDSPEC& s) { s.mode = 2; s.channels = 1; s.samples.resize(20); }), data},
    {"no image data", std::vector<BYTE>(base.begin(), base.begin() + 38), data},
    {"missing file", {}, "Open File Failed!"},
  };
  for (const auto& c : cases)
  {
    std::string path = File("bad.psd");
    // Removes the file of the previous case; otherwise the missing-file case would find and load
    // it.
    std::remove(path.c_str());
    if (c.message != "Open File Failed!")
      WriteBytes(path, c.bytes);
    CTiledImage img;
    EXPECT_EQ(MessageOf([&] { CImageFile().Load(path.c_str(), &img, 0); }), c.message) << c.what;
  }
  // A resource section whose blocks do not add up to its length.
  std::vector<BYTE> res = with([](PSDSPEC& s) { s.resolution = 300; });
  // Index 33 is the low byte of the resource length, behind the 26-byte header and the 4-byte
  // length of the empty colour data.
  res[26 + 4 + 3] = 30; // the section claims 30 bytes, its block takes 28
  WriteBytes(File("res.psd"), res);
  CTiledImage img;
  EXPECT_EQ(MessageOf([&] { CImageFile().Load(File("res.psd").c_str(), &img, 0); }), "Failed in Read ImageResource!");
}

TEST_F(PsdReaderTest, PackBitsDataTooShortForItsImageIsRefusedBeforeItsBuffer)
{
  // As the fuzzer made them: 30000 x 30000 pixels, the table of row byte
  // counts and 128 bytes of data, where the rows of the channels read need
  // two bytes per 128 samples at least. Their kept rows would take 2.7 GB
  // (RGB) and 7.2 GB (16-bit CMYK).
  struct
  {
    const char* what;
    int channels, depth, mode;
  } cases[] = {{"RGB", 3, 8, 3}, {"16-bit CMYK", 4, 16, 4}};
  for (const auto& c : cases)
  {
    // Written by hand because MakePsd would need a sample for every pixel of the huge image.
    std::vector<BYTE> f = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0};
    Put16(f, static_cast<std::uint32_t>(c.channels));
    Put32(f, 30000);
    Put32(f, 30000);
    Put16(f, static_cast<std::uint32_t>(c.depth));
    Put16(f, static_cast<std::uint32_t>(c.mode));
    for (int section = 0; section < 3; ++section)
      Put32(f, 0); // no colour data, resources or layers
    Put16(f, 1);   // PackBits
    // The table allots 2 bytes to each row, yet a row of 30000 samples needs at least 235 repeats
    // of 128, or 470 bytes. The shortage can be worked out from the header and sizes alone, before
    // a pixel buffer is requested.
    for (int k = 0; k < c.channels * 30000; ++k)
      Put16(f, 2);
    // 0x81 is 129, a repeat of 257 - 129 = 128 zeros, so the 128 bytes that follow are valid
    // PackBits but far too few.
    for (int k = 0; k < 64; ++k)
      f.insert(f.end(), {0x81, 0x00});
    const std::string path = File("short.psd");
    WriteBytes(path, f);
    // Tried as a normal and as a job load, since a job load reduces large images and so may size
    // its buffers differently.
    for (BOOL job : {FALSE, TRUE})
    {
      g_bJobImageLoad = job;
      CTiledImage img;
      std::string message;
      const std::int64_t bytes =
        BytesAllocatedBy([&] { message = MessageOf([&] { CImageFile().Load(path.c_str(), &img, 0); }); });
      EXPECT_EQ(message, "Failed in Read ImageData!") << c.what << " job " << job;
      // The limit is 32 MiB: plenty for the table of row counts, and far below the gigabytes of
      // the full image.
      EXPECT_LT(bytes, std::int64_t(32) << 20) << c.what << " job " << job;
    }
    // The flag is global and would otherwise turn later loads into job loads.
    g_bJobImageLoad = FALSE;
  }

  // Data exactly as short as the rows allow (a repeat for every 128 samples)
  // still loads.
  PSDSPEC flat;
  flat.compression = 1;
  flat.rows = 40;
  // 300 equal samples pack into repeats of 128, 128 and 44, which is 6 bytes and exactly the
  // minimum of two bytes per started 128 samples. A check that is one byte too strict would refuse
  // this file.
  flat.columns = 300;
  flat.samples.assign(3 * 40 * 300, 77);
  WriteBytes(File("flat.psd"), MakePsd(flat));
  CTiledImage img;
  ASSERT_EQ(MessageOf([&] { CImageFile().Load(File("flat.psd").c_str(), &img, 0); }), "");
  const std::vector<BYTE> rgb = RgbOf(img);
  EXPECT_EQ(rgb.size(), 3u * 40 * 300);
  // Beyond loading, the rows must decode in full: a row left unfilled would not hold 77.
  EXPECT_TRUE(std::all_of(rgb.begin(), rgb.end(), [](BYTE v) { return v == 77; }));
}
