#pragma once
// The "Trans" film generator without its window: one colour-set design (or a
// 1-bit design) becomes a 1-bit film in which the chosen colours are ink,
// repeated, masked, zoomed, resized, smoothed and framed with register
// crosses, a trade mark, colour labels and text. The dialog owns one
// CTransDlg, copies its controls into the members below and shows what the
// operations throw (string ids, file and memory exceptions).
//
// A run: Validate, SaveSettings, Transform, then GenerateMapFile (a 1-bit
// TIFF) or GenerateMap (a new image handed to a callback), then FreeWorkData.
// Films are 1 = ink, most significant bit first.
#include "fileio/ImageFile.h"
#include "imaging/TiledImage.h"
#include "platform/core/Types.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Operate modes, masking modes and cross modes.
enum { FILM_SINGLE = 0, FILM_REPEAT = 1, FILM_REPEAT_MASK = 2 };
enum { MASK_PICTURE = 0, MASK_WHITE = 1, MASK_BLACK = 2 };
enum { CROSS_NONE = 0, CROSS_DEFAULT, CROSS_ROZID, CROSS_SPECIAL, CROSS_SELF, CROSS_BIG_SMALL };

constexpr int FILM_COLORS = 20;
constexpr int FILM_MAX_SELF_CROSSES = 20;
constexpr int FILM_SMOOTH_BLOCK = 3920; // inner size of a smoothing tile
constexpr int FILM_SMOOTH_BORDER = 40;

// A masking run as the image files carry it: length pixels of row y from x.
struct MASKRUN
{
  int x;
  int y;
  int length;
};
// The runs of list (0 left-right, 1 top-down) of an image, in list order.
// A masking line and its repeat copy lie within one image size of the
// picture: a list with a run beyond that (x below -width or x + length past
// twice the width, y below -height or from twice the height on) comes from a
// damaged file and is no list.
std::vector<MASKRUN> GetMaskRuns(const CTiledImage* image, int list);

// The film's sizes (pixels) for the current source and settings.
struct FILMGEOMETRY
{
  int x0 = 0, y0 = 0;          // the unit's corner in the source
  int unitW = 0, unitH = 0;    // source size, or the masked unit box
  int baseW = 0, baseH = 0;    // unit, doubled with Smooth
  int pitchW = 0, pitchH = 0;  // source size, doubled: the repeat step
  int dpi = 0;                 // source dpi, doubled, times zoom
  int outW = 0, outH = 0;      // base repeated
  int zoomedW = 0, zoomedH = 0;
  int resizedW = 0, resizedH = 0;
  int netW = 0, netH = 0;
  double pictureMmX = 0, pictureMmY = 0;
};

// A mark bitmap placed on the film: rows of (width + 7) / 8 bytes.
struct FILMMARK
{
  std::vector<BYTE> bits;
  int width = 0;
  int height = 0;
  int byteX = 0;    // from the film's left edge
  int firstRow = 0; // film rows
  int endRow = 0;
  bool Present() const { return width > 0 && height > 0 && !bits.empty(); }
};

class CTransDlg
{
public:
  CTransDlg();
  virtual ~CTransDlg();
  CTransDlg(const CTransDlg&) = delete;
  CTransDlg& operator=(const CTransDlg&) = delete;

  // The trade mark, cross and big cross beside the program, read into the
  // paint context by the first film generator of the run that finds them.
  static void LoadSharedMarks();

  // --- Settings (section "Trans") -------------------------------------------------
  virtual void LoadSettings();
  virtual void SaveSettings() const;
  void ResetFields();

  // --- Sources ----------------------------------------------------------------------
  // The active layer, kept only when it is 1-bit or a separated colour image.
  void SetDocumentSource(CTiledImage* image);
  // Reads the header of an 8-bit PCX colour-set file or a 1-bit TIFF file
  // into a header-only image; refusals throw 140, 141 or 53. The screened
  // generator takes any 8-bit PCX file instead (TakesAnyEightBit). The file
  // source it had goes first, loaded or not, so a refused file leaves none.
  void LoadSourceFile(const std::string& path)
  {
    m_pFileSource.reset();
    ReadSourceHeader(path, TakesAnyEightBit());
  }
  virtual bool TakesAnyEightBit() const { return false; }
  CTiledImage* GetSource() const { return m_bSourceFile ? m_pFileSource.get() : m_pDocSource; }
  int ColorCount() const;

