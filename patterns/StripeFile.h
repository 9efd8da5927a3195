#pragma once
// Stripe and check design files (.stp). One family of files shares a magic
// number (0x78060360..0x7806036F, the low four bits free) and starts with the
// 48-byte StripeDesignRecord; three members add different data after it:
//
//   0x7806036A  the record only                 (the stripe design sheet)
//   0x7806036B  stripe and border design        (the stripe-and-border dialog)
//   0x7806036C  check design                    (the check wizard)
//
// Each member is a value object here. A reader fills a new object from the
// bytes and reports whether all of it was read and lies inside the bounds
// below; the caller swaps the object in only then, so a refused file changes
// nothing. Refusals are string 152 "Failure in load!", write failures 153
// "Failure in Save!".
#include "imaging/StripeParam.h"
#include "platform/core/Types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The stripe design the sheet produces and every .stp file starts with.
using StripeDesignRecord = STRIPEPARAM;

constexpr std::uint32_t STP_MAGIC_DESIGN = 0x7806036A;
constexpr std::uint32_t STP_MAGIC_STRIPE = 0x7806036B;
constexpr std::uint32_t STP_MAGIC_CHECK = 0x7806036C;
constexpr int IDS_STP_LOAD_FAILED = 152;
constexpr int IDS_STP_SAVE_FAILED = 153;

// Bounds a reader accepts; the dialogs never write more.
constexpr std::uint32_t STP_MAX_ITEMS = 1000;  // stripe items N; check rows R and columns C
constexpr std::int32_t STP_MAX_COLORS = 256;   // image colours M (palette indices)

// Sizes of the fixed parts, in bytes.
constexpr std::size_t STP_HEAD_SIZE = 52;
constexpr std::size_t STP_STRIPE_HEAD_SIZE = 80;
constexpr std::size_t STP_COLOR_ENTRY_SIZE = 32;
constexpr std::size_t STP_CHECK_HEAD_SIZE = 84;

// Any member of the family.
bool IsStripeFileMagic(std::uint32_t magic);

// One image colour of a stripe-and-border design.
struct STRIPECOLORENTRY
{
  BYTE nBorderColor = 0;   // palette index
  int nBorderMode = 0;     // 0 Inner, 1 Middle, 2 Outer
  double dBorderWidth = 0; // in the design's unit; 0 no border
  BYTE nImageColor = 0;    // the palette index the entry stands for
  bool operator==(const STRIPECOLORENTRY&) const = default;
};

// One stripe of a check's row or column list.
struct StripeItem
{
  double dWidth = 0; // pixels in a file
  BYTE nColor = 0;   // palette index
  bool operator==(const StripeItem&) const = default;
};

struct CheckCell
{
  BYTE nFirst = 0;
  BYTE nSecond = 0;
  bool operator==(const CheckCell&) const = default;
};

// 0x7806036B. The widths and the colour block exist only when the record
// holds a design (oblique width above 0): N = widths.size(), and colours
// holds N palette indices per entry, entry after entry.
struct StripeBorderDesign
{
  std::uint32_t nMagic = STP_MAGIC_STRIPE; // as read; writing uses 0x7806036B
  StripeDesignRecord record;
  double dOffset = 0;          // of the stripes, in the unit
  std::uint32_t nResolution = 300;
  int nUnit = 0;               // 0 Pixel, 1 Inch, 2 mm
  int nSymmetry = 0;           // 0 None, 1 Sequence, 2 Reverse
  std::vector<STRIPECOLORENTRY> entries;
  std::vector<double> widths;  // in the unit
  std::vector<BYTE> colours;   // entries.size() x widths.size()
  // Read from a 0x7806036B file; any other member gives the record alone.
  bool bHasBody = true;
};

// 0x7806036C.
struct CheckDesign
{
  StripeDesignRecord record;
  double dOffset = 0;        // of the oblique stripes, pixels
  double dObliqueWidth1 = 0; // pixels
  double dObliqueWidth2 = 0;
  std::vector<StripeItem> rows;    // horizontal stripe items
  std::vector<StripeItem> columns; // vertical stripe items
  std::vector<CheckCell> cells;    // rows.size() x columns.size(), row after row
};

// --- Bytes ---------------------------------------------------------------------
// Writers give the whole file; readers take the file's bytes (what follows
// the announced data is ignored) and return false for anything outside the
// bounds: a short file, a foreign magic, counts out of range, a non-finite
// double, a size that is not positive, an enumeration out of range, a
// negative item width, an oblique width below half a pixel.
std::vector<BYTE> WriteDesignRecordBytes(const StripeDesignRecord& record);
std::vector<BYTE> WriteStripeBorderBytes(const StripeBorderDesign& design);
std::vector<BYTE> WriteCheckBytes(const CheckDesign& design);

// Any family member: its record.
bool ReadDesignRecordBytes(const BYTE* data, std::size_t size, StripeDesignRecord* record);
// Any family member: the record, and for 0x7806036B the rest.
bool ReadStripeBorderBytes(const BYTE* data, std::size_t size, StripeBorderDesign* design);
// 0x7806036C only.
bool ReadCheckBytes(const BYTE* data, std::size_t size, CheckDesign* design);

// --- Files ---------------------------------------------------------------------
// A writer replaces the file through a temporary beside it, so that a
// failure leaves the old file; false on any failure. A reader reads no more
// of the file than its variant can hold; false when it cannot be opened or
// read, or the bytes are refused.
bool SaveDesignRecordFile(const std::string& path, const StripeDesignRecord& record);
bool SaveStripeBorderFile(const std::string& path, const StripeBorderDesign& design);
bool SaveCheckFile(const std::string& path, const CheckDesign& design);
bool LoadDesignRecordFile(const std::string& path, StripeDesignRecord* record);
bool LoadStripeBorderFile(const std::string& path, StripeBorderDesign* design);
bool LoadCheckFile(const std::string& path, CheckDesign* design);
