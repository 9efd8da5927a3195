#pragma once
// CRipFileInfoDlg: the "RIP File Info" dialog (dialog 462) of command 20190.
// It counts a RIP file (CRipFileStats, rip/RipStatistics.h) with a progress
// bar, lists its inks and shows, for the chosen ink, the dot count, the ink
// volume in millilitres per square metre for a drop size (1 to 300 pl) and
// a chart of the blank-run and ink-run histograms; Save writes the report.
// A job of no area shows a volume of 0.
#include "platform/core/Types.h"
#include "rip/RipStatistics.h"

#include <QDialog>
#include <QWidget>

#include <array>
#include <cstdint>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// One bar of the chart in the chart's own coordinates, as a rectangle is
// drawn: from (left, top) to (right, bottom), right and bottom outside.
struct RIPCHARTBAR
{
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const RIPCHARTBAR&) const = default;
};

// The bars of a W x H chart: for each bucket its blank-run bar, then its
// ink-run bar, each as high as its counter against the largest of its kind
// (no bar, top == bottom, when that largest is 0).
std::vector<RIPCHARTBAR> RipChartBars(const std::uint64_t* blank, const std::uint64_t* ink, int width, int height);

class CRipInfoChart : public QWidget
{
public:
  explicit CRipInfoChart(QWidget* parent = nullptr);
  void SetCounters(const std::uint64_t* blank, const std::uint64_t* ink);
  void Clear();

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  bool m_bShown = false;
  std::array<std::uint64_t, CRipFileStats::kBuckets> m_blank{};
  std::array<std::uint64_t, CRipFileStats::kBuckets> m_ink{};
};

class CRipFileInfoDlg : public QDialog
{
public:
  static constexpr int IDD = 462;
  static constexpr int IDC_FILE = 1710;
  static constexpr int IDC_BROWSE = 1000;
  static constexpr int IDC_CHART = 1078;
  static constexpr int IDC_INK = 1711;
  static constexpr int IDC_DOTS = 1712;
  static constexpr int IDC_DROP = 1444;
  static constexpr int IDC_VOLUME = 1714;
  static constexpr int IDC_PROGRESS = 1715;
  static constexpr int IDC_COUNT = 1001;
  static constexpr int IDC_SAVE = 1213;

  explicit CRipFileInfoDlg(QWidget* parent = nullptr);
  ~CRipFileInfoDlg() override;

  void OnBrowse();
  // Counts the named file; a file that is not a readable RIP file is
  // refused with its message.
  void OnCount();
  void OnSave();
  // A new ink or drop size: the chosen ink shown again. A drop size outside
  // 1 to 300 is refused and the previous one stays in use.
  void OnInkChanged();
  void ShowInk(int ink);

  int m_nDropSize = 50;
  CRipFileStats m_stats;

  QLineEdit* m_pFile = nullptr;
  QPushButton* m_pBrowse = nullptr;
  CRipInfoChart* m_pChart = nullptr;
  QComboBox* m_pInk = nullptr;
  QLabel* m_pDots = nullptr;
  QLineEdit* m_pDrop = nullptr;
  QLabel* m_pVolume = nullptr;
  QProgressBar* m_pProgress = nullptr;
  QPushButton* m_pCount = nullptr;
  QPushButton* m_pSave = nullptr;
};

BOOL RunRipFileInfoDlg(QWidget* parent);
