// The tiled layer format (.zuf): round trips in the three save modes, tiles
// read only when touched, an in-place save that leaves every other byte alone,
// saves that fail at any write leaving the old image or the new one, and
// crafted files refused without reading outside their buffers.
#include "fileio/detail/ZufFormat.h"
#include "tests/fileio/HeapUse.h"
#include "tests/fileio/ImageFileTestSupport.h"

using namespace zuf_detail;

namespace {

class ZufFileTest : public ImageFileTest
{
protected:
  // A new layer saved in mode 1: the image ends up bound to the file.
  static CImageFile* SaveNew(CTiledImage* img, const std::string& path)
  {
    if (!img->m_pImageFile)
      img->m_pImageFile = std::make_unique<CImageFile>();
    CImageFile* bound = static_cast<CImageFile*>(img->m_pImageFile.get());
    bound->SaveZuf(path.c_str(), img, 1);
    return bound;
  }
  static CImageFile* Binding(CTiledImage& img) { return static_cast<CImageFile*>(img.m_pImageFile.get()); }
  static std::vector<BYTE> PixelsOfFile(const std::string& path)
  {
    CTiledImage img;
    img.LoadFile(path.c_str());
    return PixelsOf(img);
  }
};

// Drops every tile's memory copy (changed ones go to the swap file), so that
// the next read shows where each tile really comes from.
void EvictAll(CTiledImage& img)
{
  for (int i = 0; i < img.GetTileCount(); ++i)
    if (img.GetTile(i)->nFlags & TILE_IN_MEMORY)
      g_tileMemory.EvictTile(img.GetTile(i));
}

void DecorateLayer(CTiledImage& img)
{
  img.m_nDpi = 254;
  img.m_crColor = RGB(1, 2, 3);
  img.m_nRepeatType = 4;
  img.m_nDropNum = 1;
  img.m_nDropDen = 3;
  img.m_nMaskRuns[0] = 3;
  img.m_pMaskRuns[0] = std::make_unique<SCANRUN[]>(3);
  for (int i = 0; i < 3; ++i)
    img.m_pMaskRuns[0][i] = {i, 10 * i, 10 * i + 5};
}

struct DIRECTORY
{
  std::uint32_t offset;
  std::vector<ZUFDIRENTRY> entries;
};

DIRECTORY DirectoryOf(const std::vector<BYTE>& bytes)
{
  DIRECTORY d;
  int n = GetLE32s(&bytes[4]);
  d.offset = GetLE32(&bytes[8]);
  for (int i = 0; i < n; ++i)
    d.entries.push_back(DecodeDirEntry(&bytes[d.offset + 28 * i]));
  return d;
}

const ZUFDIRENTRY* Find(const DIRECTORY& d, int tag)
{
  for (const auto& e : d.entries)
    if (e.tag == tag)
      return &e;
  return nullptr;
}

std::vector<ZUFTILEREC> TableOf(const std::vector<BYTE>& bytes)
{
  DIRECTORY d = DirectoryOf(bytes);
  const ZUFDIRENTRY* t = Find(d, ZUF_TAG_TILES);
  std::vector<ZUFTILEREC> table;
  for (int i = 0; i < t->count; ++i)
    table.push_back(DecodeTileRec(&bytes[t->offset + 36 * i]));
  return table;
}

// What the fault hook saw: the file after each write, and where to fail.
struct FAULTPLAN
{
  int failAt = 0;
  std::vector<std::vector<BYTE>> snapshots;
};
FAULTPLAN g_fault;

void FaultHook(const std::string& path, int writes)
{
  // A program killed right after this write leaves the file as it is now.
  g_fault.snapshots.push_back(ReadBytes(path));
  if (writes == g_fault.failAt)
    throw CFileException(CFileException::diskFull, path);
}

class CHookInstaller
{
public:
  explicit CHookInstaller(int failAt)
  {
    g_fault = FAULTPLAN();
    g_fault.failAt = failAt;
    m_old = SetZufWriteHook(FaultHook);
  }
  ~CHookInstaller() { SetZufWriteHook(m_old); }

private:
  ZufWriteHook m_old;
};

} // namespace

