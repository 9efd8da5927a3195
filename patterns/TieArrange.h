#pragma once
// The tie arrangement without its window: the settings of dialog 267, the
// method list with the control states it implies, and Arrange, which lays
// the picture into the colour regions of a separated tie pattern and writes
// the map file.
//
// The map: every pattern pixel covers f x f map pixels (f = picture dpi /
// pattern dpi, 2..8). A run of a solid colour is set, a run of a method's
// colour takes the turned picture, every other run stays empty. A 1-bit map
// gets a margin column of labels (trade mark, hint, coverage) on its left and
// registration crosses around or on its edges; an 8-bit map (8-bit picture,
// smooth mapping) is W x H with the picture's palette.
//
// Failures are thrown as the command row shows them: texts as
// CMessageException, string ids as int (57349 for a destination that is no
// TIFF name, 57370 on Esc), file and memory exceptions. The map is written to
// a temporary file beside the destination and renamed over it at the end, so
// a failure at any point leaves an existing destination as it was.
#include "fileio/ImageFile.h"
#include "imaging/TiledImage.h"
#include "patterns/TieMethod.h"
#include "platform/core/Types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The messages Arrange shows as they stand.
inline const char* const kTieColorError = "color information error";
inline const char* const kTiePictureError = "only Support Tiff Format 1-bit or 8-bit but to be smoothed Picture Image";
inline const char* const kTiePatternError = "only Support Pcx Format 8-bit Pattern Image";
inline const char* const kTieResolutionError = "Picture or Pattern 's Resolution (DPI) ERROR!";
inline const char* const kTieNoPattern = "pattern file doesnt exist";
inline const char* const kTieNoMethod = "no method specified";
inline const char* const kTieNot45 = "The Angle is not a multiple of 45";
inline const char* const kTieProgressText = "Generate Map File";
constexpr int IDS_TIE_NOT_SEPARATED = 53;
constexpr int IDS_TIE_NO_SOURCE = 143;
constexpr int IDS_TIE_NO_DEST = 138;
constexpr int IDS_TIE_COVERAGE = 186; // "Coverage : %d %%"

// The mark images beside the program.
inline const char* const kTieLogoName = "\\_@logo.tif";
inline const char* const kTieCrossName = "\\_@cross.tif";

// The name with its extension replaced by ext (".tif"), or ext appended when
// the file name has none; an empty name stays empty.
std::string TieWithExtension(const std::string& path, const char* ext);

// Which controls of the dialog are enabled.
struct TIECONTROLSTATES
{
  bool bMethodEdits = true; // colour number with its spin, angle, both points
  bool bAdd = true;
  bool bRemove = false;
  bool bReset = false;
  bool bSave = false;
  bool bLoad = true;
  bool bTradeMark = false;
  bool bCross = false; // Cross and Inner Cross
};

// A 1-bit bitmap: rows of (width + 7) / 8 bytes, most significant bit first.
struct TIEBITMAP
{
  std::vector<BYTE> bits;
  int nWidth = 0;  // pixels
  int nHeight = 0; // rows
  int RowBytes() const { return (nWidth + 7) / 8; }
  bool Empty() const { return nWidth <= 0 || nHeight <= 0; }
};

// The mark scale of a picture resolution: -4, -2, 1, 2 or 4.
int TieMarkScale(int dpi);
// A negative scale keeps every |s|-th bit of every |s|-th row; a scale above
// 1 widens every bit to s bits and repeats every row s times.
TIEBITMAP ScaleTieMark(const TIEBITMAP& source, int scale);

// One label of the margin column, already scaled; rows nFirstRow..nEndRow-1
// of the output, starting at byte nByteOffset.
struct TIELABEL
{
  bool bPresent = false;
  TIEBITMAP source; // as rendered (or the logo as loaded)
  TIEBITMAP scaled;
  int nByteOffset = 0;
  int nFirstRow = 0;
  int nEndRow = 0;
};
enum
{
  TIE_LABEL_TRADEMARK,
  TIE_LABEL_HINT,
  TIE_LABEL_COVERAGE,
  TIE_LABEL_COUNT
};

// A picture point; 64 bits, since method points may lie anywhere in the int
// range and the mappings add map coordinates to them.
struct TIEPOINT
{
  std::int64_t x = 0;
  std::int64_t y = 0;
  bool operator==(const TIEPOINT&) const = default;
};

// The general rotation of one method: a = angle (brought into [0, 360)) x
// 0.017453292 (the truncated factor keeps maps as they always were), the
// tables cos(a) x j and sin(a) x j, and the offsets C1, C2.
struct TIEROTATION
{
  std::vector<double> cosTable;
  std::vector<double> sinTable;
  double dC1 = 0;
  double dC2 = 0;
};
TIEROTATION MakeTieRotation(const TieLayoutMethod& method, int factor, int tableSize);
// Map pixel (i, t) of the general rotation: px = round(i cos a + t sin a - C1),
// py = round(t cos a - i sin a - C2), halves away from zero.
TIEPOINT TieRotatedPoint(const TIEROTATION& rotation, int i, int t);
// Map pixel (i, t) of the smooth mapping (angle as a whole number in 0..359;
// 45, 135, 225 and 315 turn and shrink by the square root of 2, the quarter
// turns 0, 90, 180 and 270 turn at full size; other angles take 45).
TIEPOINT TieSmoothPoint(const TieLayoutMethod& method, int factor, int i, int t);

