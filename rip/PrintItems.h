#pragma once
// The items of a print job: every placed image of the layout, repeated for
// the copies, as a position and size in millimetres and in printer dots, with
// the ink channels it feeds. BuildItems also fixes the job's extent on the
// media and the geometry of the test bars.
//
// CPrintJobItems is the items half of the print job (CPrintJob derives from
// it beside CPrinterSession and hands it its own colour data): the job loads
// the size-adjust values and sets copies and gap, then BuildItems does the
// rest. The band reader and the writer read the items, the ink channel set
// and the geometry afterwards.
//
// A PostScript document prints its placed page rendered at the print's
// resolution (across the print for the page's columns, along it for its
// rows, or the other way round when the item is turned a quarter): the
// item's source rectangle, in pixels of the record's resolution, becomes
// the same part of the rendered page.
//
// Lengths: the dots of a length are the truncation toward zero of
// millimetres x resolution / 25.4 (MillimetresToDots, which forgives the
// conversion's rounding errors), with the horizontal resolution for x and
// widths, the vertical one for y and lengths. Item positions are relative to
// the job's top-left corner; neighbouring items meet without gaps or overlaps
// in dots, because an item's far edge is the dots of its far edge, not its
// position in dots plus the dots of its size.
//
// Threads: built on the user-interface thread before the pipeline starts,
// read-only while it runs.
#include "jobs/JobUnits.h"
#include "platform/core/StringIds.h"
#include "platform/core/Types.h"
#include "rip/PrintSource.h"

#include <string>
#include <vector>

class CColorData;
class CInkDefineTable;
struct CPlacedImage;


// One ink of an item feeding one job channel.
struct PRINTCHANNELPAIR
{
  int nChannel = 0; // job channel
  int nInk = 0;     // index into the item's inks
};

struct CPrintItem
{
  static constexpr int MAX_INKS = 32;

  // The key of the source cache: the file, and for a PostScript document the
  // placed page at the print's resolution.
  PRINTSOURCE m_source;
  int m_nSrcLeft = 0, m_nSrcTop = 0, m_nSrcRight = 0, m_nSrcBottom = 0; // source pixels, inclusive
  int m_nRotate = 0; // 0, 90, 180, 270 degrees
  BOOL m_bMirror = FALSE;
  double m_dX = 0, m_dY = 0;           // mm from the job's top-left corner
  int m_nX = 0, m_nY = 0;              // dots, rows
  double m_dWidth = 0, m_dLength = 0;  // mm
  int m_nWidth = 0, m_nLength = 0;     // dots, rows
  double m_dHorScale = 0; // printed dots per source pixel across the print
  double m_dVerScale = 0; // printed rows per source pixel along the print
  std::vector<BYTE> m_aInks;                // ink ids of the file, at most MAX_INKS
  std::vector<PRINTCHANNELPAIR> m_aPairs;   // which job channels each ink feeds
};

// One channel of the job: an ink and the printer channel that prints it.
struct PRINTJOBCHANNEL
{
  int nInk = 0;            // ink id; 255 - id for the light partner of id
  int nPrinterChannel = 0; // index into the colour data's channels
};

// Test-bar position flags.
constexpr int PRINTBAR_LEFT = 1;
constexpr int PRINTBAR_RIGHT = 2;

class CPrintJobItems
{
public:
  // The band buffers, the halftone pool and the writer hold this many
  // channels.
  static constexpr int MAX_JOB_CHANNELS = 10;

  // colorData: the printer's colour data, whose device gives the resolution
  // and whose channels print the inks; kept by reference.
  explicit CPrintJobItems(CColorData& colorData);
  virtual ~CPrintJobItems();
  CPrintJobItems(const CPrintJobItems&) = delete;
  CPrintJobItems& operator=(const CPrintJobItems&) = delete;

  // Builds the items of the placed-image list (linked by m_pNext, in list
  // order): the copies, the job's extent, the ink channel set and the test
  // bars. Without a device it only frees the items. Throws 215 ("Ink
  // configure error!") for an ink the printer does not carry and
  // IDS_TOO_MANY_JOB_CHANNELS when the inks need more than MAX_JOB_CHANNELS
  // channels; the items are freed then. tintPercent 0..100.
  void BuildItems(const CPlacedImage* list, double stripWidth, int tintPercent, int barFlags, double distance,
                  BOOL noSizeAdjust);

  // The inks of an item's file: a ".zus" (any case) names its own, every
  // other file prints with the process inks 1 to 4.
  void ReadItemInks(CPrintItem& item) const;
  // The job's channels: every ink of the items once, in order of first use,
  // then the light partner channels of those inks. Throws as BuildItems.
  void CollectInkSet();
  // The item's pairs: each ink feeds the channels of its id and of its light
  // partner (the two ids sum to 255).
  void MapItemInks(CPrintItem& item) const;
  // A PostScript item: its source becomes the record's page at the print's
  // resolution and its source rectangle the same part of that page.
  void PrintPostScriptPage(CPrintItem& item, const CPlacedImage& image) const;
  // Whether some item has job row row.
  BOOL IsRowCovered(int row) const;
  void FreeItems();

  // Where the ink ids' names come from; null leaves the program-wide table
  // (SetPrintInkTable).
  const CInkDefineTable* m_pInkTable = nullptr;

  // Set by the job before BuildItems.
  double m_dSizeAdjustSoftWidth = 100, m_dSizeAdjustSoftLength = 100;
  double m_dSizeAdjustTrueWidth = 100, m_dSizeAdjustTrueLength = 100;
  int m_nCopies = 1;
  int m_nGap = 0; // mm between copies

  // The results.
  std::vector<CPrintItem> m_aItems;
  std::vector<PRINTJOBCHANNEL> m_aJobChannels;
  double m_dHorResolution = 0, m_dVerResolution = 0; // dpi
  double m_dLeftPos = 0, m_dTopPos = 0;    // mm, the job on the media
  double m_dJobWidth = 0, m_dJobLength = 0; // mm, the right bar included in the width
  int m_nMaxSourceRow = 0; // the longest source row an item reads, plus 100

  // Test bar: settings as given and what they come to in dots.
  double m_dBarStripWidth = 4.0; // mm a channel
  int m_nBarTint = 255;          // 0..255
  int m_nBarTintPercent = 100;   // as the layout gave it
  int m_nBarFlags = 0;           // PRINTBAR_LEFT | PRINTBAR_RIGHT
  double m_dBarDistance = 4.0;   // mm between the left bar and the images
  int m_nBarStripDots = 0;
  int m_nBarDistanceDots = 0;
  int m_nLeftBarDots = 0;  // all channels' strips plus the distance
  int m_nRightBarDots = 0; // all channels' strips

  int GetJobChannelCount() const { return static_cast<int>(m_aJobChannels.size()); }

protected:
  // An item that will read source was made (one reference an item); the job
  // registers it with its source cache.
  virtual void AddSourceRef(const PRINTSOURCE& source);

  CColorData& m_colorData;
};

// The ink table the items name their inks by when they have none of their
// own; the application installs its own at start-up. Returns the previous.
const CInkDefineTable* SetPrintInkTable(const CInkDefineTable* table);

// What BuildItems throws for inks it cannot print (and IDS_INK_CONFIGURE_ERROR).
constexpr int IDS_TOO_MANY_JOB_CHANNELS = 219; // "Too many inks: ..."