TEST_F(ZufFileTest, LayersRoundTripInAllThreeModes)
{
  std::mt19937 rng(51);
  for (int bits : {1, 8, 24})
  {
    SCOPED_TRACE(std::to_string(bits) + " bits");
    auto img = MakeRandomImage(bits == 1 ? 3000 : 1300, 777, bits, rng);
    DecorateLayer(*img);
    std::string first = File("first.zuf"), copy = File("copy.zuf");

    // Mode 1: a new file; the layer is bound to it afterwards.
    SaveNew(img.get(), first);
    EXPECT_FALSE(img->m_bModified);
    EXPECT_TRUE(Binding(*img)->IsOpen());
    for (int i = 0; i < img->GetTileCount(); ++i)
      ASSERT_TRUE(img->GetTile(i)->nFlags & TILE_IN_FILE) << "tile " << i;
    std::vector<BYTE> before = PixelsOf(*img);
    CTiledImage loaded;
    loaded.LoadFile(first.c_str());
    EXPECT_EQ(loaded.m_nFileType, IMAGEFILE_ZUF);
    EXPECT_EQ(PixelsOf(loaded), before);
    EXPECT_EQ(loaded.m_nDpi, 254);
    EXPECT_EQ(loaded.m_nRepeatType, 4);
    EXPECT_EQ(loaded.m_nDropDen, 3);
    ASSERT_EQ(loaded.m_nMaskRuns[0], 3);
    EXPECT_EQ(loaded.m_pMaskRuns[0][2].x2, 25);
    EXPECT_EQ(loaded.m_nInterleave, 4);
    if (bits == 8)
    {
      EXPECT_EQ(RgbOf(loaded), RgbOf(*img));
    }
    EXPECT_EQ(loaded.m_pPreview->pBits, img->m_pPreview->pBits);

    // Mode 0: change pixels of the loaded layer and save it in place.
    BYTE px[3] = {1, 1, 1};
    for (int y = 100; y < 600; y += 97)
      loaded.WriteRowSpan(px, y, 50 + y, 1);
    ASSERT_TRUE(loaded.m_bModified);
    std::vector<BYTE> changed = PixelsOf(loaded);
    Binding(loaded)->SaveZuf(first.c_str(), &loaded, 0);
    EXPECT_FALSE(loaded.m_bModified);
    EvictAll(loaded);
    EXPECT_EQ(PixelsOf(loaded), changed);
    EXPECT_EQ(PixelsOfFile(first), changed);

    // Mode 2: a copy; the layer stays bound to its own file and modified.
    loaded.WriteRowSpan(px, 3, 3, 1);
    std::vector<BYTE> latest = PixelsOf(loaded);
    EvictAll(loaded);
    CImageFile().SaveZuf(copy.c_str(), &loaded, 2);
    EXPECT_TRUE(loaded.m_bModified);
    EXPECT_EQ(Binding(loaded)->GetFilePath(), first);
    EXPECT_EQ(PixelsOfFile(copy), latest);
    EXPECT_EQ(PixelsOfFile(first), changed);
    EvictAll(loaded);
    EXPECT_EQ(PixelsOf(loaded), latest);
  }
}

TEST_F(ZufFileTest, LoadingReadsNoTileUntilOneIsTouched)
{
  std::mt19937 rng(52);
  auto img = MakeRandomImage(1300, 600, 24, rng);
  std::string path = File("lazy.zuf");
  SaveNew(img.get(), path);
  std::vector<BYTE> bytes = ReadBytes(path);
  std::vector<ZUFTILEREC> table = TableOf(bytes);
  img.reset();
  ASSERT_EQ(g_tileMemory.m_nTiles, 0);

  CTiledImage layer;
  layer.LoadFile(path.c_str());
  EXPECT_EQ(g_tileMemory.m_nTiles, 0) << "no tile in memory after the load";
  // Change tile 5 on disk behind the layer's back: the layer shows the new
  // bytes, so it had not read them before.
  const ZUFTILEREC& r = table[5];
  ASSERT_EQ(r.packed, 0);
  std::fill(bytes.begin() + r.offset, bytes.begin() + r.offset + r.length, 0x42);
  {
    CFile f;
    ASSERT_TRUE(f.Open(path, CFile::modeReadWrite));
    f.Seek(r.offset, CFile::begin);
    f.Write(&bytes[r.offset], static_cast<UINT>(r.length));
  }
  IMAGETILE* t = layer.GetTile(5);
  DWORD value = 0;
  layer.GetPixelRaw(&value, t->x + 1, t->y);
  EXPECT_EQ(value, 0x424242u);
  EXPECT_EQ(g_tileMemory.m_nTiles, 1);
}

