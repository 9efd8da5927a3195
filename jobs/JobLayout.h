#pragma once
// CJobLayout: everything a print job is, without a window. The print-job
// view owns one and only draws it and turns input into calls; every layout
// rule runs and is tested here.
//
// The layout holds the three record lists (the job's images with their mark
// records, the records of a background template, and the tiles removed from
// tile sets that keep other members), the selection, the media and margin
// settings, the canvas length and the print-mark settings. Records of a list
// are owned by it; new records go to the head.
//
// The canvas resolution is given to the layout (SetCanvas); it never asks a
// screen, so a job lays out and reads the same on every machine given the same
// resolution. What the layout needs of its window (scroll sizes, redraws, the
// document title, undo recording, recent lists) it asks of a CJobLayoutHost;
// without one nothing is asked.
//
// Failures are thrown as everywhere in the engine: string-table ids,
// CFileException, CMemoryException. A job or template file that is damaged
// throws IDS_FILE_BAD_DATA and changes nothing of the layout.
#include "jobs/JobSettings.h"
#include "jobs/PlacedImage.h"

#include <exception>
#include <functional>
#include <string>
#include <vector>

// Undo operation codes of the import.
constexpr int JOB_UNDO_IMPORT = 13;
constexpr int JOB_UNDO_IMPORT_SEVERAL = 14;

// String ids of the job workspace.
constexpr int IDS_CANT_OPEN_IMAGE = 61469; // "Can't Open File,the file may be not exist"
constexpr int IDS_IMPORT_FILE = 61470;     // "Import File"

class CJobLayoutHost
{
public:
  virtual ~CJobLayoutHost() = default;
  // The canvas length changed.
  virtual void UpdateScrollSizes() {}
  // The whole layout needs drawing again.
  virtual void InvalidateLayout() {}
  virtual void UpdatePositionBar() {}
  // Brackets of one undo entry.
  virtual void RecordBefore(int /*code*/) {}
  virtual void RecordAfter() {}
  // The job document's title (a new job: "Job" and a number; else its path).
  virtual std::string GetJobTitle() { return ""; }
  virtual void SetJobTitle(const std::string&) {}
  // A job file was written there.
  virtual void AddToRecentJobList(const std::string&) {}
  virtual void RebuildRecentImagesMenu() {}
  // A failure that does not stop the operation (a background template that
  // does not load while its job does), shown by the window.
  virtual void ReportFailure(std::exception_ptr) {}
  // Print marks for the selected record of a new placement.
  virtual void MakePrintMarks(CPlacedImage*) {}
};

// What an image loader reports besides the image: the file's full pixel
// size and, when the format knows it, its physical size.
struct JOBIMAGELOAD
{
  int nSourceWidth = 0;
  int nSourceHeight = 0;
  double dImportWidth = 0;  // cm; 0 when the loader did not say
  double dImportHeight = 0;
};
// Loads path into image in job-import mode (a reduced display copy). The
// default loader is CImageFile's format dispatch.
using JobImageLoader = std::function<JOBIMAGELOAD(const std::string& path, CTiledImage* image)>;
JOBIMAGELOAD LoadJobImage(const std::string& path, CTiledImage* image);
// The same with the preview flag of a record's image loaded again.
JOBIMAGELOAD LoadRecordPreview(const std::string& path, CTiledImage* image);

// Lines 1 to 5 of a job or template file.
struct JOBFILEHEADER
{
  double dMediaWidth = 0;
  double dLeftMargin = 0;
  double dRightMargin = 0;
  double dAutoTileOverlap = 0;
  double dTestBarDis = 0;
  int nTestBarColor = 0;
  int nTestBarPos = 0;
  double dTestBarWidth = 0;
};
// Reads the header of the file at path (the opener makes the canvas from its
// media width before the layout reads the whole file). Throws
// CFileException when the file does not open, IDS_FILE_BAD_DATA when the
// header is damaged.
JOBFILEHEADER ReadJobFileHeader(const std::string& path);

// Bounds of a block in centimetres.
struct JOBBOUNDS
{
  double left = 0, right = 0, top = 0, bottom = 0;
};
// A record's box with its image margins: the room it keeps on the media.
inline JOBBOUNDS MarginBounds(const CPlacedImage* r)
{
  return {r->m_dX - r->m_dMarginLeft, r->m_dX + r->m_dWidth + r->m_dMarginRight, r->m_dY - r->m_dMarginTop,
          r->m_dY + r->m_dHeight + r->m_dMarginBottom};
}

class CJobLayout
{
public:
  CJobLayout();
  explicit CJobLayout(const JOBSETTINGS& settings, int canvasDpi = 14, int canvasHeight = 0);
  ~CJobLayout();
  CJobLayout(const CJobLayout&) = delete;
  CJobLayout& operator=(const CJobLayout&) = delete;

