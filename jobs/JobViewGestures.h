#pragma once
// What the print-job view's mouse and keys decide about the layout, without
// a window: hit tests, selection by click, Ctrl-click and rubber band, the
// drop of a dragged image or group, the move of the multiple-block
// selection, the resize frame of the handles and the resize it leaves, the
// Delete key, the context menu a right click opens with its item states, and
// what scrolling to the selection and the canvas length read of the layout.
// The view keeps the gesture state (timers, capture, outlines) and calls
// these at the points of the gesture where the layout changes.
//
// Points are canvas pixels (cm x dpi / 2.54) unless a name says client.
// Every change a gesture makes is one undo step, bracketed through the
// layout's host like the layout commands.
#include "jobs/JobLayout.h"
#include "jobs/PrintInterfaceRules.h"

#include <string>
#include <vector>

// Canvas pixels per cm are dpi x this (inches per cm).
constexpr double JOB_INCH_PER_CM = 0.39370078740157477;

// Command ids the gestures send.
constexpr UINT ID_JOB_DELETE = 20055;
constexpr UINT ID_JOB_DELETE_TILE = 20056;
constexpr UINT ID_JOB_BLOCK_DELETE = 20091;
constexpr UINT ID_JOB_ZOOM_IN = 32811;
constexpr UINT ID_JOB_ZOOM_OUT = 32777;

// --- Hit test -------------------------------------------------------------------
// The first record of the list (newest first) whose canvas rectangle holds
// the point, edges included; marks are never hit.
CPlacedImage* JobHitRecord(CPlacedImage* head, double x, double y, int canvasDpi);
// The same record, or two records of one group (number above 0).
bool JobSameBlock(const CPlacedImage* a, const CPlacedImage* b);
// Whether the group of `group` may be resized as one: every member a repeat
// copy with no earlier group, or no member tiled or a repeat copy.
bool JobGroupScalable(const CJobLayout& layout, const CPlacedImage* group);
// Whether the selection shows resize handles: a scalable group, or a single
// image that is no mark and no tile of a set.
bool JobHandlesOffered(const CJobLayout& layout);
// Whether the point lies on a block of the multiple-block selection (for
// an entry standing for a group: on any record of that group).
bool JobOnSelectedBlock(const CJobLayout& layout, double x, double y);

// --- Selection ------------------------------------------------------------------
// A plain click: the hit record becomes the group or single selection (none
// without a hit). True when the selection changed.
bool JobSelectClicked(CJobLayout& layout, CPlacedImage* hit);
// Ctrl-click: a single or group selection first becomes the first block;
// then the hit block leaves the block selection when it is in it, else
// joins it.
void JobCtrlClick(CJobLayout& layout, CPlacedImage* hit);
// The selection rubber band from (x0, y0) to (x1, y1): one block per group
// of the records wholly inside; a single result becomes the single or group
// selection.
void JobRubberBandSelect(CJobLayout& layout, double x0, double y0, double x1, double y1);
// A release without a drag inside the block selection: the blocks are given
// up for the record under the point. Only the selection changes, so the job
// stays unmodified.
void JobReleaseInBlocks(CJobLayout& layout, CPlacedImage* hit);

// --- Moving -----------------------------------------------------------------------
// Drops the selected image or group dx, dy canvas pixels away: kept inside
// the margins, beside the first record it would overlap (at the nearest
// free place within 1 cm below that record), the canvas grown when it ends
// below. Stays put when no place is found.
void JobDropSelection(CJobLayout& layout, double dx, double dy);
// The end of a drag of the single image or group: one undo step (0). An
// image with marks moves as one group with them.
void JobMoveSelection(CJobLayout& layout, double dx, double dy);
// The end of a drag of the multiple-block selection: one undo step (1);
// every block moves by dx, dy, kept between the margins and below row 0,
// with no overlap test; the canvas grows under the lowest.
void JobMoveBlocks(CJobLayout& layout, double dx, double dy);

