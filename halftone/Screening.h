#pragma once
// CScreening: the threshold-matrix screen of film output and of the design
// view's screened preview. It holds the parameters of one screen, checks
// them, builds the threshold matrix (a tile of thresholds 0..255 that
// repeats over the film; rotated screens use a parallelogram tile,
// CScreenTile) and lays it over image rows.
//
// Levels: m_abLevel maps an input value to a darkness level, 0 = full ink,
// 255 = no ink. An output pixel with threshold T is inked when
// level + T <= 253, so cells left at the unset marks 254 and 255 never ink.
//
// Only the user-interface thread builds and uses a screening; no locks.
#include "halftone/GrowingDot.h"
#include "halftone/ScreenTile.h"
#include "platform/core/Types.h"

#include <exception>
#include <string>
#include <vector>

struct SEPRANGE;
class CTiledImage;

// One point of the screen correction table: dot coverage in percent.
struct SCREENCORRECTPOINT
{
  int nInput;
  int nOutput;
};

// The profile key of the correction point for an input percentage
// ("Correct5", "Correct50", "Correct100").
std::string ScreenCorrectionKey(int input);
// Reads count points from section "Screening"; a missing key reads as its
// input, so an empty profile gives the identity table.
void ReadScreenCorrection(SCREENCORRECTPOINT* points, int count);
void WriteScreenCorrection(const SCREENCORRECTPOINT* points, int count);

class CScreening
{
public:
  enum
  {
    METHOD_SAND = 0,
    METHOD_STANDARD = 1,
    METHOD_NSERIES = 2,
    METHOD_BEENEST = 3,
    METHOD_PATTERN = 4
  };
  static constexpr const char* SECTION = "Screening";
  static constexpr int INK_BOUND = 253; // level + threshold at most this inks

  // Where Validate's message box and the failures of a build go; the shell
  // shows them. Without a handler they are dropped.
  using MessageHandler = void (*)(const char* text);
  using FailureHandler = void (*)(std::exception_ptr failure);
  static MessageHandler SetMessageHandler(MessageHandler handler);
  static FailureHandler SetFailureHandler(FailureHandler handler);
  // Notes that are no message of the program (a growth level that could not
  // reach its share); stderr without a handler.
  static MessageHandler SetNoticeHandler(MessageHandler handler);

  CScreening();
  ~CScreening();
  CScreening(const CScreening&) = delete;
  CScreening& operator=(const CScreening&) = delete;

  void LoadSettings();
  void SaveSettings() const;
  // 1 when the parameters can be screened; otherwise one message and 0.
  int Validate() const;
  // Builds the matrix for the method. mode 1 asks for the film-size sand
  // tile (1000 x 1000), anything else for the preview size (300 x 300).
  void Generate(int mode);
  void FreeMatrix();

  // The sand screen reseeds its generator from the clock at every level;
  // a seed given here is used instead (level k uses seed + k), for tests.
  void SetRandomSeed(unsigned seed)
  {
    m_bFixedSeed = true;
    m_nSeed = seed;
  }

  // The pattern screen from pixels already loaded: 8-bit pixels (stride
  // bytes per row) with their palette, at bmpDpi. FALSE, with "Invalid\t
  // Pattern File", when the picture scales to nothing or to more cells than
  // a matrix may hold.
  BOOL BuildPatternFromPixels(const BYTE* pixels, int width, int height, int stride, const RGBQUAD* palette,
                              int bmpDpi);

  // The matrix.
  bool HasRotatedTile() const { return m_tile.IsSet(); }
  const BYTE* GetMatrix() const { return m_matrix.data(); }
  BYTE MatrixAt(int x, int y) const { return m_matrix[static_cast<size_t>(y) * m_nMatrixWidth + x]; }
  const CScreenTile& GetTile() const { return m_tile; }
  // Levels of the last build that could not reach their share of cells
  // because every dot had used up its offsets.
  int GetShortLevels() const { return m_nShortLevels; }

  // The mapping the last setup chose: a preview pixel advances num / den
  // matrix cells; the film's extra (+1) or held (-1) row steps.
  int GetStepNumerator() const { return m_nNum; }
  int GetStepDenominator() const { return m_nDen; }
  const std::vector<int>& GetColumnTable() const { return m_colTable; }
  int GetRowFitSign() const { return m_nRowFitSign; }
  const std::vector<int>& GetRowFitPositions() const { return m_rowFit; }