TEST_F(ZufFileTest, InPlaceSaveOfOneChangedTileLeavesEveryOtherByteAlone)
{
  std::mt19937 rng(53);
  auto img = MakeRandomImage(1500, 900, 24, rng);
  std::string path = File("inplace.zuf");
  SaveNew(img.get(), path);
  img.reset();

  CTiledImage layer;
  layer.LoadFile(path.c_str());
  std::size_t firstSize = 0;
  for (int round = 0; round < 4; ++round)
  {
    std::vector<BYTE> old = ReadBytes(path);
    std::vector<ZUFTILEREC> oldTable = TableOf(old);
    IMAGETILE* t = layer.GetTile(7);
    BYTE px[3] = {BYTE(round), 2, 3};
    layer.WriteRowSpan(px, t->y, t->x, 1);
    std::vector<BYTE> shown = PixelsOf(layer);
    Binding(layer)->SaveZuf(path.c_str(), &layer, 0);
    std::vector<BYTE> now = ReadBytes(path);
    std::vector<ZUFTILEREC> table = TableOf(now);
    SCOPED_TRACE("round " + std::to_string(round));

    // Every tile but the changed one keeps its record; the changed one went
    // to space the old directory did not use.
    for (std::size_t i = 0; i < table.size(); ++i)
      if (i != 7)
      {
        EXPECT_EQ(table[i].offset, oldTable[i].offset) << i;
      }
    EXPECT_NE(table[7].offset, oldTable[7].offset);
    // Byte for byte: only the header, the new tile and the new tail differ.
    DIRECTORY d = DirectoryOf(now);
    const std::uint32_t tailStart = Find(d, ZUF_TAG_TILES)->offset;
    const std::uint32_t tailEnd = d.offset + 28 * static_cast<std::uint32_t>(d.entries.size());
    for (std::size_t i = ZUF_HEADER_SIZE; i < std::min(old.size(), now.size()); ++i)
    {
      bool inTile = i >= table[7].offset && i < table[7].offset + table[7].length;
      bool inTail = i >= tailStart && i < tailEnd;
      if (!inTile && !inTail)
      {
        ASSERT_EQ(now[i], old[i]) << "byte " << i;
      }
    }
    EXPECT_EQ(PixelsOfFile(path), shown);
    EvictAll(layer);
    EXPECT_EQ(PixelsOf(layer), shown);
    // Freed space is used again: the file does not keep growing.
    if (round < 2)
      firstSize = std::max(firstSize, now.size());
    else
      EXPECT_LE(now.size(), firstSize);
  }
}

