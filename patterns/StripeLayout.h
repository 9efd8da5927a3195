#pragma once
// CStripeLayout: the seamless layout of oblique stripes in a rectangular tile.
//
// A tile of W x H pixels holds parallel stripes at the angle theta from the
// horizontal, repeating every w pixels measured across them (the oblique
// width). A horizontal edge of length L crosses L sin(theta) / w periods, a
// vertical one L cos(theta) / w; an edge that must repeat without a seam has
// to cross a whole number of them. Compute looks for the W, H, w and theta
// that meet the chosen repeat conditions and lie closest to their ideals,
// each inside its range. Plain arithmetic: no window, no image, no file.
//
// Closeness is measured by the deviation of each value (0 at its ideal, 1 at
// a limit, linear in between); a design's score is its largest deviation, and
// its score sum (the sum of the deviations) breaks ties. Designs are accepted
// up to a score of 1.00001 while searching; Compute reports success only when
// the score ends at most 1.0. Among equal scores and sums the first found
// stays.
#include "platform/core/Rounding.h"
#include "platform/core/Types.h"

#include <cstdint>
#include <vector>

// One candidate tile length and the deviation of that length from its ideal.
// Candidate lists end with the entry {-1, 2.0}.
struct LayoutCandidate
{
  std::int32_t nLength = -1;
  double dDeviation = 2.0;
};

class CStripeLayout
{
public:
  virtual ~CStripeLayout() = default;

  // --- Inputs ------------------------------------------------------------------
  // 0 Normal; 1 each row of tiles shifted sideways by r W; 2 each column of
  // tiles shifted down by r H; r = numerator / denominator.
  int m_nDropMode = 0;
  int m_nDropNum = 0;
  int m_nDropDen = 1;
  BOOL m_bFitHorizontal = FALSE; // seamless across the left and right edges
  BOOL m_bFitVertical = FALSE;   // across the top and bottom edges
  BOOL m_bConstant = FALSE;      // crossings along the edges whole pixels apart
  double m_dObliqueMin = 0.0, m_dObliqueMax = 0.0, m_dObliqueIdeal = 0.0; // pixels
  // The design pages' drop and repeat fit (0 none, 1 horizontal, 2 vertical,
  // 3 both) set as the inputs above.
  void SetRepeat(int dropMode, unsigned dropNum, unsigned dropDen, int repeatFit, BOOL constant);
  double m_dAngleMin = 0.0, m_dAngleMax = 0.0, m_dAngleIdeal = 0.0;       // degrees, 0..90
  int m_nWidthMin = 0, m_nWidthMax = 0, m_nWidthIdeal = 0;                // pixels
  int m_nHeightMin = 0, m_nHeightMax = 0, m_nHeightIdeal = 0;

  // --- Results (valid after Compute returned 0) ----------------------------------
  double m_dObliqueWidth = 0.0; // pixels
  double m_dAngle = 0.0;        // radians
  double m_dWidth = 0.0;        // whole pixels
  double m_dHeight = 0.0;
  double m_dScore = 0.0;
  double m_dScoreSum = 0.0;

  // 0 a design was found; -1 inconsistent inputs or nothing inside the
  // ranges; -2 out of memory. Virtual so that a search can be tested against
  // a layout that records its calls.
  virtual int Compute();

  // The deviation of x from ideal: (x - ideal) scaled by the distance from
  // the ideal to the limit on x's side. A side whose limit equals the ideal
  // gives +-1.1 once x is 0.00001 past the ideal, else 0.
  static double SignedDeviation(double x, double min, double ideal, double max);
  static double Deviation(double x, double min, double ideal, double max);

  // max - min + 2 entries: the ideal first, then the lengths of the range in
  // order of growing deviation (the smaller length first on a tie), then the
  // end entry. Throws std::bad_alloc.
  static std::vector<LayoutCandidate> BuildCandidates(int min, int max, int ideal);

  // --- Working fields (read by the tests) ----------------------------------------
  // 0 no fit; 1 horizontal only; 2 vertical only; 3 both (sideways drop);
  // 4 both with a downward drop.
  int m_nCase = 0;
  BOOL m_bObliqueFixed = FALSE;
  BOOL m_bAngleFixed = FALSE;
  // i counts periods along the tile width, j along its height.
  int m_nCount1Low = 1, m_nCount1High = 1;
  int m_nCount2Low = 1, m_nCount2High = 1;
  double m_dAngleMinRad = 0.0, m_dAngleMaxRad = 0.0, m_dAngleIdealRad = 0.0;
  double m_dRatio = 0.0; // r
  // With the angle and the oblique width fixed, pairs try only the counts
  // near the fixed stripe; the tests turn it off to compare with every count.
  bool m_bNarrowFixedCounts = true;

  // The stages of Compute, exposed for the tests.
  // Steps before the search: the fixed flags, the angles in radians, the
  // drop and the case. -1 inconsistent inputs; 0 no fit asked for (the
  // results are the ideals); 1 a search is to follow (score 1.00001, sum 0).
  int Prepare();
  // FALSE when a range is empty.
  BOOL ComputeCountRanges();
  void TryHorizontalStripes();
  void TryVerticalStripes();
  // A length of [min, max] holding a whole number of oblique widths; the
  // length taken last, or 0.
  int SearchLength(int min, int max, int ideal);
  // SearchBoth shows a progress display; Esc throws IDS_USER_BREAK.
  void SearchBoth();
  void SearchHorizontal();
  void SearchVertical();
  void EvaluatePair(const LayoutCandidate& width, const LayoutCandidate& height);
  void EvaluateWidth(const LayoutCandidate& width);
  void EvaluateHeight(const LayoutCandidate& height);

private:
  struct CROSSINGFIT
  {
    double theta = 0, w = 0, score = 0, sum = 0;
  };
  bool FitCrossing(double d, double lengthDev, bool widthEdge, CROSSINGFIT* fit) const;
  // Where a pair's counts can lie when the angle and the oblique width are
  // both fixed (bNarrow), as real bounds: across the width, down the height.
  struct COUNTWINDOW
  {
    bool bNarrow = false;
    double acrossLo = 0, acrossHi = 0, downLo = 0, downHi = 0;
  };
  COUNTWINDOW CountWindow(double W, double H) const;
  // Cuts first..last to the counts lo..hi allow, one either side to spare.
  static void NarrowCounts(double lo, double hi, int* first, int* last);
  double ObliqueDeviation(double w) const { return Deviation(w, m_dObliqueMin, m_dObliqueIdeal, m_dObliqueMax); }
  double AngleDeviation(double a) const { return Deviation(a, m_dAngleMinRad, m_dAngleIdealRad, m_dAngleMaxRad); }
  // Takes the design when it beats the current one (score, then sum).
  bool Accept(double score, double sum, double width, double height, double oblique, double angle);
};

// 1 (Pixel), the resolution (Inch) or resolution x 0.03937007874015748 (mm):
// pixels per unit of the stripe dialogs.
double StripeUnitFactor(int nUnit, double dResolution);
// The largest width or height of a design, in pixels: larger sizes are
// refused as invalid entries.
constexpr double STRIPE_MAX_SIDE = 1000000.0;
// What a length in unit nFrom is multiplied by to become the same length in
// unit nTo (0 Pixel, 1 Inch, 2 mm) at the resolution.
double StripeUnitChangeFactor(int nFrom, int nTo, double dResolution);
