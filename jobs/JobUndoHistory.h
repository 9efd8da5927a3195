#pragma once
// CJobUndoHistory: the undo and redo steps of a print job's layout.
//
// A layout command opens a step with RecordBefore (its operation code) before
// it changes anything and closes it with RecordAfter when it is done. The
// history keeps at most JOB_UNDO_STEPS steps; a new step beyond them drops the
// oldest.
//
// A step holds copies of record values, never pointers to records, because
// commands free and re-create records freely. RecordBefore takes a copy of the
// whole layout (both record lists with their order, the group counter, the
// canvas length and the selection); RecordAfter compares it with the layout
// as the command left it and keeps, for each side, the records that differ,
// appeared or went, plus the order of both lists. Undo brings the before side
// back, redo the after side, so a step restores exactly what its command
// changed whatever the command was: records it created go, records it deleted
// come back with their display images, the lists get their order back (a job
// saved after an undo is the job saved before the command, byte for byte).
//
// Records are found again by their position, size, source rectangle and page
// (FindPlacedImage). Where several records share those values, the one with
// the state's identity (CRecordId) is taken, else the first from the list
// head; a state that matches no record (the layout was changed outside a
// step) is made into a new record on undo and redo rather than failing.
//
// Repetitions in one step: a command that repeats its action (Duplicate)
// calls RecordBefore and RecordAfter for every repetition, steps m_nCount back
// by one after each and forward by one at the end. A RecordBefore on the step
// that was just closed and stepped back extends it: the step then spans from
// the layout before the first repetition to the layout after the last.
#include "jobs/PlacedImage.h"

#include <cstdint>
#include <memory>
#include <vector>

class CJobLayout;

constexpr int JOB_UNDO_STEPS = 1000;

// Operation codes of the steps.
enum : int
{
  JOB_UNDO_MOVE = 0,             // move of the image or group
  JOB_UNDO_MOVE_BLOCKS = 1,      // drag of the multiple-block selection
  JOB_UNDO_MIRROR = 2,
  JOB_UNDO_SIZE = 3,             // size of an image
  JOB_UNDO_TILE = 4,
  JOB_UNDO_ROTATE = 5,           // Rotate 90, 180, 270 of an image
  JOB_UNDO_ROTATE_PART = 6,
  JOB_UNDO_DUPLICATE = 7,
  JOB_UNDO_DUPLICATE_TILE = 8,
  JOB_UNDO_BLOCK_COPY = 9,
  JOB_UNDO_DELETE = 10,
  JOB_UNDO_DELETE_TILE = 11,
  JOB_UNDO_BLOCK_DELETE = 12,
  JOB_UNDO_ADD_FILE = 13,
  JOB_UNDO_ADD_FILES = 14,
  JOB_UNDO_ALIGN = 15,
  JOB_UNDO_GROUP = 16,
  JOB_UNDO_UNGROUP = 17,
  JOB_UNDO_GROUP_SIZE = 18,
  JOB_UNDO_GROUP_ROTATE90 = 19,
  JOB_UNDO_GROUP_ROTATE180 = 20,
  JOB_UNDO_GROUP_ROTATE270 = 21,
  JOB_UNDO_GROUP_COPY = 22,
  JOB_UNDO_GROUP_DELETE = 23,
  JOB_UNDO_REPEAT = 24,
  JOB_UNDO_COLOR_COMBINE = 25,
  JOB_UNDO_CROP = 26,
  JOB_UNDO_IMAGE_MARGIN = 27,
  JOB_UNDO_GROUP_REPEAT = 28,
  JOB_UNDO_GROUP_CROP = 29,
  JOB_UNDO_INK_COLOR_BAR = 30,
  JOB_UNDO_PRINT_MARKS = 31,
  JOB_UNDO_LAST = 31 // codes above record nothing
};

// A copy of one record: its values, its identity, where it stood and the
// identities of the records its links named (0: none).
struct CPlacedImageState
{
  CPlacedImage m_record; // list, tile-set and mark links cleared
  std::uint64_t m_nId = 0;
  std::uint64_t m_nTileHead = 0;
  std::uint64_t m_nColorBarMark = 0;
  std::uint64_t m_nHeadTextMark = 0;
  std::uint64_t m_nFootTextMark = 0;
  bool m_bRemovedTile = false; // in the removed-tiles list
};

// One side of a step: the layout as a command found or left it.
struct CJobUndoSide
{
  std::vector<CPlacedImageState> m_aStates; // the records of this side that differ from the other side
  std::vector<std::uint64_t> m_aImages;     // identities of the image list, head first
  std::vector<std::uint64_t> m_aRemoved;    // identities of the removed-tiles list, head first
  int m_nLastGroup = 0;
  int m_nCanvasHeight = 0;
  std::uint64_t m_nSelImage = 0;
  std::uint64_t m_nSelGroup = 0;
  std::vector<std::uint64_t> m_aSelBlocks;
};

struct CJobUndoEntry
{
  int m_nOperation = 0;
  bool m_bRecorded = false; // both sides were taken
  CJobUndoSide m_pBefore;
  CJobUndoSide m_pAfter;
};

class CJobUndoHistory
{
public:
  explicit CJobUndoHistory(CJobLayout* layout);
  ~CJobUndoHistory();
  CJobUndoHistory(const CJobUndoHistory&) = delete;
  CJobUndoHistory& operator=(const CJobUndoHistory&) = delete;

  void RecordBefore(int operation);
  void RecordAfter();
  // Take back, or make again, one step; nothing when there is none.
  void Undo();
  void Redo();
  // Forgets every step.
  void Clear();

  BOOL CanUndo() const { return m_nCount > m_nFloor; }
  BOOL CanRedo() const { return m_nRedo > 0; }
  const CJobUndoEntry& Entry(int i) const { return m_pEntries[static_cast<std::size_t>(i)]; }

  // The first record of the image list (of the removed tiles) with the
  // state's position, size, source rectangle and page; among several, the one
  // with the state's identity. Null when none matches.
  CPlacedImage* FindPlacedImage(const CPlacedImageState& state) const;
  CPlacedImage* FindRemovedTile(const CPlacedImageState& state) const;

  int m_nCount = 0; // steps that can be undone: the index of the next step to write
  int m_nRedo = 0;  // steps after them that can be redone
  int m_nFloor = 0; // the lowest step that can be undone

private:
  void FreeEntry(CJobUndoEntry& entry);
  // Brings the layout to entry.m_pBefore, the records of entry.m_pAfter being
  // the ones it shows now; then exchanges the two sides.
  void Apply(CJobUndoEntry& entry);

  CJobLayout* m_pLayout;
  std::vector<CJobUndoEntry> m_pEntries;
  // The whole layout as the open step found it; kept while the step may still
  // be extended by a repetition.
  std::unique_ptr<CJobUndoSide> m_pOpenBefore;
  int m_nOpenIndex = -1;
};