TEST_F(ZufFileTest, ASaveFailingAtAnyWriteLeavesTheOldImageOrTheNewOne)
{
  std::mt19937 rng(54);
  auto original = MakeRandomImage(1200, 700, 24, rng);
  std::string path = File("safe.zuf");
  SaveNew(original.get(), path);
  const std::vector<BYTE> oldPixels = PixelsOf(*original);
  original.reset();
  const std::vector<BYTE> oldFile = ReadBytes(path);

  // The same change each time: three tiles touched, the palette-less layer's
  // settings changed.
  auto change = [](CTiledImage& layer) {
    BYTE px[3] = {9, 8, 7};
    for (int i : {0, 4, 11})
    {
      IMAGETILE* t = layer.GetTile(i);
      layer.WriteRowSpan(px, t->y, t->x + 3, 1);
    }
    layer.m_nRepeatType = 7;
  };
  std::vector<BYTE> newPixels;
  int writes = 0;
  {
    // A clean run, with the file kept after every write as a killed program
    // would leave it.
    CHookInstaller hook(0);
    CTiledImage layer;
    layer.LoadFile(path.c_str());
    change(layer);
    newPixels = PixelsOf(layer);
    Binding(layer)->SaveZuf(path.c_str(), &layer, 0);
    writes = static_cast<int>(g_fault.snapshots.size());
  }
  ASSERT_GE(writes, 5); // three tiles, the tail, the header
  ASSERT_NE(newPixels, oldPixels);
  std::vector<std::vector<BYTE>> killed = g_fault.snapshots;
  for (int k = 0; k < writes; ++k)
  {
    std::string snap = File("snapshot.zuf");
    WriteBytes(snap, killed[static_cast<std::size_t>(k)]);
    CTiledImage back;
    back.LoadFile(snap.c_str());
    std::vector<BYTE> px = PixelsOf(back);
    EXPECT_TRUE(px == oldPixels || px == newPixels) << "killed after write " << k + 1;
    EXPECT_EQ(px == newPixels, k == writes - 1) << "the header switches last";
  }

  // Failing writes: the file stays the old image, memory keeps the new one
  // unmarked, and the next save completes it.
  for (int k = 1; k <= writes; ++k)
  {
    SCOPED_TRACE("failure at write " + std::to_string(k));
    WriteBytes(path, oldFile);
    CTiledImage layer;
    layer.LoadFile(path.c_str());
    change(layer);
    {
      CHookInstaller hook(k);
      EXPECT_EQ(ThrownId([&] { Binding(layer)->SaveZuf(path.c_str(), &layer, 0); }), -1);
    }
    std::vector<BYTE> onDisk = PixelsOfFile(path);
    EXPECT_EQ(onDisk, k == writes ? newPixels : oldPixels);
    EXPECT_FALSE(layer.GetTile(4)->nFlags & TILE_IN_FILE) << "a changed tile is not marked stored";
    EXPECT_TRUE(layer.m_bModified);
    EvictAll(layer);
    EXPECT_EQ(PixelsOf(layer), newPixels);
    Binding(layer)->SaveZuf(path.c_str(), &layer, 0);
    EXPECT_EQ(PixelsOfFile(path), newPixels);
  }

  // Esc in the middle: the old file, unchanged.
  WriteBytes(path, oldFile);
  CTiledImage layer;
  layer.LoadFile(path.c_str());
  change(layer);
  {
    CCancellingProgress esc(1, 5);
    EXPECT_EQ(ThrownId([&] { Binding(layer)->SaveZuf(path.c_str(), &layer, 0); }), IDS_USER_BREAK);
  }
  EXPECT_EQ(PixelsOfFile(path), oldPixels);

  // A copy or a new file that fails leaves its target as it was and no
  // temporary behind.
  for (int mode : {1, 2})
  {
    std::string target = File("target.zuf");
    WriteBytes(target, oldFile);
    CTiledImage fresh;
    fresh.AllocateTiles(100, 100, 8, 4, 0, 0);
    fresh.m_pImageFile = std::make_unique<CImageFile>();
    {
      CHookInstaller hook(1);
      CImageFile* f = mode == 1 ? Binding(fresh) : nullptr;
      CImageFile temp;
      EXPECT_EQ(ThrownId([&] { (f ? f : &temp)->SaveZuf(target.c_str(), &fresh, mode); }), -1);
    }
    EXPECT_EQ(ReadBytes(target), oldFile) << "mode " << mode;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(target).parent_path()))
      files += entry.path().filename().string().rfind("target.zuf", 0) == 0;
    EXPECT_EQ(files, 1) << "mode " << mode;
  }
}

