#pragma once
// CRipFileStats: how much ink a RIP file puts down. Per ink channel it counts
// the dots of the printed area and tallies the lengths of blank runs and ink
// runs along the rows in ten buckets (1 .. 9 dots, 10 or more). The RIP File
// Info dialog shows the counts; SaveReport writes them as a tab-separated
// text report.
#include "platform/core/Types.h"
#include "rip/RipFile.h"

#include <cstdint>
#include <string>

// Where counting reports its progress (the dialog's progress bar).
class CRipStatsProgress
{
public:
  virtual ~CRipStatsProgress() = default;
  virtual void SetRange(int lower, int upper) = 0;
  virtual void SetPos(int pos) = 0;
};

class CRipFileStats
{
public:
  // Buckets of the run histograms: runs of 1 .. 9 dots, and 10 or more.
  static constexpr int kBuckets = 10;
  // Every channel a RIP file can hold is counted.
  static constexpr int kMaxInks = RIP_MAX_CHANNELS;

  CRipFileStats();
  virtual ~CRipFileStats();

  // Every counter 0, no inks, no names.
  void Reset();
  // Remembers the name, resets and opens the file for reading; FALSE when it
  // is not a RIP file that can be read.
  BOOL Load(const std::string& path);
  // Counts the open file in file order. Returns 0 when no file is open or a
  // row cannot be read (the counters are then reset: no half count is
  // reported), else 1.
  int Count();
  // Writes the report to path (CR LF lines); FALSE when it cannot be written.
  BOOL SaveReport(const std::string& path) const;
  // The report's text.
  std::string BuildReport() const;

  void SetProgress(CRipStatsProgress* progress) { m_pProgress = progress; }

  // "%8.2f MDot", "%8.2f KDot" or "%d Dot", by the size of the count.
  static std::string FormatDotCount(std::uint64_t dots);
  // "%9.4fml": millilitres of ink per square metre for drops of dropSize
  // picolitres over area square metres.
  static std::string FormatInkVolume(std::uint64_t dots, int dropSize, double area);

  std::string m_strFileName;
  CRipFile m_RipFile;
  std::int64_t m_nBuckets = kBuckets;
  int m_nInks = 0;
  std::string m_strInkName[kMaxInks];
  std::uint64_t m_nDots[kMaxInks] = {};
  // [dot value: 0 blank, 1 ink][ink][bucket]
  std::uint64_t m_nRuns[2][kMaxInks][kBuckets] = {};
  double m_dArea = 0; // square metres

private:
  void CountRow(const BYTE* row, int ink, int left, int width);

  CRipStatsProgress* m_pProgress = nullptr;
};