  // Preview rows: count pixels per row, zoom > 0 magnifies, <= 0 reduces.
  void SetupRowMapping(int count, int rows, int startRow, int startColumn, int zoom);
  // Rewrites one row in place: each pixel becomes the 1-based number of the
  // colour set holding its value where a dot falls, else 0.
  void ScreenPreviewRow(BYTE* row, const SEPRANGE* sets, int setCount);
  void ScreenPreviewRowRotated(BYTE* row, const SEPRANGE* sets, int setCount);

  // Film rows: sourceWidth pixels spread over outWidth bits, sourceRows rows
  // over outHeight film rows; fit spreads extra or held matrix steps so the
  // unrotated screen repeats a whole number of times over the film.
  void SetupFilmMapping(int sourceWidth, int sourceRows, int outWidth, int outHeight, int fit);
  // Screens one source row into (outWidth + 7) / 8 bytes (most significant
  // bit first, 1 = ink); returns 1 when the next film row takes a new source
  // row, 0 when it screens this one again.
  int ScreenFilmRow(const BYTE* source, BYTE* out);
  int ScreenFilmRowRotated(const BYTE* source, BYTE* out);

  // Parameters.
  int m_bAutoReverse = 0;
  double m_dAngle = 45.0;
  double m_dLpi = 40.0;
  std::string m_strPatternFile;
  int m_nDpiIn = 300;
  int m_nDpiOut = 600;
  int m_nSandSizeMax = 20;
  int m_nSandSizeMin = 10;
  int m_nMethod = METHOD_STANDARD;
  double m_dRatioX = 1.0;
  double m_dRatioY = 1.0;
  int m_nDotShape = 0;

  int m_bMatrixReady = 0;
  int m_bRegenerate = 1;
  int m_nMatrixWidth = 0;
  int m_nMatrixHeight = 0;
  BYTE m_abLevel[256];

private:
  void Build(int mode);
  void AllocateMatrix(int width, int height, BYTE unset);
  void BuildSand(int mode);
  void BuildStandard();
  void BuildStandardReversed();
  void BuildNSeries();
  void BuildBeeNest();
  void BuildPattern();
  void BuildRotatedStandard();
  void BuildRotatedStandardReversed();
  void BuildRotatedNSeries();
  void BuildRotatedBeeNest();
  // Grows the dots over levels 0..lastLevel, level k aiming at
  // area x (k + 1) / divisor cells; wraps by the rotated tile when there is one.
  void GrowAllLevels(CGrowingDot* dots, int count, BYTE unset, int firstDot, int lastLevel, int divisor);
  void StartRotated(const POINT corners[4], BYTE unset);
  void Notice(const char* text) const;
  static void ShowMessage(const char* text);

  int FitStep(int counter, const std::vector<int>& positions, int& index, int sign) const;

  std::vector<BYTE> m_matrix;
  CScreenTile m_tile;
  int m_nShortLevels = 0;
  bool m_bFixedSeed = false;
  unsigned m_nSeed = 0;

  // Row walk.
  long long m_nRowPos = 0;
  int m_nStartCol = 0;
  int m_nCount = 0;
  int m_nRows = 0;
  int m_nNum = 1;
  int m_nDen = 1;
  double m_dRecordedAngle = 0.0;
  std::vector<int> m_colTable;
  std::vector<int> m_widthTable;
  std::vector<BYTE> m_inkRow; // one 0/1 byte per film pixel of the row being screened
  int m_nRowsDone = 0;
  int m_nSourceRows = 0;
  int m_nOutWidth = 0;
  int m_nOutHeight = 0;
  int m_nLastSourceRow = 1;
  int m_nRowFitSign = 0;
  int m_nColFitSign = 0;
  std::vector<int> m_rowFit;
  std::vector<int> m_colFit;
  int m_nRowFitIndex = 0;
};

// The design view's RIP preview. The shell installs these in its preview
// seams: a new screening with the profile's settings; its matrix made unless
// it is ready (TRUE when ready afterwards); its matrix freed when the preview
// goes off, except a pattern screen's; the screening destroyed.
CScreening* CreateRipPreviewScreening();
BOOL PrepareRipPreviewMatrix(CScreening* screening);
void ReleaseRipPreviewMatrix(CScreening* screening);
void DestroyScreening(CScreening* screening);
// Screens the 8-bit rows of a bottom-up bitmap (stride bytes per row) of the
// layer, shown at zoom, in place: each pixel becomes 0 or the 1-based number
// of its colour set, transfer[v] being the level of index v. The layer's
// resolution is the input resolution; a layer without colour sets counts as
// one set over all indices. FALSE, with nothing changed, when the screening
// has no matrix.
BOOL ScreenRipPreviewRows(void* screening, const CTiledImage* layer, const BYTE transfer[256], BYTE* bits, int width,
                          int height, int stride, int zoom);