TEST_F(ZufFileTest, OldFilesAndOddRecordsLoadAsTheFormatSays)
{
  // Built by hand: 10 x 6, 8 bits, tiles of 4 x 2, no interleave entry (1):
  // tile row i holds rows 2i and 2i + 1.
  const int W = 10, H = 6;
  std::vector<BYTE> file(ZUF_HEADER_SIZE, 0);
  std::vector<ZUFTILEREC> recs;
  for (int tr = 0; tr < 3; ++tr)
    for (int tc = 0; tc < 3; ++tc)
    {
      ZUFTILEREC r;
      r.present = 1;
      r.length = 8; // 2 rows of 4 bytes (2-pixel tiles padded to 4)
      r.slot = 8;
      r.offset = static_cast<std::uint32_t>(file.size());
      for (int row = 0; row < 2; ++row)
        for (int c = 0; c < 4; ++c)
          file.push_back(static_cast<BYTE>(10 * (2 * tr + row) + 4 * tc + c));
      recs.push_back(r);
    }
  recs[4].length = 0; // present, but nothing stored
  recs[5].slot = 7;   // a slot smaller than its length
  std::uint32_t table = static_cast<std::uint32_t>(file.size());
  for (const auto& r : recs)
  {
    BYTE b[36];
    EncodeTileRec(r, b);
    file.insert(file.end(), b, b + 36);
  }
  std::vector<ZUFDIRENTRY> dir(2);
  dir[0].tag = ZUF_TAG_IMAGE;
  dir[0].values[0] = W;
  dir[0].values[1] = H;
  dir[0].values[2] = 8;
  dir[0].values[3] = 300;
  dir[1].tag = ZUF_TAG_TILES;
  dir[1].count = 9;
  dir[1].offset = table;
  dir[1].values[0] = 3;
  dir[1].values[1] = 3;
  dir[1].values[2] = 4;
  dir[1].values[3] = 2;
  std::uint32_t dirOffset = static_cast<std::uint32_t>(file.size());
  for (const auto& e : dir)
  {
    BYTE b[28];
    EncodeDirEntry(e, b);
    file.insert(file.end(), b, b + 28);
  }
  EncodeZufHeader(2, dirOffset, file.data());
  std::string path = File("old.zuf");
  WriteBytes(path, file);
  CTiledImage img;
  img.LoadFile(path.c_str());
  ASSERT_EQ(img.m_nInterleave, 1);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
    {
      DWORD v = 0;
      img.GetPixelRaw(&v, x, y);
      int tile = (y / 2) * 3 + x / 4;
      DWORD expected = tile == 4 || tile == 5 ? 255 : static_cast<DWORD>(10 * y + x);
      ASSERT_EQ(v, expected) << x << ", " << y;
    }
  EXPECT_EQ(img.m_pPalette[77].rgbRed, 77) << "no palette: the grey ramp";
}

