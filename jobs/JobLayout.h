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
#include "jobs/ColorBar.h"
#include "jobs/JobSettings.h"
#include "jobs/JobUndoHistory.h"
#include "jobs/MarkText.h"
#include "jobs/PlacedImage.h"
#include "jobs/PrintMarks.h"

#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class CTileCuts;

// The drop a repeat group was laid with, and its direction.
struct JOBREPEATDROP
{
  BOOL bHorizontal = TRUE;
  int nNumerator = 1;
  int nDenominator = 1;
};

// A box of a crop frame in cm: from the frame's top-left, as the record (or
// the repeat group) shows it.
struct JOBCROPBOX
{
  double x = 0, y = 0, width = 0, height = 0;
};

// What the window shows when a repeat command refused a size below 0.01 cm.
constexpr const char* JOB_IMAGE_TOO_SMALL = "Image is too small!";

// Undo operation codes of the import.
constexpr int JOB_UNDO_IMPORT = JOB_UNDO_ADD_FILE;
constexpr int JOB_UNDO_IMPORT_SEVERAL = JOB_UNDO_ADD_FILES;

// String ids of the job workspace.
constexpr int IDS_CANT_OPEN_IMAGE = 61469; // "Can't Open File,the file may be not exist"
constexpr int IDS_IMPORT_FILE = 61470;     // "Import File"