// --- Resizing by a handle ----------------------------------------------------------
// Handles: 1 top right, 2 top left, 3 bottom left, 4 bottom right.
struct JOBFRAME
{
  int left = 0, top = 0, right = 0, bottom = 0; // client px
};
// The frame while handle is dragged to client x: only x drives the size,
// the height follows ratio (height / width); the left and right limits are
// the margins, the top limit canvas row 0 (client px).
JOBFRAME JobResizeFrame(const JOBFRAME& frame, int handle, int x, double ratio, int leftLimit, int rightLimit,
                        int topLimit);
// height / width of the selected image's base size or the group's bounds; 0
// when there is nothing to resize.
double JobSelectionRatio(const CJobLayout& layout);
// The group width rule: the width a group may take so that, with the marks
// and bars attached to its members, it stays within the printable width.
double JobGroupAllowedWidth(const CJobLayout& layout, double width);
// The end of a resize: the frame (client px, geometry of the view) gives
// the new top-left (from handle 2's corner, the dragged handle's opposite
// corner kept) and the width; one undo step (3 for an image, 18 for a group).
void JobResizeSelection(CJobLayout& layout, const JOBVIEWGEOMETRY& geo, int handle, const JOBFRAME& frame);

// --- Keys --------------------------------------------------------------------------
// The command the Delete key sends: Delete Tile with a single image, Block
// Delete with blocks, Delete with a group; 0 without a selection.
UINT JobDeleteKeyCommand(const CJobLayout& layout);
// Shift+Z: the active zoom tool swaps; nothing when none is active.
void JobSwapZoomTool(BOOL* zoomIn, BOOL* zoomOut);

// --- Context menus -------------------------------------------------------------------
constexpr UINT IDR_JOB_PRINT_MENU = 439;
constexpr UINT IDR_JOB_BACKGROUND_MENU = 399;
constexpr UINT IDR_JOB_BLOCKS_MENU = 410;
constexpr UINT IDR_JOB_GROUP_MENU = 411;
constexpr UINT ID_JOB_RECENT_IMAGE_FIRST = 20079;

// String ids of the menus' changed texts.
constexpr int IDS_COLOR_COMBINE = 61479; // "&Color Combine"
constexpr int IDS_COLOR_SAMPLE = 61480;  // "&ColorSample"
constexpr int IDS_SAVE_JOB = 61489;      // "&Save Job"
constexpr int IDS_SAVE_TEMPLATE = 61490; // "&Save template"
constexpr int IDS_SAVE_TEMPLATE_AS = 61491;
constexpr int IDS_SAVE_JOB_AS = 61492;

// A menu's item changes: grayed ids, checked ids and new texts by id.
struct JOBMENUSTATE
{
  UINT nMenu = 0; // 0: no menu
  std::vector<UINT> gray;
  std::vector<UINT> checked;
  std::vector<std::pair<UINT, int>> texts; // command id, string id of its text
  // Background menu: the recent images, ids 20079 upwards.
  std::vector<std::string> recent;

  bool IsGray(UINT id) const;
  bool IsChecked(UINT id) const;
};
// The right click on hit (null: the background): the selection it leaves
// (a record not selected becomes the selection unless several blocks are
// selected) and the menu to open with its item states. A repeat group that
// opens the Print menu has its text-mark holder made its selected record.
JOBMENUSTATE JobRightClick(CJobLayout& layout, CPlacedImage* hit);
// The background menu's state (template texts and grays, recent images).
JOBMENUSTATE JobBackgroundMenu(const CJobLayout& layout);

// --- Scrolling to the selection and canvas length -------------------------------------
// The box (cm, without image margins) ScrollToSelection brings into view: the
// single image, the selected group's bounds, or the topmost selected block;
// false when nothing is selected.
bool JobSelectionBox(const CJobLayout& layout, JOBBOUNDS* box);
// The lowest bottom edge of the job's images (cm), -100 when there is none.
double JobLowestBottom(const CJobLayout& layout);