  // --- Set-up -----------------------------------------------------------------
  void ApplySettings(const JOBSETTINGS& settings);
  // The settings as they stand (the test-bar values of the working copy).
  JOBSETTINGS CurrentSettings() const;
  // The canvas resolution and length (canvas pixels); a length of 0 takes
  // the canvas's own: twice the media width.
  void SetCanvas(int canvasDpi, int canvasHeight = 0);
  void SetHost(CJobLayoutHost* host) { m_pHost = host ? host : &m_nullHost; }
  CJobLayoutHost* GetHost() const { return m_pHost; }
  void SetImageLoader(JobImageLoader loader);

  // --- Records (PlacedImage rules that need the layout) ------------------------
  // Gives a new record the defaults, its view size, the layout's image
  // margins and print-marks default, and a free place.
  void InitPlacedImage(CPlacedImage* p);
  // Recomputes the record's canvas rectangle from its centimetres.
  void UpdateViewRect(CPlacedImage* p) const;
  BOOL IsFirstRecordOfFile(const CPlacedImage* p) const;
  // Turns a freshly loaded source image into a template's display image:
  // 24-bit to grey, 8-bit grey in place, then the light grey palette.
  void MakeDisplayImage(SharedImage& image) const;
  JOBBOUNDS GetGroupExtent(const CPlacedImage* p) const;
  // The record's bounds, or its whole group's when it has a group number;
  // returns the member with the smallest left edge.
  CPlacedImage* GetBlockBounds(CPlacedImage* p, JOBBOUNDS* bounds, BOOL withMargins) const;
  // A copy sharing image, turned image, name and stream; mark links cleared;
  // tile head as given, or the copy itself when none is given and p has one.
  CPlacedImage* ClonePlacedImage(const CPlacedImage* p, CPlacedImage* tileHead) const;
  void PushImage(CPlacedImage* p);
  CPlacedImage* FindLowestImage() const;

  // --- Placement on the media ---------------------------------------------------
  double GetPrintableWidth() const { return m_dMediaWidth - m_dLeftMargin - m_dRightMargin; }
  double GetCanvasLength() const { return m_nCanvasDpi > 0 ? m_nCanvasHeight * 2.54 / m_nCanvasDpi : 0; }
  void FindFreePlace(double* x, double* y, CPlacedImage* p, CPlacedImage* skip);
  BOOL NeedsNewPlace(CPlacedImage* p);
  void FitToPrintableWidth(CPlacedImage* p);

  // --- Importing -------------------------------------------------------------
  // Adds one image file: a new placement of a file already in the job, or a
  // load, one record or the tiles of an image wider than the printable width.
  void AddImageFile(const std::string& path, BOOL bRecordUndo);
  // Adds several files as one undo entry (one file: its own entry); a file
  // that fails is reported to the host and the others are still added.
  void ImportFiles(const std::vector<std::string>& paths);
  void PlaceImageAgain(CPlacedImage* p, BOOL bPostScript);
  void ComputePsRenderSize(const CPlacedImage* p, double* resolution, int* width, int* height) const;
  void RetitleJobFromImage(const std::string& fileTitle);
  // Recent image k (1..8): moved to the top and added.
  void OpenRecentImage(int k);
  // Mirrors the selected image with its tile set (removed tiles included).
  void MirrorSelImage();

  // --- Display-image services ---------------------------------------------------
  static SharedImage RotateImage90(const CTiledImage* source);
  static SharedImage RotateImage180(const CTiledImage* source);
  static SharedImage RotateImage270(const CTiledImage* source);
  static SharedImage RotateImage(const CTiledImage* source, int degrees);
  static SharedImage MirrorCopy(const CTiledImage* source, BOOL vertical);
  void TurnRotatedImage90(CPlacedImage* p);
  BOOL IsRotatedImageOwn(const CPlacedImage* p) const;
  BOOL IsImageOwn(const CPlacedImage* p) const;
  BOOL IsImageSharedOutsideSet(const CPlacedImage* p) const;
  BOOL IsRotatedImageSharedOutsideSet(const CPlacedImage* p) const;
  int ShareRotatedImage(CPlacedImage* p);
  int ShareImage(CPlacedImage* p);
  // Makes or shares p's turned image when m_nAngle differs from m_nImageAngle.
  void MakeRotatedImage(CPlacedImage* p);
  SharedImage GetImageForAngle(const CPlacedImage* p, const CPlacedImage* q, BOOL bTemplate) const;
  SharedImage GetUprightImage(const CPlacedImage* p) const;
  BOOL HasTileSetMates(const CPlacedImage* p) const;
  // Whether p is a whole PostScript page of a strip set (its size equals its
  // whole page).
  BOOL IsFullPageSet(const CPlacedImage* p) const;
  void RemoveSelectedImage();
  void DeleteImageOrTileSet(CPlacedImage* tileHead);
  // Takes a record out of the image list without freeing it; false when it
  // is not there.
  bool UnlinkImage(CPlacedImage* p);