// How the method runs of 1-bit map rows are mapped: pixel by pixel, or
// eight pixels at a time with AVX2. The best is the widest this processor
// has; every path gives the same rows.
enum TIEVECTORPATH
{
  TIE_VECTOR_NONE,
  TIE_VECTOR_AVX2,
};
TIEVECTORPATH TieBestVectorPath();

// Set pixels of 1-bit rows (bits beyond the width do not count).
std::int64_t CountTieSetPixels(const BYTE* rows, int width, int height, int stride);
// set x 100 / pixels, rounded (integer part of the value + 0.5), at most 100.
int TieCoverage(std::int64_t set, std::int64_t pixels);

class CTieArrangeDlg
{
public:
  CTieArrangeDlg();
  ~CTieArrangeDlg();
  CTieArrangeDlg(const CTieArrangeDlg&) = delete;
  CTieArrangeDlg& operator=(const CTieArrangeDlg&) = delete;

  // --- Settings (profile section "Tie") ------------------------------------------
  // Reads the section, parses the solid colours and reads the method file it
  // names.
  void LoadSettings();
  void SaveSettings() const;
  // The trade-mark and cross images of the paint context, each loaded once
  // for the whole program; then the mark check boxes follow them.
  static void LoadMarkImages();
  static bool HasLogo();
  static bool HasCross();
  // Without a trade-mark image Trade Mark is cleared; without a cross image
  // Cross and Inner Cross are.
  void ApplyMarkAvailability();

  // --- Method list ------------------------------------------------------------------
  TIECONTROLSTATES GetControlStates() const;
  // Inserts the edited method; on success it becomes the selection and the
  // edited colour number the next one. Returns the position or -1.
  int AddMethod();
  // Removes the selected method, puts its values into the edited method and
  // selects the line at the same position (the previous one at the end).
  void RemoveSelected();
  void Reset();
  // The solid colour text: parsed and written back in its normal form.
  void SetSolidColorText(const std::string& text);
  BOOL ReadMethodFile() { return m_list.ReadMethodFile(m_strMethodFile); }
  BOOL WriteMethodFile() const { return m_list.WriteMethodFile(m_strMethodFile); }

  // --- Arrange ------------------------------------------------------------------------
  // Writes the settings and the method file, checks the names, the list and
  // (smoothly) the angles, prepares and writes the map. Every way out closes
  // the files and releases the images; a failure leaves the destination as it
  // was.
  void Arrange();
  // Checks and loads picture and pattern, renders the labels and lays out
  // the output.
  void PrepareArrangement();
  // Mark scale, labels, crosses, margins and output size from the picture's
  // resolution, the map size, the check boxes and the labels' sources.
  void LayoutMarks();
  // The general rotation (1-bit) and the smooth mapping (1- or 8-bit).
  void WriteMapFile();
  void WriteSmoothMapFile();
  void PrepareRotation();
  // What every pattern index does and, for the general rotation, the
  // per-method tables; before the first row.
  void PrepareRows(bool rotation);
  // Output row y (1-bit rows of (output width + 7) / 8 bytes; 8-bit rows of
  // W bytes).
  void BuildMapRow(int y, BYTE* row) { BuildMapRow(y, row, m_scratch); }
  void BuildSmoothMapRow(int y, BYTE* row) { BuildSmoothMapRow(y, row, m_scratch); }
  void BuildSmoothMapRow8(int y, BYTE* row) { BuildSmoothMapRow8(y, row, m_scratch); }
  void ReleaseImages();

  // --- Dialog state ---------------------------------------------------------------------
  std::string m_strPictureFile;
  std::string m_strDestFile;
  std::string m_strPatternFile;
  std::string m_strMethodFile;
  std::string m_strHints;
  std::string m_strSolidColor;
  TIESOLIDCOLORS m_solid;
  BOOL m_bCoverage = FALSE;
  BOOL m_bCross = FALSE;
  BOOL m_bCrossInner = FALSE;
  BOOL m_bSmooth = FALSE;
  BOOL m_bRepeat = TRUE;
  BOOL m_bTradeMark = FALSE;
  TieLayoutMethod m_method; // the one being edited
  CTieMethodList m_list;
  int m_nSelected = -1;