TEST_F(ZufFileTest, TheDirectoryHoldsWhatTheLayerHas)
{
  std::mt19937 rng(55);
  auto grey = MakeRandomImage(300, 200, 8, rng);
  for (int i = 0; i < 256; ++i)
    grey->m_pPalette[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
  auto coloured = MakeRandomImage(300, 200, 8, rng);
  DecorateLayer(*coloured);
  for (auto* img : {grey.get(), coloured.get()})
  {
    std::string path = File("dir.zuf");
    SaveNew(img, path);
    std::vector<int> tags;
    for (const auto& e : DirectoryOf(ReadBytes(path)).entries)
      tags.push_back(e.tag);
    std::vector<int> expected = {40002, 40008, 40003, 40001, 40004};
    if (img == coloured.get())
      expected.insert(expected.end(), {40005, 320});
    expected.push_back(40007);
    EXPECT_EQ(tags, expected);
    CImageFile info;
    info.ReadHeaderInfo(path.c_str(), 0);
    EXPECT_EQ(info.m_nWidth, 300);
    EXPECT_EQ(info.m_nBits, 8);
    EXPECT_EQ(GetLE32(info.m_pThumbnail.get()), 100u);
    EXPECT_EQ(info.m_nThumbnailBytes, 100 * 300 + 8);
    EXPECT_EQ(static_cast<bool>(info.m_pPalette), img == coloured.get());
  }

  // A stored preview of another size replaces the computed one.
  std::string path = File("dir.zuf");
  std::vector<BYTE> bytes = ReadBytes(path);
  DIRECTORY d = DirectoryOf(bytes);
  for (std::size_t i = 0; i < d.entries.size(); ++i)
    if (d.entries[i].tag == ZUF_TAG_PREVIEW)
    {
      ZUFDIRENTRY e = d.entries[i];
      e.values[0] = 100; // 100 x 60 at 8 bits: 100 bytes a row
      e.values[1] = 60;
      e.count = 6000;
      EncodeDirEntry(e, &bytes[d.offset + 28 * i]);
    }
  WriteBytes(path, bytes);
  CTiledImage img;
  img.LoadFile(path.c_str());
  EXPECT_EQ(img.m_pPreview->width, 100);
  EXPECT_EQ(img.m_pPreview->height, 60);
  EXPECT_EQ(img.m_pPreview->pBits.size(), 6000u);
}

TEST_F(ZufFileTest, CraftedFilesAreRefusedWithoutOverrun)
{
  std::mt19937 rng(56);
  auto img = MakeRandomImage(700, 300, 24, rng);
  DecorateLayer(*img);
  std::string good = File("good.zuf");
  SaveNew(img.get(), good);
  const std::vector<BYTE> base = ReadBytes(good);
  const DIRECTORY d = DirectoryOf(base);
  auto patchEntry = [&](std::vector<BYTE>& b, int tag, const std::function<void(ZUFDIRENTRY&)>& f) {
    for (std::size_t i = 0; i < d.entries.size(); ++i)
      if (d.entries[i].tag == tag)
      {
        ZUFDIRENTRY e = d.entries[i];
        f(e);
        EncodeDirEntry(e, &b[d.offset + 28 * i]);
      }
  };
  const std::uint32_t table = Find(d, ZUF_TAG_TILES)->offset;
  struct
  {
    const char* what;
    std::function<void(std::vector<BYTE>&)> damage;
    int id;
  } cases[] = {
    {"short header", [](auto& b) { b.resize(91); }, IDS_NOT_SUPPORT_FORMAT},
    {"wrong magic", [](auto& b) { b[0] = 0x78; }, IDS_NOT_SUPPORT_FORMAT},
    {"too many entries", [](auto& b) { PutLE32(&b[4], 18725); }, IDS_FILE_BAD_DATA},
    {"negative entry count", [](auto& b) { PutLE32(&b[4], 0xFFFFFFFF); }, IDS_FILE_BAD_DATA},
    {"directory past the end", [&](auto& b) { PutLE32(&b[8], static_cast<std::uint32_t>(b.size()) - 20); },
     IDS_FILE_BAD_DATA},
    {"4 bits", [&](auto& b) { patchEntry(b, ZUF_TAG_IMAGE, [](auto& e) { e.values[2] = 4; }); },
     IDS_NOT_SUPPORT_COMPRESSION},
    {"width past the limit", [&](auto& b) { patchEntry(b, ZUF_TAG_IMAGE, [](auto& e) { e.values[0] = 0x7FFFFFFF; }); },
     IDS_FILE_BAD_DATA},
    {"interleave 0", [&](auto& b) { patchEntry(b, ZUF_TAG_INTERLEAVE, [](auto& e) { e.values[0] = 0; }); },
     IDS_FILE_BAD_DATA},
    {"tile count against the grid", [&](auto& b) { patchEntry(b, ZUF_TAG_TILES, [](auto& e) { e.count += 1; }); },
     IDS_FILE_BAD_DATA},
    {"tile size 1 x 1 against the table", [&](auto& b) {
       patchEntry(b, ZUF_TAG_TILES, [](auto& e) { e.values[2] = e.values[3] = 1; });
     }, IDS_FILE_BAD_DATA},
    {"tile table past the end", [&](auto& b) {
       patchEntry(b, ZUF_TAG_TILES, [&](auto& e) { e.offset = static_cast<std::uint32_t>(b.size()) - 40; });
     }, IDS_FILE_BAD_DATA},
    {"a tile past the end", [&](auto& b) { PutLE32(&b[table + 36 * 2 + 16], 0x7FFFFFF0); }, IDS_FILE_BAD_DATA},
    {"a tile over the header", [&](auto& b) { PutLE32(&b[table + 36 * 2 + 16], 4); }, IDS_FILE_BAD_DATA},
    {"a packed tile longer than it can be", [&](auto& b) {
       PutLE32(&b[table + 36 * 2 + 12], 1);
       PutLE32(&b[table + 36 * 2 + 4], 0x7FFFFFF0);
       PutLE32(&b[table + 36 * 2 + 8], 0x7FFFFFF0);
     }, IDS_FILE_BAD_DATA},
    {"an unpacked tile of the wrong length", [&](auto& b) { PutLE32(&b[table + 36 * 2 + 4], 17); }, IDS_FILE_BAD_DATA},
    {"a packed tile shorter than its pairs can be", [&](auto& b) {
       PutLE32(&b[table + 36 * 2 + 12], 1);
       PutLE32(&b[table + 36 * 2 + 4], 2);
     }, IDS_FILE_BAD_DATA},
    {"settings count past the end", [&](auto& b) {
       patchEntry(b, ZUF_TAG_SETTINGS, [](auto& e) { e.count = 0x7FFFFFFF; });
     }, IDS_FILE_BAD_DATA},
    {"run count against the settings", [&](auto& b) { patchEntry(b, ZUF_TAG_RUNS1, [](auto& e) { e.count = 2; }); },
     IDS_FILE_BAD_DATA},
    {"runs past the end", [&](auto& b) {
       patchEntry(b, ZUF_TAG_RUNS1, [&](auto& e) { e.offset = static_cast<std::uint32_t>(b.size()) - 8; });
     }, IDS_FILE_BAD_DATA},
    {"preview count", [&](auto& b) { patchEntry(b, ZUF_TAG_PREVIEW, [](auto& e) { e.count += 100000; }); },
     IDS_FILE_BAD_DATA},
    {"preview side", [&](auto& b) {
       patchEntry(b, ZUF_TAG_PREVIEW, [](auto& e) { e.values[0] = 100000; });
     }, IDS_FILE_BAD_DATA},
  };
  for (const auto& c : cases)
  {
    std::vector<BYTE> bytes = base;
    c.damage(bytes);
    std::string path = File("crafted.zuf");
    WriteBytes(path, bytes);
    CTiledImage back;
    EXPECT_EQ(ThrownId([&] { back.LoadFile(path.c_str()); }), c.id) << c.what;
  }
  // A settings count beyond 448 inside the file reads the 448 bytes.
  std::vector<BYTE> bytes = base;
  patchEntry(bytes, ZUF_TAG_SETTINGS, [](auto& e) { e.count = 600; });
  std::string path = File("long.zuf");
  WriteBytes(path, bytes);
  CTiledImage back;
  back.LoadFile(path.c_str());
  EXPECT_EQ(back.m_nRepeatType, 4);
}

TEST_F(ZufFileTest, ATileLargerThanTheImageModelTakesIsRefused)
{
  // 184 bytes, as the fuzzer made them: a 46000 x 46000 8-bit layer in one
  // never-written tile, which the first pixel read would make 2 GB of
  // white.
  auto fileOf = [](int side, int tileSide) {
    std::vector<BYTE> f(ZUF_HEADER_SIZE + ZUF_TILEREC_SIZE + 2 * ZUF_DIRENTRY_SIZE, 0);
    EncodeZufHeader(2, ZUF_HEADER_SIZE + ZUF_TILEREC_SIZE, f.data());
    ZUFDIRENTRY image;
    image.tag = ZUF_TAG_IMAGE;
    image.values[0] = image.values[1] = side;
    image.values[2] = 8;
    image.values[3] = 300;
    ZUFDIRENTRY tiles;
    tiles.tag = ZUF_TAG_TILES;
    tiles.count = 1;
    tiles.offset = ZUF_HEADER_SIZE;
    tiles.values[0] = tiles.values[1] = 1;
    tiles.values[2] = tiles.values[3] = tileSide;
    EncodeDirEntry(image, &f[ZUF_HEADER_SIZE + ZUF_TILEREC_SIZE]);
    EncodeDirEntry(tiles, &f[ZUF_HEADER_SIZE + ZUF_TILEREC_SIZE + ZUF_DIRENTRY_SIZE]);
    return f;
  };
  const std::string path = File("huge-tile.zuf");
  WriteBytes(path, fileOf(46000, 46000));
  CTiledImage img;
  int id = 0;
  const std::int64_t bytes = BytesAllocatedBy([&] {
    id = ThrownId([&] {
      img.LoadFile(path.c_str());
      std::vector<BYTE> row(46000);
      img.ReadRow(row.data(), 0);
    });
  });
  EXPECT_EQ(id, IDS_FILE_BAD_DATA);
  EXPECT_LT(bytes, std::int64_t(32) << 20);

  // One tile of 2048 x 2048 (4 MB) is the most a tile may be.
  WriteBytes(path, fileOf(2048, 2048));
  CTiledImage largest;
  largest.LoadFile(path.c_str());
  std::vector<BYTE> row(2048);
  largest.ReadRow(row.data(), 2047);
  EXPECT_EQ(row, std::vector<BYTE>(2048, 0xFF));
  WriteBytes(path, fileOf(2049, 2049));
  EXPECT_EQ(ThrownId([&] { CTiledImage().LoadFile(path.c_str()); }), IDS_FILE_BAD_DATA);
}