  // --- The run ---------------------------------------------------------------------------
  // The checks before a run, throwing the first failing string id; false when
  // it refuses without a message (no source, or the overwrite declined).
  // askOverwrite answers " File Already Exist, Overwrite it?"; an accepted
  // overwrite leaves the old film in place until the new one is complete.
  virtual bool Validate(const std::function<bool()>& askOverwrite);
  // The operate-mode radios: "Single" sets both times to 1, "Repeat With
  // Mask" truncates them to whole numbers; the geometry follows.
  void SetOperateMode(int mode);
  void ComputeUnit();
  void ComputeFilmSize();
  void SizeFromMillimetres(double mmX, double mmY);
  int Transform();
  // Film pixels per source pixel (doubled with Smooth, times the zoom); the
  // screened generator's is its output over its input resolution.
  virtual double FilmPerSourcePixel() const { return (m_bSmooth ? 2.0 : 1.0) * std::max(m_nZoom, 1); }
  // The preparation a run does: Transform here, the screened one's Prepare.
  virtual int PrepareFilm() { return Transform(); }
  void PrepareRows();
  // The picture part of the next film row, out of the resized width, into row.
  virtual void NextImageRow(BYTE* row);
  void BuildFilmRow(BYTE* row);
  // The film as a new image, handed to newImage (which takes it or returns
  // false: 105 "Scan failure").
  int GenerateMap(const std::function<bool(std::unique_ptr<CTiledImage>)>& newImage);
  int GenerateMapFile();
  void FreeWorkData();
  // What the "Trans" button does after taking the controls' values: checks,
  // saves the settings, prepares and delivers, then frees the work data.
  // False when Validate refused without a message. On any failure the
  // destination's old film stays (the new one goes to a temporary beside it),
  // the work data is freed and the exception goes on to the caller.
  bool Run(const std::function<bool()>& askOverwrite,
           const std::function<bool(std::unique_ptr<CTiledImage>)>& newImage);

  // --- Marks -------------------------------------------------------------------------------
  static int MarkScale(int dpi);
  void ComputeMarkLayout();
  void PlaceCrosses();
  void LoadLeftLabel();
  void LoadRightLabel();
  // The hint text (trimmed; emptied when it cannot be drawn) and the
  // coverage text (Coverage switched off when it cannot be drawn).
  void RenderTexts();
  void RenderCoverageText();

  // --- Colour work ---------------------------------------------------------------------------
  void FindSpareColors(int* black, int* white) const;
  void ExpandReduceColors(BYTE key);
  // Fills outside the masking runs of a unit image (8-bit indices or 1-bit).
  void ApplyMasking(CTiledImage* unit, int white, int black);
  void FillOutsideLR(CTiledImage* unit, const std::vector<MASKRUN>& runs, int value);
  void FillOutsideTD(CTiledImage* unit, const std::vector<MASKRUN>& runs, int value);
  // The smoothing of the working film, tile by tile with a border read
  // through the repeat.
  void SmoothWorkingFilm();
  // Smooth the tiles one after the other, each seeing the ones before it
  // smoothed, as the film was always smoothed (tests compare the two ways).
  bool m_bSmoothTilesInOrder = false;

  // --- Controls' values -------------------------------------------------------------------
  BOOL m_bSourceFile = FALSE;
  BOOL m_bDestFile = FALSE;
  std::string m_strSourceFile;
  std::string m_strDestFile;
  BOOL m_bExpandReduct = FALSE;
  BOOL m_bColorLabel = FALSE;
  BOOL m_bEqualResize = TRUE;
  BOOL m_bResizeX = FALSE;
  BOOL m_bResizeY = FALSE;
  int m_nCrossMode = CROSS_NONE;
  BOOL m_bSmooth = FALSE;
  BOOL m_bTradeMark = FALSE;
  BOOL m_bCoverage = FALSE;
  std::string m_strHints;
  int m_nZoom = 1;
  int m_nMaskModeLR = MASK_PICTURE;
  int m_nMaskModeTD = MASK_PICTURE;
  int m_nOperateMode = FILM_SINGLE;
  double m_dTimesX = 1.0, m_dTimesY = 1.0;
  double m_dRatioX = 1.0, m_dRatioY = 1.0;
  int m_nLabelNo = 1;
  int m_nLabelGapX = 20; // mm
  int m_nLabelGapY = 30;
  int m_nLabelSide = 0; // 0 left, 1 right, 2 both
  BOOL m_bVerticalCross = FALSE;
  int m_nRozidPairs = 3;
  BOOL m_bCentralCross = FALSE;
  int m_nCrossFX = 0, m_nCrossFY = 0;
  int m_nExpandEdit = 0;
  int m_anColorState[FILM_COLORS] = {}; // 0 not used, 1 selected, -1 added
  int m_anExpand[FILM_COLORS] = {};     // -20..20 pixels
  int m_nSelfCrossCount = 0;
  POINT m_aSelfCross[FILM_MAX_SELF_CROSSES] = {};
  int m_nOpenSourceFileType = 4;