  // --- Arrangement (from PrepareArrangement until ReleaseImages) -------------------------
  CImageFile m_pictureFile;
  CImageFile m_patternFile;
  CImageFile m_mapFile;
  // The picture as rows: 1-bit packed or 8-bit indices.
  std::vector<BYTE> m_picture;
  int m_nPictureWidth = 0;  // Wp
  int m_nPictureHeight = 0; // Hp
  int m_nPictureDpi = 0;    // Rp
  int m_nPictureBits = 1;
  int m_nPictureStride = 0;
  RGBQUAD m_picturePalette[256] = {};
  std::unique_ptr<CTiledImage> m_pPattern;
  int m_nPatternWidth = 0;
  int m_nPatternHeight = 0;
  int m_nPatternDpi = 0;
  int m_nFactor = 0;     // f
  int m_nMapWidth = 0;   // W
  int m_nMapHeight = 0;  // H
  bool m_b8BitOutput = false;
  int m_nCoverage = 0;   // percent of set picture pixels, 0..100
  // Layout of a 1-bit map.
  int m_nMarkScale = 1;
  TIELABEL m_labels[TIE_LABEL_COUNT];
  TIEBITMAP m_cross;             // scaled: cw x ch
  std::vector<POINT> m_crosses;  // centres relative to the map
  int m_nLeftMargin = 0;         // bytes
  int m_nTopMargin = 0;          // rows
  int m_nExtraRight = 0;
  int m_nExtraBottom = 0;
  int m_nOutWidth = 0;
  int m_nOutHeight = 0;
  std::vector<TIEROTATION> m_rotations; // per method, general rotation only
  // How method runs are mapped: PrepareRows picks the best the processor and
  // the picture allow (a 1-bit picture whose bytes and sides fit 32 bits); a
  // lower one may be set after it.
  TIEVECTORPATH m_vectorPath = TIE_VECTOR_NONE;
  // Threads a map is built on, the calling one included; 0 is one per
  // processor. Every count gives the same map.
  int m_nThreads = 0;

private:
  // A run of one pattern row in pattern pixels: kind as in m_indexKind.
  struct TIERUN
  {
    int nKind;
    int nFrom;
    int nTo;
  };
  // What building one row changes: each thread building rows has its own.
  struct TIESCRATCH
  {
    std::vector<BYTE> patternRow;
    std::vector<TIERUN> patternRuns;
    int nPatternRowIndex = -1;
    std::vector<std::int32_t> runX; // scratch of GatherRun, map width long
    std::vector<std::int32_t> runY;
    std::vector<BYTE> runBits;
  };
  void BuildMapRow(int y, BYTE* row, TIESCRATCH& s) const;
  void BuildSmoothMapRow(int y, BYTE* row, TIESCRATCH& s) const;
  void BuildSmoothMapRow8(int y, BYTE* row, TIESCRATCH& s) const;
  // Writes the map's rows through the TIFF writer, built by build(y, row,
  // scratch) on up to m_nThreads threads and written in order by the calling
  // thread, which alone steps the progress.
  template <class Build>
  void WriteRows(int width, int height, int bits, const RGBQUAD* palette, Build build);
  // The runs of pattern row t / f that something maps or sets, found once
  // per pattern row.
  const std::vector<TIERUN>& PatternRunsFor(int t, TIESCRATCH& s) const;
  // A method run mapped by the vector unit into s.runBits; false when this
  // run cannot be (the caller then maps it pixel by pixel).
  bool RotatedRunVector(const TIEROTATION& r, int t, int from, int n, TIESCRATCH& s) const;
  bool SmoothRunVector(const TieLayoutMethod& m, int t, int from, int n, TIESCRATCH& s) const;
  template <class Pixel>
  void SmoothRun(const TieLayoutMethod& m, int t, int from, int to, Pixel pixel) const;
  void DrawMarks(int y, BYTE* row) const;
  template <class MapRun>
  void FillMapRow(int y, BYTE* row, TIESCRATCH& s, MapRun mapRun) const;

  // A run of map pixels whose picture points are s.runX[0..n-1],
  // s.runY[0..n-1] (each rising or falling steadily, as the general rotation
  // makes them): wrapped with Repeat (else pixels outside the picture stay
  // clear), their picture bits ORed into row from bit pos on.
  void GatherRun(BYTE* row, std::int64_t pos, int n, TIESCRATCH& s) const;
  // s.runX (returned), s.runY and s.runBits at least n pixels long.
  static std::int32_t* RunScratch(int n, TIESCRATCH& s);

  // For the vector paths: counts of the picture's blocks of 8 x 8 pixels
  // that are not all clear and not all set, summed over the blocks above and
  // left of each block corner, so that a group of map pixels whose points lie
  // in plain blocks is filled whole instead of read pixel by pixel. Empty
  // when the picture has too few plain blocks.
  void CountPlainBlocks();
  std::vector<std::int32_t> m_blockNotClear;
  std::vector<std::int32_t> m_blockNotSet;
  int m_nBlockColumns = 0;
  TIESCRATCH m_scratch; // of the public row builders
  int m_indexKind[256] = {}; // 0 nothing, 1 solid, 2 + k method k
};
