#pragma once
// CErrorDiffusion: halftones one ink channel for printing, turning rows of
// 8-bit values or 16-bit levels (0..2550, ten per 8-bit step) into dots by
// serpentine error diffusion with level-dependent weights. One object serves
// one channel and keeps its state (error rows, direction, position in the
// selector data) from row to row and call to call, so a channel arriving in
// bands is diffused as one continuous image.
//
// Per pixel: e = carried error + level; a dot when e >= 1280, then e -= 2550.
// The selector byte of the pixel picks how e travels on: when its bits 3 or 4
// are set and the level's pair-split mask has the bit numbered by its low
// five bits, e goes in two halves to the next two pixels of the row;
// otherwise it is split by the level's weights to the next pixel, the pixel
// below-behind and the pixel below. Rows alternate direction; the first row
// of a new object runs right to left. All arithmetic is 32-bit integer and
// right shifts keep the sign.
//
// The selector data come from "EDPar.txt" beside the program: binary despite
// the name, at least 65,536 bytes (two blocks of 65,535 are read; the 16-bit
// selector position uses the first 65,536, one byte per pixel, in file
// order). Only the low five bits of a byte matter.
//
// An object belongs to one thread at a time (the halftone pool gives every
// channel its own); the weight and mask tables are constant and shared.
#include "platform/core/Types.h"

#include <string>
#include <vector>

// The weighted split of one level, in 1/65536: to the next pixel in the
// direction of travel, to the pixel below and behind, to the pixel below;
// the three add up to 65535.
struct DIFFUSIONWEIGHTS
{
  int nRight;
  int nDownBack;
  int nDown;
};
// Level 0..2550 (clamped).
const DIFFUSIONWEIGHTS& GetDiffusionWeights(int level);
DWORD GetPairSplitMask(int level);

class CErrorDiffusion
{
public:
  static constexpr int MAX_LEVEL = 2550;
  static constexpr int THRESHOLD = 1280;
  static constexpr int SELECTOR_USED = 65536;  // bytes the selector position reaches
  static constexpr int PARAMETER_BLOCK = 65535; // the file is read in two of these
  static constexpr int PAIR_SPLIT_FACTOR = 31101; // 1/65536, gray rows only
  static constexpr const char* PARAMETER_FILE = "EDPar.txt";

  CErrorDiffusion();
  virtual ~CErrorDiffusion() = default;
  CErrorDiffusion(const CErrorDiffusion&) = delete;
  CErrorDiffusion& operator=(const CErrorDiffusion&) = delete;

  // The selector file to read; empty (the default) means EDPar.txt in the
  // program's folder.
  void SetParameterFile(const std::string& path) { m_strParameterFile = path; }

  // Sets the width, the level table (the caller's 256 entries, clamped to
  // 0..2550, or value x 10 when null) and zeroed error rows, and reads the
  // selector file. Direction and selector position are kept. Throws
  // CFileException when the file cannot be opened (fileNotFound and the
  // like) or holds fewer than 65,536 bytes (endOfFile); the object is then
  // unchanged.
  void Init(int width, const short* table);

  // Diffuses rows of 8-bit values in place: pixel x of row r is
  // buf[r * stride + x]; columns start .. width - 1 are processed (start
  // below 0 counts as 0) and become 1 (dot) or 0. Nothing happens, not even a
  // change of direction, when width is not the width set up or rows < 1.
  void HalftoneRows(unsigned char* buf, int width, int stride, int rows, int start);
  // The same for 16-bit levels, used as they are (above 2550 taken as 2550).
  void HalftoneLevelRows(unsigned short* buf, int width, int stride, int rows, int start);
  // rows consecutive 8-bit rows of width pixels, all columns; dots become
  // 255, the pair split takes PAIR_SPLIT_FACTOR of the error for the first
  // half. Nothing happens when width is not the width set up.
  void HalftoneGrayRows(unsigned char* buf, int width, int rows);

  // Reads the selector file (as Init does); throws as Init does.
  void ReadParameterFile();

  int GetWidth() const { return m_nWidth; }
  int GetDirection() const { return m_nDirection; }
  WORD GetSelectorPosition() const { return m_wSelector; }

  // Two kernels give the same dots. The chain kernel makes the chain from
  // pixel to pixel as short as it goes, at the cost of a fifth more
  // instructions a pixel: the fastest when the thread has a core to itself.
  // The lean kernel spends the fewest instructions and reads a table half
  // the size: the fastest when channels run side by side on every core, as
  // the halftone pool runs them, where cores share their execution units
  // and caches. Auto (the default) takes the lean kernel for a row while
  // another object of the program is diffusing, else the chain kernel.
  enum class Kernel
  {
    Auto,
    Chain,
    Lean,
  };
  void SetKernel(Kernel kernel) { m_kernel = kernel; }
  Kernel GetKernel() const { return m_kernel; }

  // What the chain kernel reads for a pixel, by its value (8-bit value or
  // level) and its selector byte s (0..31), at value x 32 + s: the split's
  // two multipliers in 1/65536, for the pixel ahead and for the pixel below
  // and behind (0 for the pair split, whose share ahead is its first half),
  // the first of them times MAX_LEVEL (a dot's worth of the product ahead),
  // the level less MAX_LEVEL (the error a dot leaves when nothing is carried
  // in), and whether the split is the pair split (-1) or not (0). One look-up
  // of sixteen bytes, without testing mask bits; the ints are read straight
  // by the kernel's adds, products and masks.
  struct KernelEntry
  {
    int nAhead;
    int nDownBack;
    int nAheadDot;
    short nLevelLessDot;
    short nPair;
  };
  // The same for the lean kernel in eight bytes, with the level itself.
  struct CompactEntry
  {
    WORD wAhead;
    WORD wDownBack;
    short nLevel;
    signed char nPair;
    BYTE byUnused;
  };
  struct KernelTables
  {
    std::vector<KernelEntry> entries;
    std::vector<CompactEntry> compact;
    void Build(int values, const int* levelOf, bool gray);
  };

private:
  std::vector<BYTE> LoadParameterFile() const;
  static std::vector<BYTE> LayOutSelector(const std::vector<BYTE>& data);
  void SetLevelTable(const short* table);
  template <bool Gray, class Pixel, class Key>
  void Diffuse(Pixel* buf, int stride, int rows, int start, const KernelTables& tables, Key key);

  int m_nWidth = 0;
  int m_nDirection = 1; // of the last row diffused: +1 left to right
  WORD m_wSelector = 0; // wraps from 65535 to 0
  // The selector bytes the position reaches, laid out so that a row's pixel
  // finds its byte at an offset from its column: twice over in file order
  // for rows left to right, then the same reversed for rows right to left.
  std::vector<BYTE> m_selector;
  int m_aByteLevel[256] = {}; // per 8-bit value, through the level table
  KernelTables m_byteTables;  // per 8-bit value
  KernelTables m_grayTables;  // the same with the gray rows' pair split, made when first needed
  // Both error rows in one buffer, column by column: the row being diffused
  // and the row below it sit side by side, so a pixel's reads and writes
  // meet one cache line. Two guard columns on either side. A row right to
  // left reads slot 0 and fills slot 1; a row left to right the reverse, so
  // the rows change places with the direction and nothing is copied.
  std::vector<int> m_errors;
  // Columns from here on hold the errors carried into the next row; those
  // before it are stale (see Diffuse).
  int m_nCarriedFrom = 0;
  Kernel m_kernel = Kernel::Auto;
  std::string m_strParameterFile;
};