// What the layout asks of its window. A call added here must be forwarded by
// CJobLayout::CHistoryHost too, or the window never receives it.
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
  void SetHost(CJobLayoutHost* host) { m_recordingHost.m_pTarget = host ? host : &m_nullHost; }
  CJobLayoutHost* GetHost() const { return m_recordingHost.m_pTarget; }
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
  // The pages of colour cards: each file added, then the pages of one card
  // (names alike but for the key, the seventh character from the end) set
  // one below the other in key order as one group at a free place.
  void ImportColorCardImages(const std::vector<std::string>& paths);
  void GroupImagesByNameSuffix(int n);
  void PlaceImageAgain(CPlacedImage* p, BOOL bPostScript);
  void ComputePsRenderSize(const CPlacedImage* p, double* resolution, int* width, int* height) const;
  void RetitleJobFromImage(const std::string& fileTitle);
  // Recent image k (1..8): moved to the top and added.
  void OpenRecentImage(int k);
  // Mirrors the selected image with its tile set (removed tiles included).
  void MirrorSelImage();

  // --- Undo and redo -------------------------------------------------------------
  // Edit > Undo and Redo: one step back or forward when there is one; the job
  // is then changed.
  void OnUndo();
  void OnRedo();
  BOOL CanUndo() const { return m_undo.CanUndo(); }
  BOOL CanRedo() const { return m_undo.CanRedo(); }

  // --- Position, size, turn and mirror of the selected block ----------------------
  // Each On... command and each Set... is one undo step and changes the job;
  // the other routines are their steps (also what a command repeats).
  // Clamps x into the printable band (left margin .. media width - right
  // margin - width) and a negative y to 0; no overlap test.
  void SetSelImagePosition(double x, double y);
  void SetSelGroupPosition(double x, double y);
  void SetSelImageSize(double width, double height);
  void SetSelGroupSize(double width, double height);
  // The selected image (or page set) at width x height, cut again when wider
  // than the printable width.
  void ScaleSelected(double width, double height);
  void ScalePageSet(double width, double height);
  // Rotate 90, 180, 270: the group form when a group is selected. Nothing
  // (and no step) for a page set whose page would not fit across.
  void OnRotate90() { OnRotate(90); }
  void OnRotate180() { OnRotate(180); }
  void OnRotate270() { OnRotate(270); }
  void OnRotate(int degrees);
  void RotateSelected90() { RotateSelected(90); }
  void RotateSelected180() { RotateSelected(180); }
  void RotateSelected270() { RotateSelected(270); }
  void RotateSelected(int degrees);
  void RotatePageSet(int degrees);
  // Turns only the printed box; nothing (no step) when the turned box would
  // not fit across the printable width.
  void OnRotatePart();
  void RotateSelectedPart();
  // Turns only the selected record's display image by degrees.
  void TurnSelectedImage(int degrees);
  void OnMirror();
  void MirrorSelImageAlone();
  void MirrorSelGroup();
  // Frees the other members of the tile set (head) on the media and in the
  // removed tiles; without a head the selected record's marks instead.
  void RemoveTileSetMembers(CPlacedImage* head);
  // Ungroups every group the other members of the selected image's tile set
  // belong to (each an Ungroup step of its own).
  void DissolveTileSetGroups();
  // Moves every record of the selected group by dx, dy (cm).
  void MoveSelGroup(double dx, double dy, BOOL updateBar);
  void ScaleSelGroup(double x0, double y0, double nx0, double ny0, double sx, double sy);
  void ScaleSelGroupAndPlace(double x0, double y0, double nx0, double ny0, double sx, double sy);
  void PlaceSelGroupFree();
  void RotateSelGroup90() { RotateSelGroup(90); }
  void RotateSelGroup180() { RotateSelGroup(180); }
  void RotateSelGroup270() { RotateSelGroup(270); }
  void RotateSelGroup(int degrees);

  // --- Duplicate and delete ---------------------------------------------------------
  // One copy of source at a free place, pushed at the head; heads tileHead's
  // set, or its own when source is tiled and no head is given.
  CPlacedImage* DuplicateRecord(const CPlacedImage* source, CPlacedImage* tileHead, BOOL withMarks);
  // Duplicate: n copies of the selected image (its whole tile set, or with
  // bTile only the tile and the rest of its set as removed tiles), or a copy
  // of the selected group; one undo step. n below 1 does nothing.
  void OnDuplicate(int n, BOOL bTile);
  void DuplicateTileCopies(int n);
  void DuplicateSelected(int n);
  void OnDelete();
  void DeleteSelectedImage();
  void OnDeleteTile();
  void DeleteSelectedTile();
  void OnBlockCopy();
  void CopySelectedBlocks();
  void OnBlockDelete();
  void DeleteSelectedBlocksAndReselect();

  // --- Block selection, copy and groups ------------------------------------------------
  void OnSelectAll();
  // The first record of each group in list order, highest group number first.
  std::vector<CPlacedImage*> ListGroupRepresentatives() const;
  void OnGroup();
  void OnUngroup();
  void GroupSelection();
  void UngroupSelGroup();
  // Numbers above n move one down, on the records and on their stacks.
  void CloseGroupNumber(int n);
  void DeleteSelectedBlocks();
  void CopySelGroup();
  void CloneSelectedRecords();
  void OnCopySelected();
  BOOL CanCopySelected() const { return m_pSelImage || m_pSelGroup || !m_aSelBlocks.empty(); }

  // --- Alignment and spacing of the multiple-block selection ----------------------
  // Each moves every selected block but the last (the reference) so that one
  // edge meets the reference's; a block that would then overlap another or
  // leave the media stays where it was. One undo step, also when nothing moves.
  void OnAlignLeft();
  void OnAlignRight();
  void OnAlignTop();
  void OnAlignBottom();
  // Spreads the selected blocks across the printable band, gap cm apart (at
  // most the gap that still fits); returns the gap used, or the negative room
  // left when they do not fit side by side (then nothing changes).
  double DistributeHorizontally(double gap);
  // Stacks the selected blocks down the roll, gap cm apart, from the topmost.
  void DistributeVertically(double gap);

  // --- Tiling by hand ---------------------------------------------------------------------
  // Replaces the selected image (or its whole tile set) by the tiles of the
  // cuts, one undo step: a column by row grid of records of its file, each
  // at a free place, the first selected and heading the set. Cuts that
  // cannot be applied change nothing.
  void TileSelectedImage(const CTileCuts& cuts);
  // The cuts the selected image opens with, in cm: the columns and rows of
  // its tile set read back, else one column and one row of the whole image
  // with its own overlaps.
  CTileCuts SelectedImageCuts() const;
  // Pieces (start, size) of a tile set across or along, sorted by start
  // (descending when asked), as widths or heights without the overlap: half
  // an overlap off the first and the last, a whole one off the others.
  static std::vector<double> LoadTileCuts(std::vector<std::pair<int, double>> pieces, double overlap,
                                          BOOL bDescending);

  // --- Repeat -----------------------------------------------------------------------------
  // Fills width x height cm from the selected image's place with copies of
  // it, one undo step: rows (horizontal) or columns, each next one shifted by
  // `drop` of a tile. The copies print parts of the one shared image and form
  // one group with the source. A size below 0.01 cm changes nothing.
  // FALSE asks the window for JOB_IMAGE_TOO_SMALL: a size below 0.01 cm
  // (nothing changed), or a source tile that would be cut below it (the
  // source keeps its size, the step ends there).
  BOOL OnRepeat(double width, double height, double drop, BOOL horizontal);
  BOOL RepeatImage(double width, double height, double drop, BOOL horizontal);
  // Whether Repeat applies: a selected image that is no tile of a set and
  // has no colour bar, or a repeat group that can be laid again.
  BOOL CanRepeat() const;
  // Whether the selected group is a repeat that can be laid again: a repeat
  // record with no earlier group whose source tile shows its whole image.
  BOOL IsRepeatTileWhole() const;
  // The source tile of the selected repeat group (at its top-left corner) and
  // the values its dialog opens with; null when there is none.
  CPlacedImage* FindRepeatSource(double* width, double* height) const;
  // Lays the selected repeat group again from its source tile: the old
  // copies go, one undo step. FALSE as for OnRepeat.
  BOOL RepeatSelGroup(double width, double height, double drop, BOOL horizontal);
  // The drop of the repeat group whose source tile is n, read from the first
  // member right below it (rows) or right beside it (columns) whose size
  // differs; 1 / 1 across when there is none.
  JOBREPEATDROP FindRepeatDrop(const CPlacedImage* n) const;

  // --- Crop --------------------------------------------------------------------------
  // Whether Crop applies: a single image, or a repeat group with no earlier
  // group.
  BOOL CanCrop() const;
  // The frame the crop window shows (cm): a single image's whole image, or
  // the repeat group's box; *start is the box it opens with (a cropped
  // image's current cut, else empty). FALSE when Crop does not apply.
  BOOL GetCropFrame(double* width, double* height, JOBCROPBOX* start) const;
  // Crops the selected image, or the selected repeat group, to box (cm of
  // the frame above); one undo step. A box that leaves no pixel (no width or
  // height, outside the frame, or meeting no member of the group) is
  // refused: FALSE and nothing changes.
  BOOL OnCrop(const JOBCROPBOX& box);
  BOOL CropSelImage(const JOBCROPBOX& box);
  BOOL CropSelGroup(const JOBCROPBOX& box);

  // --- Image margins -------------------------------------------------------------------
  // New margins (cm) of the selected image, one undo step; the image (with
  // its mark records) goes to a free place when its margin box now collides.
  // Values that are no finite number change nothing; negative ones are
  // taken, and every value is kept within +-JOB_MAX_MARGIN.
  void SetSelImageMargins(double left, double right, double top, double bottom);

  // --- Display-image services ---------------------------------------------------
  static SharedImage RotateImage90(const CTiledImage* source);
  static SharedImage RotateImage180(const CTiledImage* source);
  static SharedImage RotateImage270(const CTiledImage* source);
  static SharedImage RotateImage(const CTiledImage* source, int degrees);
  static SharedImage MirrorCopy(const CTiledImage* source, BOOL vertical);
  // Fills destination, which has its size and depth already, with all of
  // source scaled to it: nearest pixel for 1-bit images, the paint context's
  // scaling for the others; then source's image settings and the canvas
  // resolution. FALSE, destination freed, when the scaling fails.
  BOOL CopyImageScaled(const CTiledImage* source, std::unique_ptr<CTiledImage>& destination) const;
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

  // --- Print marks (PrintMarks.cpp) ---------------------------------------------
  // Head (kind 1) and foot (kind 2) text marks are records of their own in the
  // image list, their images rendered into files of the mark folder; a mark's
  // file goes when the last record or undo step naming it does.
  // The settings dialog's OK from the view: the change code it carried out.
  int ApplyPrintMarkSettings(const PRINTMARKSETTINGS& settings);
  PRINTMARKSETTINGS GetPrintMarkSettings() const;
  // Stores a text and the bits of its changing codes.
  void SetMarkTexts(const std::string& head, const std::string& foot);
  // Edit > Print Marks: switches the marks of the selected image or group
  // record, one undo step. Enabled with an image selected or a repeat group.
  void OnPrintMarks();
  BOOL CanPrintMarks() const;
  CPlacedImage* PrintMarksTarget() const;
  // Makes p's head and foot marks (for non-empty texts) and places them.
  void MakeTextMarks(CPlacedImage* p);
  void DeleteTextMarks(CPlacedImage* p);
  // Heads above, feet below p (or its repeat group), the image pushed down
  // when the head finds no room, then p settled with its marks.
  void PlaceTextMarks(CPlacedImage* p);
  // The marks read from a job (m_bTextMarksToMake) made now.
  void MakePendingMarks();
  // Renders m again when a date, time or resolution it printed is out of
  // date; whether it was.
  BOOL RefreshTextMarkIfStale(CPlacedImage* m);
  // The expansion source of p's marks: its file, its printed size or its
  // group's extent, the program's unit.
  MARKTEXTSOURCE MarkSource(const CPlacedImage* p) const;
  int m_nHeadTextFields = 0;
  int m_nFootTextFields = 0;

  // --- Colour combine and colour bars (ColorBarRecords.cpp) ----------------------
  // A colour bar is a record of its own beside its image (m_pColorBarMark):
  // the palette bar of a combined image as PCX at 144 dpi, the ink label bar
  // of a .zus image as .zus at 300 dpi, its file in the mark folder.
  static BOOL IsFileOfType(const CPlacedImage* p, const char* extension);
  // Why Color Combine cannot start on p (not 8-bit, too many colours), or
  // null. A record with a colour list or in combine mode always can.
  const char* ColorCombineRefusal(const CPlacedImage* p) const;
  // Takes over list as p's (and copies it to its tile set); mode 2 composes
  // the planes again.
  void ApplyColorList(CPlacedImage* p, std::vector<CColorEntry> list, int mode);
  // The Color Combine dialog's OK for p: the list and the bar settings, one
  // undo step.
  void ApplyColorCombine(CPlacedImage* p, std::vector<CColorEntry> list, const JOBCOLORSAMPLE& sample);
  // The Print Color Sample dialog's OK for an ink image: one undo step.
  void ApplyPrintColorSample(CPlacedImage* p, const JOBCOLORSAMPLE& sample);
  // Makes p's bar record (again) and places it; nothing when no bar can be
  // drawn.
  void MakeColorBar(CPlacedImage* p);
  // Draws p's palette bar again into a new file and places it.
  void RefreshColorBar(CPlacedImage* p);
  // The bar's list from p's combinations, made anew when their number changed.
  void UpdateColorBarList(CPlacedImage* p);
  // Puts the bar beside p on its side, p moving to make room; a left or right
  // bar that does not fit beside p on the media is removed.
  void PlaceColorBar(CPlacedImage* p);
  void RemoveColorBar(CPlacedImage* p);
  // p's display image composed from its planes, mirrored and turned as p is.
  void BuildCombineImage(CPlacedImage* p);
  static void CopyColorBarSettings(CPlacedImage* target, const CPlacedImage* source);
  static void ClearColorBarSettings(CPlacedImage* p);
  static void SetDefaultChannels(CPlacedImage* p);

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

  // The job's undo steps. Every undo bracket the layout asks of its host is
  // recorded here first.
  CJobUndoHistory m_undo{this};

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
  // Colour bars: the bar settings of the sample; the records of p's tile set
  // but p; the ink bar drawn into path and loaded into b.
  static void SetColorSample(CPlacedImage* p, const JOBCOLORSAMPLE& sample);
  std::vector<CPlacedImage*> TileSetMates(const CPlacedImage* p) const;
  bool RenderInkColorBar(const CPlacedImage* p, const std::string& path, CPlacedImage* b);
  // The bar settings' change when the sample box is cleared.
  void ClearColorSample(CPlacedImage* p);
  // Moves p with its marks and bar as one block to a free place when it
  // collides; their canvas rectangles recomputed.
  void SettleWithMarks(CPlacedImage* p);
  bool m_bKeepPlaces = false; // marks of a job being opened: no record moves
  // Moves p with its text marks by dx, dy.
  void ShiftWithTextMarks(CPlacedImage* p, double dx, double dy);
  BOOL LoadEmbeddedImageFrom(const std::string& templatePath, const std::string& fileName, SharedImage* image) const;

  // Alignment steps. A block of the selection is a group, an image with mark
  // records or a plain image; the first two move as one with their marks.
  enum class AlignEdge { Left, Right, Top, Bottom };
  void AlignSelectedBlocks(AlignEdge edge);
  // The marks of the block's records join it under one group number while
  // it is measured or moved; returns the marks with their own numbers.
  std::vector<std::pair<CPlacedImage*, int>> AttachBlockMarks(CPlacedImage* block);
  static void DetachBlockMarks(const std::vector<std::pair<CPlacedImage*, int>>& marks);
  // Moves the records of a block with a group number (marks attached) by dx, dy.
  void ShiftBlock(CPlacedImage* block, double dx, double dy);
  // Repeat: the source's text marks above and below the laid repeat, which
  // then settles at a free place as one with them.
  void PlaceRepeatMarks(CPlacedImage* s);
  // p's head mark above box and its foot mark below it, at its left edge.
  void PlaceTextMarkRecords(CPlacedImage* p, const JOBBOUNDS& box);
  // Bounds of every selected block without margins, marks included.
  std::vector<std::pair<CPlacedImage*, JOBBOUNDS>> MeasureSelectedBlocks();
  // The selection as one group, moved to a free place when it needs one.
  void SettleSelectedBlocks();

  // After a delete: the lowest image on the roll becomes the selection (its
  // group when it has one); nothing when no image is left.
  void ReselectLowest();
  // Moves p to a free place when it overlaps or leaves the media.
  void PlaceFreeIfNeeded(CPlacedImage* p);
  // A record of a set that was taken out to be changed: linked in again at
  // the head, at a free place when needed.
  void RelinkAtFreePlace(CPlacedImage* p);
  // One pass of Duplicate: a copy of p, or of its whole tile set.
  void DuplicatePass(CPlacedImage* p);
  // Copies of every removed tile of set `head` (and, with members, of its
  // other records on the media but skip) into new removed tiles of newHead.
  void CopyTilesAsRemoved(const CPlacedImage* head, CPlacedImage* newHead, bool members, const CPlacedImage* skip);
  // Copy of the selected group: the copies stand selected at a free place.
  void CopySelGroupCommand();
  // Re-numbers the groups of the selected records so that the smaller old
  // numbers get the smaller new ones above the counter.
  void RenumberSelectedGroups();

  // Stands between the layout and its window: the undo brackets reach the
  // history, then the window; everything else the window only.
  class CHistoryHost : public CJobLayoutHost
  {
  public:
    CHistoryHost(CJobUndoHistory* undo, CJobLayoutHost* target, CJobLayout* layout)
        : m_pUndo(undo), m_pTarget(target), m_pLayout(layout)
    {
    }
    void UpdateScrollSizes() override { m_pTarget->UpdateScrollSizes(); }
    void InvalidateLayout() override { m_pTarget->InvalidateLayout(); }
    void UpdatePositionBar() override { m_pTarget->UpdatePositionBar(); }
    void RecordBefore(int code) override
    {
      m_pUndo->RecordBefore(code);
      m_pTarget->RecordBefore(code);
    }
    void RecordAfter() override
    {
      m_pUndo->RecordAfter();
      m_pTarget->RecordAfter();
    }
    std::string GetJobTitle() override { return m_pTarget->GetJobTitle(); }
    void SetJobTitle(const std::string& title) override { m_pTarget->SetJobTitle(title); }
    void AddToRecentJobList(const std::string& path) override { m_pTarget->AddToRecentJobList(path); }
    void RebuildRecentImagesMenu() override { m_pTarget->RebuildRecentImagesMenu(); }
    void ReportFailure(std::exception_ptr failure) override { m_pTarget->ReportFailure(std::move(failure)); }
    // The layout makes the marks itself; the window only draws them.
    void MakePrintMarks(CPlacedImage* p) override { m_pLayout->MakeTextMarks(p); }

    CJobUndoHistory* m_pUndo;
    CJobLayoutHost* m_pTarget;
    CJobLayout* m_pLayout;
  };

  CJobLayoutHost m_nullHost;
  CHistoryHost m_recordingHost{&m_undo, &m_nullHost, this};
  CJobLayoutHost* m_pHost = &m_recordingHost;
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
