#pragma once
// CUndoManager: the undo and redo history of the design workspace. Before a
// tool, an image operation or an edit command changes pixels of the active
// layer, it saves the rectangle it will change (or the layer's palette) as a
// record; Undo and Redo swap the saved bytes with the layer's current bytes.
// The application object owns the one instance (m_undo); it serves every
// design document, layer and tool.
//
// The history is a ring of UNDO_SLOTS record slots over one circular byte
// pool. Records written between BeginStep and the next BeginStep carry one
// group id and form one user step; Undo and Redo take back or bring back one
// whole step. A step is kept whole or not at all: when room is needed, whole
// steps are dropped from the oldest end, and a step that cannot fit even
// alone is dropped entirely (its further saves return -1 until the next
// BeginStep) rather than kept in part.
//
// A change is made as: BeginStep, one or more saves (each before the pixels
// it covers change), the change, EndStep. A change that lays a layer out
// anew (another size or depth) saves the whole layer with its layout first
// (SaveLayout). Callers that must not change what
// they cannot take back test the save's result and leave the image alone on
// -1.
//
// The manager acts on the active layer (CPaintContext::GetActiveImage) and
// asks and shows through the paint host (PaintHost.h). It never throws.
// User-interface thread only.
#include "platform/core/Types.h"

#include <cstddef>
#include <functional>
#include <memory>

class CTiledImage;

constexpr int UNDO_SLOTS = 5000;
constexpr int UNDO_DEFAULT_POOL = 4194304; // bytes

// Message-box texts of the history.
constexpr int IDS_UNDO_MEMORY_OUT = 74;        // "Undo:Warning\n Memory Out"
constexpr int IDS_UNDO_INVISIBLE_LAYER = 108; // Yes / No / Cancel: undo a record of a hidden layer

// One slot of the ring.
struct CUndoRecord
{
  CTiledImage* pImage = nullptr; // compared by identity only
  int x = 0;                     // saved rectangle in image pixels; 0 for a palette record
  int y = 0;
  int cx = 0;
  int cy = 0;
  BOOL bRepeat = FALSE; // the image's repeat flag when saved
  BOOL bPalette = FALSE;
  // The whole layer with its layout (size, depth, tiles, palette): Undo and
  // Redo lay the layer out as saved. cx and cy are the saved size.
  BOOL bLayout = FALSE;
  BYTE* pData = nullptr; // inside the pool
  int nBytes = 0;
  int nGroup = -1; // -1: never written
  // Undo passed the record over (hidden layer answered No, or a layer no
  // longer in the document): its bytes are still those from before the
  // change, so Redo passes it over as well.
  BOOL bPassedOver = FALSE;
};

// The values of the "Config Undo" dialog.
struct UNDOCONFIG
{
  int m_nUndoSize = UNDO_DEFAULT_POOL / 1024; // KB
  BOOL m_bEnableAdd = TRUE;

  // The size the dialog keeps for what was entered: outside 100..32767 KB it
  // becomes 4096, without a message.
  static int CheckedSize(int kb) { return kb >= 100 && kb <= 32767 ? kb : 4096; }
  // The "Restore" button.
  void Restore()
  {
    m_nUndoSize = 4096;
    m_bEnableAdd = FALSE;
  }
};

class CUndoManager
{
public:
  CUndoManager();
  virtual ~CUndoManager();
  CUndoManager(const CUndoManager&) = delete;
  CUndoManager& operator=(const CUndoManager&) = delete;

  // Reads "Undo"/"UndoSize" (bytes) and "Undo"/"EnablaeAdd" from the profile
  // and allocates the pool, halving the size until the allocation succeeds.
  void LoadSettings();

  // Opens a step and gives up the redo side. merge: saves of the step that
  // overlap the newest record of the same layer grow that record (air brush,
  // spray, smudge), keeping the pixels saved first, also where mirrored or
  // turned repeat copies show them again.
  void BeginStep(BOOL merge);
  void EndStep() { m_bMerge = FALSE; }
  // A token for the step BeginStep opened last, for tools that replace their
  // own step while the user keeps editing (live figures, strokes).
  int GetStepToken() const { return m_nGroupId; }
  // TRUE while the step of the token is the newest group on the undo side:
  // it holds records, no step has been opened since, and it is not undone.
  BOOL IsNewestStep(int token) const;

  // Saves a rectangle of the active layer (image pixels, right and bottom
  // exclusive, corners in any order): 0 saved, -1 not (no active layer,
  // nothing inside the image, no room).
  int SaveRect(RECT rect);
  int SaveRectLTRB(int left, int top, int right, int bottom);
  // Saves count rectangles of the active layer in turn, as SaveRect one by
  // one, the layer looked up once (a live figure saves hundreds each
  // repaint): how many were saved before the first that was not (count
  // when all were; the rest are not tried).
  int SaveRects(const RECT* rects, int count);
  // Saves bands of the active layer for a change made row by row: the
  // rectangles (right and bottom exclusive) lie one below the other, each
  // starting at or below the previous one's bottom, or beside the previous
  // one (over the same rows, starting at or right of its right edge), one
  // record each, and change(y) is called once for every row y of the bands,
  // top to bottom, after the pixels of that row in every band over it are
  // saved. Bands inside the layer, outside a merging step, are all given
  // their room before anything changes, and then each row is saved just
  // before its change, while its pixels are in the cache (one pass over the
  // layer instead of two); other bands are saved whole first, as SaveRect
  // does. change must not save.
  // 0 saved and changed; -1 not all saved and change never called (the
  // change would not be undoable).
  int SaveBandsChangingRows(const RECT* bands, int count, const std::function<void(int y)>& change);
  // Bounding box of points (image coordinates) grown by margin.
  int SavePolygonArea(const POINT* points, int count, int margin, RECT* out);
  // Bounding box grown by left + 1, top + 1, right + 1, bottom + 1, so that
  // the extreme points themselves are covered.
  int SavePolygonAreaEx(const POINT* points, int count, int left, int top, int right, int bottom, RECT* out);
  // As SavePolygonArea for points in client coordinates of the active view.
  int SavePolygonAreaClient(const POINT* points, int count, int margin, RECT* out);
  // A rectangle in client coordinates of the active view.
  int SaveClientRect(RECT client);
  // The active layer's palette (1- and 8-bit layers).
  int SavePalette();
  // The active layer as it is laid out (size, depth, tile layout, palette)
  // with all its pixels, before the caller lays it out anew as width x
  // height x bits: Undo and Redo swap the whole layer. The record keeps room
  // for the larger of the two layouts. 0 saved, -1 not (no active layer, no
  // room).
  int SaveLayout(int width, int height, int bits);

