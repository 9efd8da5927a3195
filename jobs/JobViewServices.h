#pragma once
// What the print-job view reads of its layout for the print hand-over, the
// position/size bar and the state of the layout commands. Plain functions of
// a CJobLayout, so the view only shows what they give.
#include "jobs/JobLayout.h"
#include "jobs/JobViewGestures.h"
#include "jobs/PrintInterfaceRules.h"
#include "platform/core/Types.h"

#include <array>
#include <cstddef>

// --- Print hand-over --------------------------------------------------------------
// The test-bar block handed to the print job, 40 bytes, little-endian, each
// field written on its own (the in-memory struct has padding of its own):
//   offset  0  double  strip width, mm
//   offset  8  int32   tint, percent
//   offset 12  int32   position: 0 none, 1 left, 2 right, 3 both
//   offset 16  double  distance from the image, mm
//   offset 24  16 bytes, zero, read by nobody
constexpr std::size_t JOB_TESTBAR_BLOCK_SIZE = 40;
using JOBTESTBARBLOCK = std::array<BYTE, JOB_TESTBAR_BLOCK_SIZE>;

struct JOBPRINTTESTBAR
{
  double dWidth = 0; // mm
  int nColor = 0;    // percent
  int nPos = 0;      // 0 none, 1 left, 2 right, 3 both (the print job's bar flags)
  double dDis = 0;   // mm
};

// The print copy of the layout's test-bar values as the print job takes them.
JOBTESTBARBLOCK JobPrintTestBarBlock(const CJobLayout& layout);
JOBTESTBARBLOCK JobWriteTestBarBlock(const JOBPRINTTESTBAR& bar);
JOBPRINTTESTBAR JobReadTestBarBlock(const JOBTESTBARBLOCK& block);

// --- Command state ---------------------------------------------------------------------
// The height (cm) of group `group` with its image margins and the marks and
// colour bars attached to its members: what must fit across the printable
// width when the group is turned by 90 degrees. 0 for a group with no member.
double JobGroupHeightWithMarks(const CPlacedImage* head, int group);
// What the command states read of the layout's selection.
JOBSELECTIONSTATE JobSelectionState(const CJobLayout& layout);

// --- Position/size bar ------------------------------------------------------------------
// The four fields of the position/size bar for the selection: X0 and Y0
// enabled with any selection, Width and Height unless the size is fixed by a
// tile set or a repeat; values in the unit of nUnits, rounded to 0.01.
// Without a selection every field is empty and disabled.
struct JOBPOSITIONBARSTATE
{
  bool bSelection = false;
  double dX = 0, dY = 0, dWidth = 0, dHeight = 0;
  bool bSizeEnabled = false;
};
JOBPOSITIONBARSTATE JobPositionBarState(const CJobLayout& layout, int nUnits);

// Where the position/size bar shows its four fields. The bar's own dialog
// installs one when it is made; tests install a spy.
class CJobPositionBarFields
{
public:
  virtual ~CJobPositionBarFields() = default;
  virtual void ShowFields(const JOBPOSITIONBARSTATE& state) = 0;
};
