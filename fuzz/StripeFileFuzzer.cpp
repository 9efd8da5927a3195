// Fuzz target: the three readers of .stp design files (the sheet's record
// reader, the stripe-and-border reader, the check reader), over the bytes
// and through a file.
//
// A reader either refuses the bytes and leaves its target as it was, or
// gives an object inside the bounds: counts within their limits, the colour
// block N x M, the cells R x C. What was read writes out and reads back to
// the same bytes, and the file readers agree with the byte readers.
#include "fuzz/FuzzSupport.h"

#include "patterns/StripeFile.h"

#include <cmath>

using namespace fuzzsupport;

namespace {

bool SameRecord(const StripeDesignRecord& a, const StripeDesignRecord& b)
{
  return a.nHeight == b.nHeight && a.nWidth == b.nWidth && a.nDropMode == b.nDropMode && a.nDropDen == b.nDropDen &&
         a.nDropNum == b.nDropNum && a.dAngle == b.dAngle && a.dObliqueWidth == b.dObliqueWidth &&
         a.nRepeatFit == b.nRepeatFit && a.nConstant == b.nConstant;
}

void CheckRecord(const StripeDesignRecord& r)
{
  Check(r.nHeight > 0 && r.nWidth > 0, "a record with a size that is not positive");
  Check(r.nDropMode >= 0 && r.nDropMode <= 2 && r.nRepeatFit >= 0 && r.nRepeatFit <= 3,
        "a record with an enumeration out of range");
  Check(std::isfinite(r.dAngle) && std::isfinite(r.dObliqueWidth), "a record with a non-finite double");
}

} // namespace

ORVO_FUZZ_TARGET(stp_file)
{
  if (size > kMaxImageInput)
    return 0;
  static const std::string path = PrivatePath("design.stp");
  WriteFile(path, data, size);

  StripeDesignRecord record;
  const bool hasRecord = ReadDesignRecordBytes(data, size, &record);
  StripeDesignRecord fromFile;
  Check(LoadDesignRecordFile(path, &fromFile) == hasRecord, "the record's file reader disagrees");
  if (hasRecord)
  {
    CheckRecord(record);
    Check(SameRecord(record, fromFile), "the record's file reader read another record");
    const std::vector<BYTE> bytes = WriteDesignRecordBytes(record);
    StripeDesignRecord again;
    Check(ReadDesignRecordBytes(bytes.data(), bytes.size(), &again) && SameRecord(again, record),
          "a written record does not read back");
  }

  StripeBorderDesign stripe;
  stripe.widths = {1.0};
  const bool hasStripe = ReadStripeBorderBytes(data, size, &stripe);
  Check(!hasStripe || hasRecord, "the stripe-and-border reader took a head the record reader refuses");
  StripeBorderDesign stripeFile;
  Check(LoadStripeBorderFile(path, &stripeFile) == hasStripe, "the stripe-and-border file reader disagrees");
  if (!hasStripe)
    Check(stripe.widths.size() == 1, "a refused stripe-and-border file changed the target");
  else if (stripe.bHasBody)
  {
    CheckRecord(stripe.record);
    Check(stripe.entries.size() <= STP_MAX_COLORS && stripe.widths.size() <= STP_MAX_ITEMS &&
            stripe.colours.size() == stripe.entries.size() * stripe.widths.size(),
          "stripe-and-border counts out of bounds");
    Check(stripe.widths.empty() || stripe.record.dObliqueWidth > 0, "stripe widths without a design");
    const std::vector<BYTE> bytes = WriteStripeBorderBytes(stripe);
    StripeBorderDesign again;
    Check(ReadStripeBorderBytes(bytes.data(), bytes.size(), &again) && WriteStripeBorderBytes(again) == bytes,
          "a written stripe-and-border file does not read back");
  }

  CheckDesign check;
  check.cells = {{1, 2}};
  const bool hasCheck = ReadCheckBytes(data, size, &check);
  CheckDesign checkFile;
  Check(!hasCheck || hasRecord, "the check reader took a head the record reader refuses");
  Check(LoadCheckFile(path, &checkFile) == hasCheck, "the check file reader disagrees");
  if (!hasCheck)
    Check(check.cells.size() == 1, "a refused check file changed the target");
  else
  {
    CheckRecord(check.record);
    Check(!check.rows.empty() && check.rows.size() <= STP_MAX_ITEMS && !check.columns.empty() &&
            check.columns.size() <= STP_MAX_ITEMS && check.cells.size() == check.rows.size() * check.columns.size(),
          "check counts out of bounds");
    const std::vector<BYTE> bytes = WriteCheckBytes(check);
    CheckDesign again;
    Check(ReadCheckBytes(bytes.data(), bytes.size(), &again) && WriteCheckBytes(again) == bytes,
          "a written check file does not read back");
  }
  return 0;
}
