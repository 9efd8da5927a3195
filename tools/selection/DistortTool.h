#pragma once
// CDistortTool (command 32911): pushes the content of the active layer
// around. A box of fixed half size follows the pointer; while the left
// button is held every move shifts the box's centre (by less than a half
// size per step) and resamples the box's four quarters so that the content
// at the old centre goes to the new one while the border stays. The right
// button resizes the box. The modeless dialog "CDistortDlg" (219) holds the
// half sizes; its Esc only hides it.
#include "imaging/PaintTool.h"
#include "tools/selection/Warp.h"
#include "tools/selection/WarpRect.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

constexpr const char* DISTORT_DIALOG = "CDistortDlg";
// The cursor id the tool sets while it hides the pointer during a drag.
constexpr int WARP_NO_CURSOR = 0;

class CDistortLink
{
public:
  virtual ~CDistortLink() = default;
  virtual void RefreshDialog() = 0;
};

// Worker threads kept for the steps of a drag. Run hands the units 0 ..
// units - 1 to whichever of up to `threads` threads is free, the calling one
// included, and returns when all are done; a failure on any thread stops the
// others at their next unit and goes on from the calling thread. Between
// the steps of a drag the threads watch for the next one for a while before
// they sleep: waking a sleeping thread takes a good part of a small step.
class CDistortWorkers
{
public:
  CDistortWorkers() = default;
  CDistortWorkers(const CDistortWorkers&) = delete;
  CDistortWorkers& operator=(const CDistortWorkers&) = delete;
  ~CDistortWorkers();

  void Run(int units, int threads, const std::function<void(int)>& run);

private:
  // Waits a short while for ready() without sleeping.
  template <class Ready>
  static void Watch(Ready ready);
  void Work();

  std::mutex m_mutex;
  std::condition_variable m_start, m_done;
  std::vector<std::thread> m_threads;
  const std::function<void(int)>* m_pJob = nullptr;
  int m_nUnits = 0;
  std::atomic<int> m_next{0};
  std::atomic<unsigned> m_generation{0};
  std::atomic<int> m_busy{0}; // workers inside the job
  int m_nWanted = 0, m_nJoined = 0;
  std::exception_ptr m_failure;
  bool m_bQuit = false;
};

// One move step of a distort drag on the layer (no undo): the box
// n +- (mx, my) clamped into the extent (clampedRight and clampedBottom
// say where it was cut) is split at n into quarters, each filled from the
// quadrilateral with the old centre o as its inner corner; 8-bit boxes are
// cleaned of one-pixel interruptions; a cut box repeats its last column or
// row. FALSE when the box has no width or height or the layer is neither 8-
// nor 24-bit. On a layer without a repeat, bands of the box's rows are
// sampled and written on threads, the calling one included (threads 0: one
// per 4 K pixels of the box, up to eight; 1: the calling thread alone); the
// bytes are the same at any count. A drag passes the same scratch to every
// step, so that the steps do not allocate and clear their buffers or start
// their threads again.
struct DISTORTSCRATCH
{
  std::vector<BYTE> snapshot, box;
  std::vector<SNAPSHOTSPANS> spans;
  // The threads sampling the bands, kept from step to step: starting them
  // at every step costs more than a small box's sampling they share.
  std::shared_ptr<CDistortWorkers> workers;
};
BOOL DistortStep(CTiledImage& image, POINT o, POINT n, int mx, int my, int threads = 0,
                 DISTORTSCRATCH* scratch = nullptr);

class CDistortTool : public CPaintTool
{
public:
  CDistortTool();
  ~CDistortTool() override;

  void OnViewDraw(int mode, COstrelView* view, CDC* dc) override;
  void OnViewDestroyed(COstrelView* view) override;
  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;
  void OnMouseMove(UINT flags, int x, int y) override;
  void OnRButtonDown(UINT flags, int x, int y) override;
  void OnRButtonUp(UINT flags, int x, int y) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;

  void Reset();
  // The dialog's close box: the tool ends.
  void Close();
  CToolPage* GetDialog() const { return m_pDialog.get(); }

  int m_XPixel = 30; // 1..500
  int m_YPixel = 30;
  POINT m_ptCentre = {0, 0};
  POINT m_ptSaved = {0, 0};
  POINT m_ptCursor;
  CTiledImage* m_pImage = nullptr;
  BOOL m_bLButtonDown = FALSE, m_bRButtonDown = FALSE;
  int m_nPreviewHalfX = 30, m_nPreviewHalfY = 30;
  BOOL m_bUndoSaved = FALSE;
  POINT m_ptResize[4] = {}; // top-left, top-right, bottom-right, bottom-left
  DISTORTSCRATCH m_scratch;

private:
  void MoveStep(POINT pointer);
  void DrawBox(POINT centre, int hx, int hy) const;
  void DrawResizeBox() const;
  void RefreshDialog();
  POINT ToLayer(int x, int y) const;

  std::unique_ptr<CToolPage> m_pDialog;
};