  // --- Job and template files -----------------------------------------------------
  // Writes the job (or the template, in template mode) to path, replacing
  // the file only once it is complete. Throws CFileException.
  void WriteJobFile(const std::string& path);
  // The file's bytes, as WriteJobFile writes them.
  std::string FormatJobFile();
  // Reads a whole job or template file into this (new) layout: lines 1 to 5,
  // then the body. All or nothing: a damaged file, a missing source image or
  // a failing load throws and leaves the layout as it was.
  void ReadJobFile(const std::string& path, BOOL bTemplate);
  // The same from bytes; path names the file for messages and for embedded
  // images of a template.
  void ReadJobBytes(const std::string& bytes, const std::string& path, BOOL bTemplate);
  // Loads a template as the background of the job. A damaged template throws
  // and leaves the old background.
  void ReadTemplateFile(const std::string& path);
  // Load Template: nothing when the same template (ignoring case) is loaded.
  void LoadTemplate(const std::string& path);
  // The embedded display image of the record with that file name (ignoring
  // case) in the template named by the job's title.
  BOOL LoadEmbeddedImage(const std::string& fileName, SharedImage* image) const;

  // --- State -------------------------------------------------------------------
  CPlacedImage* m_pImages = nullptr;
  CPlacedImage* m_pTemplateImages = nullptr;
  CPlacedImage* m_pRemovedTiles = nullptr;
  CPlacedImage* m_pSelImage = nullptr;
  CPlacedImage* m_pSelGroup = nullptr;
  std::vector<CPlacedImage*> m_aSelBlocks;

  // The PostScript import of the file being loaded.
  std::vector<int> m_anChosenPages;
  int m_nChosenPages = 0;
  std::vector<SharedImage> m_aPageImages;
  double m_dImportWidth = 0;
  double m_dImportHeight = 0;

  int m_nCanvasDpi = 14;
  int m_nCanvasHeight = 0;

  double m_dMediaWidth = 164;
  double m_dLeftMargin = 1;
  double m_dRightMargin = 1;
  double m_dAutoTileOverlap = 5;
  BOOL m_bMirror = FALSE;
  double m_dImageMarginLeft = 0;
  double m_dImageMarginRight = 0;
  double m_dImageMarginTop = 0;
  double m_dImageMarginBottom = 0;

  double m_dTestBarWidth = 80; // mm
  int m_nTestBarColor = 100;
  int m_nTestBarPos = 0;
  double m_dTestBarDis = 80; // mm
  double m_dPrintTestBarWidth = 80;
  int m_nPrintTestBarColor = 100;
  int m_nPrintTestBarPos = 0;
  double m_dPrintTestBarDis = 80;

  BOOL m_bPrintMarksDefault = FALSE;
  std::string m_szHeadText;
  std::string m_szFootText;
  double m_dMarkDistance = 2;
  double m_dMarkFontSize = 0.6;
  double m_dMarkLineGap = 0.2;

  BOOL m_bTemplate = FALSE;
  std::string m_szTemplatePath;
  int m_nLastGroup = 0;
  BOOL m_bModified = FALSE;

private:
  void GrowCanvasTo(double bottomCm);
  // The display image another record of p's file in list, mirrored as p is,
  // already shows at `angle`: its own image or its turned one; null when none
  // does. With samePage, a record of a PostScript page only takes its page's.
  static SharedImage FindImageAtAngle(const CPlacedImage* list, const CPlacedImage* p, int angle, bool samePage);
  // The import split of an image wider than the printable width.
  void SplitImport(const SharedImage& image, const SharedName& name, const SharedFile& file, int widthPx,
                   int heightPx, double dpi, int lastColumn, BOOL bMirrorColumns, const CPlacedImage* pageFields);
  // The display image of a record read from a job: its file loaded again
  // (a template view falls back on the image embedded in templatePath). A
  // file that does not open throws a file exception with its path.
  SharedImage LoadRecordImage(CPlacedImage* p, const std::string& path, const std::string& templatePath) const;
  BOOL LoadEmbeddedImageFrom(const std::string& templatePath, const std::string& fileName, SharedImage* image) const;

  CJobLayoutHost m_nullHost;
  CJobLayoutHost* m_pHost = &m_nullHost;
  JobImageLoader m_loader;
};

// The recent-images list of the profile ("Recent Images Count" / "Images
// Count", "Recent Images List" / "File1".."File8", File1 the newest).
constexpr int RECENT_IMAGES_MAX = 8;
std::vector<std::string> GetRecentImages();
void AddToRecentImages(const std::string& path);
void RemoveFromRecentImages(const std::string& path);
// The menu text of an entry: the path when it has at most 48 characters,
// else the root, "...", and the file name; the file name alone when that is
// still longer than 48 characters.
std::string RecentImageMenuText(const std::string& path);