  // --- Geometry and layout -------------------------------------------------------------
  FILMGEOMETRY m_Geo;
  int m_nScale = 1;
  int m_nLeftMargin = 0; // bytes
  int m_nRightMargin = 0;
  int m_nTopMargin = 0;
  int m_nBottomMargin = 0;
  int m_nTotalWidth = 0;
  int m_nTotalHeight = 0;
  double m_dFinalMmX = 0, m_dFinalMmY = 0;
  std::vector<POINT> m_Crosses;
  std::vector<POINT> m_BigCrosses;
  // Label images as loaded, hint and coverage text as rendered, and every
  // mark scaled and placed for the film.
  FILMMARK m_LeftLabel, m_RightLabel, m_Hint, m_CoverageText;
  FILMMARK m_ScaledTrade, m_ScaledHint, m_ScaledCoverage, m_ScaledLeft, m_ScaledRight;
  FILMMARK m_Cross, m_BigCross;
  int m_nLoadedLabelNo = 0;
  int m_nCoverage = 0;
  COLORREF m_crFilm = 0xFFFFFFFF;

  // --- Work data ----------------------------------------------------------------------------
  std::unique_ptr<CTiledImage> m_pOwnFilm; // the working film when not the source
  CTiledImage* m_pFilm = nullptr;          // the working film, or null: rows streamed
  std::vector<BYTE> m_FilmList;            // palette indices that become ink
  int m_nBlackSpare = 0, m_nWhiteSpare = 0;
  CImageFile m_DestFile;
  CImageFile m_SourceReader;

protected:
  // The next row of out width from the producer of the operate mode.
  virtual void ProduceRow(BYTE* row);
  void ReadBaseRow(int r, BYTE* row);
  void ProduceMasked(BYTE* row);
  void StampMarks(BYTE* row, int n);
  void BuildScaledCross(const BYTE* bits, int w, int h, FILMMARK* out) const;
  void ScaleMark(const std::vector<BYTE>& bits, int w, int h, FILMMARK* out) const;
  int Mm(int mm) const;
  int TruncTimes(double t) const { return static_cast<int>(t + 0.00001); }
  int HalfDropShift(int j) const;
  int BrickShift(int i) const;
  void OpenStreamedSource();
  std::unique_ptr<CTiledImage> DoubledFilm(CTiledImage* unit) const;
  // The masked unit box of s (m_Geo's x0, y0, unitW, unitH) as an 8-bit
  // image of its own with s's palette, read with repetition on so the box may
  // run past the source's edges.
  std::unique_ptr<CTiledImage> ColorUnit(CTiledImage* s) const;
  // The header-only image of path; anyEightBit: any 8-bit PCX file and
  // nothing else (140), as the screened generator takes them.
  void ReadSourceHeader(const std::string& path, bool anyEightBit);
  // Loads a file source's pixels when they are not loaded yet.
  void LoadSourcePixels();
  std::vector<MASKRUN> UnitRuns(const std::vector<MASKRUN>& all, int w, int h) const;
  static void FillSpan(CTiledImage* unit, int y, int from, int to, int value);
  void WriteFilmRows(const std::function<void(const BYTE*)>& sink, const char* caption);

  // The screened generator checks colours only on colour-set images and
  // never streams its rows from a file.
  bool m_bCheckColors = true;
  bool m_bStreamSource = true;
  CTiledImage* m_pDocSource = nullptr;
  std::unique_ptr<CTiledImage> m_pFileSource;
  std::unique_ptr<CTiledImage> m_pOwnColor; // a working colour image that is not the source

  // Row production state.
  std::unique_ptr<BYTE[]> m_pExpandZoom;
  std::unique_ptr<BYTE[]> m_pReverse;
  std::vector<BYTE> m_Row;      // zoomed and resized row
  std::vector<BYTE> m_Base;     // one base row (and its mirror)
  std::vector<BYTE> m_Column;   // one base column
  std::vector<BYTE> m_Combine;  // the masked producers' separate row
  std::vector<int> m_ResizeX;   // byte positions
  std::vector<int> m_ResizeQ;   // row positions
  int m_nSourceRow = 0;         // picture rows produced (out rows)
  int m_nPending = 0;           // emissions of the current row still due
  int m_nFilmRow = 0;           // the row counter of BuildFilmRow
  int m_nHeightCounter = 0;
  size_t m_nNextQ = 0;
  bool m_bStreaming = false;
};