  // Takes back the newest step: 0 done, -1 nothing to take back or the user
  // cancelled.
  int Undo();
  int UndoRecord();
  // Takes back the newest step as Undo does, but keeps nothing to redo: the
  // saved bytes are written back instead of exchanged with the layer's, a
  // third of the copying. For a tool that paints its own step again at once
  // (a live figure), whose next BeginStep gives up the redo side anyway.
  int UndoWithoutRedo();
  // Brings back the step at the start of the redo side, each record into the
  // layer it was saved from: 0 done, -1 none, or the step does not start on
  // the active layer.
  int Redo();

  BOOL IsEmpty() const { return m_nHead == m_nTail; }
  BOOL IsFull() const { return (m_nHead + 1) % UNDO_SLOTS == m_nTail; }
  // Records on the undo side.
  int GetUndoCount() const { return (m_nHead - m_nTail + UNDO_SLOTS) % UNDO_SLOTS; }
  // Gives up the whole history; the pool and the group id stay.
  void Clear();
  // Returns to the configured pool size after a growth and gives up the
  // whole history.
  void Reset();
  // A new pool of bytes; returns the size obtained. The history is given up
  // when the pool changes. A failed allocation keeps the old pool and its
  // history; without any pool, halves of the size are tried.
  int ResizePool(int bytes);

  // "Config Undo": the dialog's values now, and what OK does with them
  // (pool size, growth, history given up, profile written).
  UNDOCONFIG GetConfig() const;
  void ApplyConfig(const UNDOCONFIG& config);
  // Runs the dialog through the paint host and applies it on OK.
  void Configure();

  // The newest record on the undo side, or null.
  const CUndoRecord* GetNewestRecord() const;
  // Drops every record of the layer from both sides of the history; a step
  // left without records is gone. The document calls this before it deletes
  // a layer (a later layer at the same address must never receive them, and
  // Undo has nothing to ask about a layer that is gone), and a command that
  // changes a layer without a step of its own calls it first, since the
  // saved bytes no longer fit around its change.
  void ForgetImage(CTiledImage* image);

  BOOL m_bEnableAdd = TRUE; // the pool may grow for a record larger than it
  int m_nRedoCount = 0;     // records on the redo side, from m_nHead on
  int m_nGroupId = 0;       // id of the current step, never reset
  int m_nTail = 0;          // slot of the oldest record
  int m_nHead = 0;          // slot the next record takes
  BOOL m_bMerge = FALSE;
  int m_nConfigSize = UNDO_DEFAULT_POOL; // pool size to return to after a growth
  BOOL m_bGrown = FALSE;
  int m_nPoolSize = UNDO_DEFAULT_POOL;
  BYTE* m_pPool = nullptr;
  BYTE* m_pWritePos = nullptr; // where the bytes of the record being written go
  std::unique_ptr<CUndoRecord[]> m_pRecords;

protected:
  // The pool's memory; null when it cannot be had. Tests replace these to
  // see what a failed allocation does.
  virtual BYTE* AllocatePool(std::size_t bytes);
  virtual void FreePool(BYTE* pool);

private:
  static int Next(int slot) { return (slot + 1) % UNDO_SLOTS; }
  static int Prev(int slot) { return (slot + UNDO_SLOTS - 1) % UNDO_SLOTS; }
  BYTE* PlaceBytes(std::size_t bytes);
  // The next record of the step: cx x cy pixels of image at (x, y), its
  // bytes at place (room for them already found), not yet read.
  CUndoRecord& AddPixelRecord(CTiledImage& image, BYTE* place, int x, int y, int cx, int cy);
  // SaveRect on a layer (not null) already looked up and marked modified.
  int SaveRectOf(CTiledImage* image, RECT rect);
  // A free slot for the next record, dropping the oldest step when the ring
  // is full; false (the step dropped) when the step alone fills the ring.
  bool MakeSlot();
  BYTE* FindPlace(std::size_t bytes, int* tail, bool* stepTooLarge) const;
  int DropOldestStep(int tail) const;
  void DropCurrentStep();
  bool StepHasRecords() const;
  bool SwapRecord(CUndoRecord& record);
  // The newest record taken back; keep: its place starts the redo side.
  int TakeBackRecord(bool keep);
  // What one take-back or redo found out about the layers of its records,
  // which is the same for every record of a layer (see UndoManager.cpp).
  struct LayerSeen;
  int TakeBackRecord(bool keep, LayerSeen& seen);
  // Every record of the newest step taken back as TakeBackRecord does.
  int TakeBackStep(bool keep);
  void ReleasePool();

  // Set when the step being written lost its records; its saves fail until
  // the next BeginStep.
  BOOL m_bStepLost = FALSE;
};
