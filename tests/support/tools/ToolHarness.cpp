/*
 * Runs a paint tool without the program: CToolBench installs the application state, a fresh tile
 * memory and a private folder, and feeds the events of a Script to the current tool's hooks. The
 * tool's questions and drawing go to CToolHost, which answers from plain document and view records
 * and logs each drawing call as a CANVASOP. When an event has invalidated something, the bench
 * clears that log and lets the tool draw again, so the log stands for what is on screen. The bench
 * has to outlive the tool, because its destructor deletes the tool before it takes the
 * surroundings away. The functions at the end build small images, turn them back into text or
 * bytes and compare them around an undo.
 */
#include "tests/support/tools/ToolHarness.h"

#include "imaging/RepeatFold.h"
#include "imaging/TileMemory.h"
#include "imaging/UndoManager.h"
#include "platform/core/Profile.h"
#include "platform/core/Rounding.h"
#include "platform/core/StringTable.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <tuple>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// The keys whose state PlayEvent() derives from an event's modifier bits.
constexpr UINT kVkShift = 16, kVkControl = 17, kVkMenu = 18;

// Layer pixels across a client span at an enlarging zoom.
int Span(int zoom, int client)
{
  // Rounds up, so a pixel that is cut off at the edge counts: 10 client points at zoom 4 give (4 +
  // 10 - 1) / 4 = 3.
  return (zoom + client - 1) / zoom;
}

} // namespace

// --- CANVASOP, CToolCanvas ----------------------------------------------------------

bool CANVASOP::operator<(const CANVASOP& o) const
{
  // Serves as the map key order in ShowsNow(): two calls cancel out there when all of these fields
  // agree, so a change of pen or box makes a different mark.
  return std::tie(kind, rop, colour, box.left, box.top, box.right, box.bottom, from.x, from.y, to.x, to.y, penWidth,
                  penStyle, brush, text, checksum, points) <
         std::tie(o.kind, o.rop, o.colour, o.box.left, o.box.top, o.box.right, o.box.bottom, o.from.x, o.from.y,
                  o.to.x, o.to.y, o.penWidth, o.penStyle, o.brush, o.text, o.checksum, o.points);
}

bool CANVASOP::Toggles() const
{
  // A drag frame counts as toggling whatever its rop, since DrawViewDragRect() doesn't set one.
  return kind == DragFrame || rop == HARNESS_R2_XORPEN || rop == HARNESS_R2_NOT;
}

std::string CANVASOP::Text() const
{
  // Indexed by kind, so the order has to follow the Kind enumeration.
  static const char* const kNames[] = {"line", "arc", "drag frame", "rect", "ellipse", "text", "bitmap", "polygon"};
  char buf[240];
  std::snprintf(buf, sizeof buf, "%s (%ld,%ld,%ld,%ld)", kNames[kind], static_cast<long>(box.left),
                static_cast<long>(box.top), static_cast<long>(box.right), static_cast<long>(box.bottom));
  std::string out = buf;
  if (kind == Arc)
  {
    std::snprintf(buf, sizeof buf, " from (%ld,%ld) to (%ld,%ld)", static_cast<long>(from.x),
                  static_cast<long>(from.y), static_cast<long>(to.x), static_cast<long>(to.y));
    out += buf;
  }
  // Points and label text are appended directly and not through buf, so their length isn't bound
  // by its 240 bytes.
  if (kind == Polygon)
    for (const auto& [x, y] : points)
      out += " " + std::to_string(x) + "," + std::to_string(y);
  // A drag frame has no pen of its own, so no rop or colour is printed for it.
  if (kind != DragFrame)
  {
    std::snprintf(buf, sizeof buf, " rop %d colour %06lx", rop, static_cast<unsigned long>(colour));
    out += buf;
  }
  // Shapes with an inside print pen and brush each time; brush -1 is the hollow one. Lines and
  // arcs mention the pen just when it differs from the width 1, style 0 that GetViewDC() sets.
  if (kind == Rect || kind == Ellipse || kind == Polygon)
  {
    std::snprintf(buf, sizeof buf, " pen %d style %d brush %lld", penWidth, penStyle, brush);
    out += buf;
  }
  else if ((kind == Line || kind == Arc) && (penWidth != 1 || penStyle != 0))
  {
    std::snprintf(buf, sizeof buf, " pen %d style %d", penWidth, penStyle);
    out += buf;
  }
  if (kind == Label)
    out += " \"" + text + "\"";
  if (kind == Bitmap)
  {
    std::snprintf(buf, sizeof buf, " checksum %08lx", static_cast<unsigned long>(checksum));
    out += buf;
  }
  return out;
}

// Works out the visible result of the log: marks that stay come first in drawing order, followed
// by the toggling ones that were drawn an odd number of times.
std::vector<CANVASOP> CToolCanvas::ShowsNow() const
{
  // XOR and NOT undo themselves when drawn again; other raster operations
  // leave their mark for good.
  std::map<CANVASOP, int> count;
  std::vector<CANVASOP> shown;
  for (const CANVASOP& op : m_log)
  {
    if (op.Toggles())
      ++count[op];
    else
      shown.push_back(op);
  }
  std::vector<CANVASOP> odd;
  // Walks backwards so that each remaining mark takes the place of its last drawing; erasing the
  // key lets it in once. For the log A B A A the counts are A 3 and B 1, the walk finds A then B,
  // and the reversed insert below gives B, A.
  for (auto it = m_log.rbegin(); it != m_log.rend(); ++it)
  {
    auto found = count.find(*it);
    if (found != count.end() && found->second % 2 == 1)
    {
      odd.push_back(*it);
      count.erase(found);
    }
  }
  shown.insert(shown.end(), odd.rbegin(), odd.rend());
  return shown;
}

// One line for each mark of ShowsNow(), so marks that cancelled out don't appear and permanent
// marks stand before toggling ones.
std::string CToolCanvas::Dump() const
{
  std::string text;
  for (const CANVASOP& op : ShowsNow())
    text += op.Text() + "\n";
  return text;
}

// --- CToolHost ----------------------------------------------------------------------

CToolHost::CToolHost() : m_docs(1), m_views(1) {}
CToolHost::~CToolHost() = default;

// A view handle is the address of a tag, at the same index as the view's record in m_views. It is
// compared and not dereferenced, so null or a foreign pointer simply gives -1.
int CToolHost::ViewIndex(const COstrelView* view) const
{
  for (int i = 0; i < static_cast<int>(m_views.size()); ++i)
    if (view == reinterpret_cast<const COstrelView*>(&m_viewTags[i]))
      return i;
  return -1;
}

// Works as ViewIndex() does, with the tags of the documents.
int CToolHost::DocIndex(const COstrelDoc* doc) const
{
  for (int i = 0; i < static_cast<int>(m_docs.size()); ++i)
    if (doc == reinterpret_cast<const COstrelDoc*>(&m_docTags[i]))
      return i;
  return -1;
}

// A view whose window flag was cleared by a Destroy event gives null here although its index still
// exists, so the queries built on this treat it as gone.
const HARNESSVIEW* CToolHost::StateOf(const COstrelView* view) const
{
  const int i = ViewIndex(view);
  return i >= 0 && m_views[i].window ? &m_views[i] : nullptr;
}

// With m_bHasDoc off no handle matches, which lets a test play the program without an open
// document.
HARNESSDOC* CToolHost::DocOf(const COstrelDoc* doc)
{
  const int i = m_bHasDoc ? DocIndex(doc) : -1;
  return i >= 0 ? &m_docs[i] : nullptr;
}

namespace {

// The indexes in order: three layers give {0, 1, 2}.
std::vector<int> AllLayers(const HARNESSDOC& doc)
{
  std::vector<int> all(doc.layers.size());
  for (int i = 0; i < static_cast<int>(all.size()); ++i)
    all[i] = i;
  return all;
}

} // namespace

// Replaces the layers of the active view's document. The pointers are borrowed, the first layer
// becomes active (-1 for an empty list), and all views on that document show all layers again. The
// tool isn't told.
void CToolHost::SetLayers(std::vector<CTiledImage*> layers)
{
  const int doc = m_views[m_nActiveView].doc;
  HARNESSDOC& d = m_docs[doc];
  d.layers = std::move(layers);
  d.active = d.layers.empty() ? -1 : 0;
  for (HARNESSVIEW& v : m_views)
    if (v.doc == doc)
      v.visible = AllLayers(d);
}

CTiledImage* CToolHost::ActiveLayer() const
{
  const HARNESSDOC& d = m_docs[m_views[m_nActiveView].doc];
  return d.active >= 0 && d.active < static_cast<int>(d.layers.size()) ? d.layers[d.active] : nullptr;
}

// A newly shown layer goes to the end of the list. Showing a visible one or hiding a hidden one
// changes nothing, so no index is entered twice here.
void CToolHost::SetLayerVisible(int index, bool visible)
{
  std::vector<int>& list = m_views[m_nActiveView].visible;
  const auto it = std::find(list.begin(), list.end(), index);
  if (visible && it == list.end())
    list.push_back(index);
  else if (!visible && it != list.end())
    list.erase(it);
}

// Plays the program adding a layer while a tool is at work. The order is what the tool can
// observe: the layer is in the document first, then it becomes active, then OnLayerAdded() runs.
void CToolHost::AddLayer(CTiledImage* layer, bool makeActive)
{
  const int docIndex = m_views[m_nActiveView].doc;
  HARNESSDOC& d = m_docs[docIndex];
  d.layers.push_back(layer);
  const int index = static_cast<int>(d.layers.size()) - 1;
  // TRUE notifies the tool, so OnActiveLayerChanged() comes before OnLayerAdded().
  if (makeActive)
    SetActiveLayer(DocAt(docIndex), index, TRUE);
  if (CPaintTool* tool = g_paintContext.m_pTool)
    tool->OnLayerAdded(layer, index);
  // The index enters the visible list after both hooks, so a tool that asks during them doesn't
  // find the new layer there yet. It goes to the front, and just in the active view.
  if (makeActive)
  {
    std::vector<int>& list = m_views[m_nActiveView].visible;
    list.insert(list.begin(), index);
  }
}

// Swaps the pointer at the active index; visible lists and indexes stay as they are and no hook
// runs. Without an active layer the new one is added, with the hooks of AddLayer().
void CToolHost::ReplaceActiveLayer(CTiledImage* layer)
{
  HARNESSDOC& d = m_docs[m_views[m_nActiveView].doc];
  if (d.active < 0)
  {
    AddLayer(layer, true);
    return;
  }
  d.layers[d.active] = layer;
}

// Takes a layer out without telling the tool and without freeing it. An index out of range is
// ignored.
void CToolHost::RemoveLayer(int index)
{
  const int docIndex = m_views[m_nActiveView].doc;
  HARNESSDOC& d = m_docs[docIndex];
  if (index < 0 || index >= static_cast<int>(d.layers.size()))
    return;
  d.layers.erase(d.layers.begin() + index);
  for (HARNESSVIEW& v : m_views)
  {
    if (v.doc != docIndex)
      continue;
    // Later layers move down by one, so their indexes must follow: with layer 2 removed, a visible
    // list {0, 2, 3} becomes {0, 2}.
    std::vector<int> kept;
    for (int i : v.visible)
      if (i != index)
        kept.push_back(i > index ? i - 1 : i);
    v.visible = std::move(kept);
  }
  // Keeps the same layer active when an earlier one went. If the active one itself went, the next
  // takes its index, or the previous when it was the last: active 2 of three becomes 1, and the
  // sole layer's 0 becomes -1.
  if (d.active > index || d.active >= static_cast<int>(d.layers.size()))
    --d.active;
}

// Opens a second document that owns its layers, and makes a new view on it the active one. Returns
// null when no further document or view fits within kMaxViews.
COstrelDoc* CToolHost::NewImageDocument(std::vector<std::unique_ptr<CTiledImage>> layers)
{
  if (static_cast<int>(m_docs.size()) == kMaxViews)
    return nullptr;
  HARNESSDOC& d = m_docs.emplace_back();
  for (auto& layer : layers)
    d.layers.push_back(layer.get());
  // The raw pointers are collected before this move. Moving the owners doesn't move the images, so
  // the pointers in d.layers stay valid.
  d.owned = std::move(layers);
  d.active = d.layers.empty() ? -1 : 0;
  const int view = AddView(static_cast<int>(m_docs.size()) - 1);
  if (view < 0)
    return nullptr;
  m_nActiveView = view;
  return DocAt(static_cast<int>(m_docs.size()) - 1);
}

// Opens another view on a document and returns its index, or -1 when the views are full or the
// document doesn't exist. The active view stays the same.
int CToolHost::AddView(int doc)
{
  if (static_cast<int>(m_views.size()) == kMaxViews || doc < 0 || doc >= static_cast<int>(m_docs.size()))
    return -1;
  // A copy and not a reference, because push_back may move the storage of m_views. The new view
  // starts with the active view's zoom, scroll position and size.
  HARNESSVIEW v = m_views[m_nActiveView];
  v.doc = doc;
  v.window = true;
  v.visible = AllLayers(m_docs[doc]);
  m_views.push_back(v);
  return static_cast<int>(m_views.size()) - 1;
}

// Zoom 2 and above enlarges, a negative zoom reduces by its absolute value, and the rest is 1:1.
// The scroll position is the layer point at the middle of the client area: with SetView(1, 100,
// 80, 200, 160) client point (0, 0) is layer pixel (0, 0).
void CToolHost::SetView(int zoom, int hpos, int vpos, int cx, int cy)
{
  HARNESSVIEW& v = m_views[m_nActiveView];
  v.zoom = zoom;
  v.hpos = hpos;
  v.vpos = vpos;
  v.cx = cx;
  v.cy = cy;
}

// Writes the layer pixel under a client point and returns 1 if it lies on the layer. The pixel is
// written in either case, so callers get coordinates outside the layer too; without a layer the
// result is 0.
int CToolHost::MapClient(const HARNESSVIEW& v, const CTiledImage* layer, POINT client, POINT* image)
{
  const int z = v.zoom;
  if (z >= 2)
  {
    // At zoom 4 with hpos 50 and a width of 200, Span is 50 and client x 10 gives 50 + 2 - 25 =
    // 27, as do 8, 9 and 11.
    image->x = v.hpos + client.x / z - Span(z, v.cx) / 2;
    image->y = v.vpos + client.y / z - Span(z, v.cy) / 2;
  }
  else if (z < 0)
  {
    // The scroll position is first brought down to a multiple of n: at zoom -4 with hpos 102 and a
    // width of 200, client x 101 gives 4 * 1 + 4 * 25 = 104.
    const int n = -z;
    image->x = n * (client.x - v.cx / 2) + n * (v.hpos / n);
    image->y = n * (client.y - v.cy / 2) + n * (v.vpos / n);
  }
  else
  {
    image->x = v.hpos + client.x - v.cx / 2;
    image->y = v.vpos + client.y - v.cy / 2;
  }
  return layer && image->x >= 0 && image->y >= 0 && image->x < layer->m_nWidth && image->y < layer->m_nHeight ? 1
                                                                                                               : 0;
}

// The way back from MapClient(). When enlarging it gives the pixel's top left client point: at
// zoom 4, hpos 50 and width 200, pixel 27 gives (27 + 25 - 50) * 4 = 8.
POINT CToolHost::MapImage(const HARNESSVIEW& v, POINT image)
{
  const int z = v.zoom;
  if (z >= 2)
    return {(image.x + Span(z, v.cx) / 2 - v.hpos) * z, (image.y + Span(z, v.cy) / 2 - v.vpos) * z};
  if (z < 0)
  {
    // Layer points left of or above the client area give negative sums. FloorDiv keeps them
    // negative, where plain division would turn -1 / 4 into 0 and so into a visible point.
    const int n = -z;
    return {FloorDiv(image.x - n * (v.hpos / n) + n * (v.cx / 2), n),
            FloorDiv(image.y - n * (v.vpos / n) + n * (v.cy / 2), n)};
  }
  return {image.x - v.hpos + v.cx / 2, image.y - v.vpos + v.cy / 2};
}

int CToolHost::ClientToImage(POINT client, POINT* image) const
{
  return MapClient(m_views[m_nActiveView], ActiveLayer(), client, image);
}

POINT CToolHost::ImageToClient(POINT image) const
{
  return MapImage(m_views[m_nActiveView], image);
}

// The client point at which a test should press to hit a layer pixel. When enlarging it is the
// middle of the pixel's square, at zoom 4 two points in from its corner, so it doesn't sit on an
// edge.
POINT CToolHost::ClientOf(int x, int y) const
{
  POINT p = ImageToClient({x, y});
  const int zoom = m_views[m_nActiveView].zoom;
  if (zoom >= 2)
  {
    p.x += zoom / 2;
    p.y += zoom / 2;
  }
  return p;
}

// Takes over the mask and frees the former one. The state handed to tools borrows the pointer, so
// it is renewed at the same time; no mask means an empty rectangle as well.
void CToolHost::SetSelection(std::unique_ptr<CTiledImage> mask, RECT rect)
{
  m_mask = std::move(mask);
  m_selection.m_rcSelection = m_mask ? rect : RECT{0, 0, 0, 0};
  m_selection.m_pSelectionMask = m_mask.get();
}

void CToolHost::ClearSelection()
{
  SetSelection(nullptr, {});
}

// Spreads the mask over a whole layer of the given size, one byte a pixel, with 0 for selected.
// What the mask doesn't cover reads 255, and mask pixels beyond the layer are left out.
std::vector<BYTE> CToolHost::SelectionOnLayer(int width, int height) const
{
  std::vector<BYTE> out(static_cast<std::size_t>(width) * height, 255);
  if (!m_mask)
    return out;
  const RECT& r = m_selection.m_rcSelection;
  std::vector<BYTE> row(static_cast<std::size_t>(m_mask->m_nWidth));
  for (int y = 0; y < m_mask->m_nHeight; ++y)
  {
    m_mask->ReadRow(row.data(), y);
    for (int x = 0; x < m_mask->m_nWidth; ++x)
    {
      const int lx = r.left + x, ly = r.top + y;
      if (lx >= 0 && ly >= 0 && lx < width && ly < height)
        out[static_cast<std::size_t>(ly) * width + lx] = row[x];
    }
  }
  return out;
}

// Lets the test's next queued function fill in the settings in place of the dialog. With none
// queued the result is FALSE, as for a dialog that was cancelled.
BOOL CToolHost::RunUndoConfigDialog(UNDOCONFIG& config)
{
  m_calls.push_back("RunUndoConfigDialog");
  if (m_undoConfigAnswers.empty())
    return FALSE;
  // Moved out and removed from the queue before it runs, so the function itself may queue another
  // answer.
  const auto answer = std::move(m_undoConfigAnswers.front());
  m_undoConfigAnswers.pop_front();
  return answer(config);
}

// Null means no document. A document without a selection gives a state whose mask pointer is null.
const SELECTIONSTATE* CToolHost::GetActiveSelection()
{
  return m_bHasDoc ? &m_selection : nullptr;
}

BOOL CToolHost::IsViewWindow(COstrelView* view)
{
  return m_bHasView && StateOf(view) != nullptr;
}

COstrelDoc* CToolHost::GetViewDocument(COstrelView* view)
{
  const HARNESSVIEW* v = StateOf(view);
  return v && m_bHasDoc ? DocAt(v->doc) : nullptr;
}

int CToolHost::GetLayerCount(COstrelDoc* doc)
{
  const HARNESSDOC* d = DocOf(doc);
  return d ? static_cast<int>(d->layers.size()) : 0;
}

CTiledImage* CToolHost::GetLayer(COstrelDoc* doc, int index)
{
  const HARNESSDOC* d = DocOf(doc);
  return d && index >= 0 && index < static_cast<int>(d->layers.size()) ? d->layers[index] : nullptr;
}

int CToolHost::GetActiveLayerIndex(COstrelDoc* doc)
{
  const HARNESSDOC* d = DocOf(doc);
  return d ? d->active : -1;
}

// Returns the index that was active before. An index out of range changes nothing and returns the
// current one, and an unknown document gives -1.
int CToolHost::SetActiveLayer(COstrelDoc* doc, int index, BOOL notify)
{
  HARNESSDOC* d = DocOf(doc);
  if (!d)
    return -1;
  const int previous = d->active;
  if (index < 0 || index >= static_cast<int>(d->layers.size()))
    return previous;
  // Set before the hook runs, so a tool that asks the host from within it already gets the new
  // layer.
  d->active = index;
  if (notify)
    if (CPaintTool* tool = g_paintContext.m_pTool)
      tool->OnActiveLayerChanged(d->layers[index]);
  return previous;
}

BOOL CToolHost::IsLayerVisible(COstrelView* view, int index)
{
  const HARNESSVIEW* v = StateOf(view);
  return v && std::find(v->visible.begin(), v->visible.end(), index) != v->visible.end();
}

std::vector<int> CToolHost::GetVisibleLayerList(COstrelView* view)
{
  const HARNESSVIEW* v = StateOf(view);
  return v ? v->visible : std::vector<int>{};
}

// Keeps each list in m_visibleHistory, so a test can follow layers that a tool hides and shows
// again. The invalidation makes the bench repaint after the event.
void CToolHost::SetVisibleLayerList(COstrelView* view, const std::vector<int>& layers)
{
  const int i = ViewIndex(view);
  if (i < 0)
    return;
  m_views[i].visible = layers;
  m_visibleHistory.push_back(layers);
  InvalidateView(view, nullptr, TRUE);
}

// A hidden active layer counts as a message box shown to the user, so the test finds its string
// number in m_messages.
BOOL CToolHost::CheckActiveLayerVisible(COstrelView* view)
{
  ++m_nVisibilityChecks;
  const HARNESSVIEW* v = StateOf(view);
  if (v && IsLayerVisible(view, m_docs[v->doc].active))
    return TRUE;
  RecordBox(HARNESS_IDS_INVISIBLE_LAYER);
  return FALSE;
}

// Positive codes raise the balance, negative ones lower it, and 0 leaves no trace. A tool that
// pairs its calls brings m_nWaitCursor back to where it was.
void CToolHost::DoWaitCursor(int code)
{
  m_nWaitCursor += code > 0 ? 1 : code < 0 ? -1 : 0;
  if (code)
    m_calls.push_back(code > 0 ? "WaitCursor on" : "WaitCursor off");
}

// A null image stands for the active layer of the view's document. Without a live view the client
// point is passed through and the result is 0.
int CToolHost::ViewClientToImage(COstrelView* view, CTiledImage* image, const POINT* client, POINT* out)
{
  const HARNESSVIEW* v = StateOf(view);
  if (!v)
  {
    *out = *client;
    return 0;
  }
  const HARNESSDOC& d = m_docs[v->doc];
  const CTiledImage* layer = image ? image : (d.active >= 0 ? d.layers[d.active] : nullptr);
  return MapClient(*v, layer, *client, out);
}

void CToolHost::ViewClientToTile(COstrelView* view, CTiledImage* image, const POINT* client, POINT* out)
{
  ViewClientToImage(view, image, client, out);
  const HARNESSVIEW* v = StateOf(view);
  if (!v)
    return;
  // As the view: a point on the active layer's displayed copies (or
  // anywhere on an endless repeat) is folded back into the target's tile.
  const HARNESSDOC& d = m_docs[v->doc];
  const CTiledImage* active = d.active >= 0 ? d.layers[d.active] : nullptr;
  const CTiledImage* target = image ? image : active;
  if (!active || !target)
    return;
  // A point off the displayed copies is left unfolded, so the caller can still see that it lies
  // outside, unless the repeat is endless.
  const SIZE ext = DisplayedExtent(active);
  if (IsEndlessRepeat(active) || (out->x >= 0 && out->y >= 0 && out->x < ext.cx && out->y < ext.cy))
    FoldIntoTile(target, out);
}

// Returns 1 for a point inside the client area and 0 for one outside, with the mapped point
// written for both. Without a live view or an active layer it returns -1 and copies the input.
int CToolHost::ViewImageToClient(COstrelView* view, CTiledImage*, const POINT* in, POINT* client)
{
  const HARNESSVIEW* v = StateOf(view);
  if (!v || m_docs[v->doc].active < 0)
  {
    *client = *in;
    return -1;
  }
  *client = MapImage(*v, *in);
  return client->x >= 0 && client->y >= 0 && client->x < v->cx && client->y < v->cy ? 1 : 0;
}

int CToolHost::GetViewZoom(COstrelView* view)
{
  const HARNESSVIEW* v = StateOf(view);
  return v ? v->zoom : 1;
}

BOOL CToolHost::GetViewClientRect(COstrelView* view, RECT* rect)
{
  const HARNESSVIEW* v = StateOf(view);
  if (!v)
    return FALSE;
  *rect = {0, 0, v->cx, v->cy};
  return TRUE;
}

// Logs the positions in the call text, for example "SetViewScrollPositions 10 20", and neither
// invalidates the view nor calls the tool.
void CToolHost::SetViewScrollPositions(COstrelView* view, int hpos, int vpos)
{
  const int index = ViewIndex(view);
  if (index < 0)
    return;
  m_views[index].hpos = hpos;
  m_views[index].vpos = vpos;
  m_calls.push_back("SetViewScrollPositions " + std::to_string(hpos) + " " + std::to_string(vpos));
}

// One flag serves all views. The former value is returned so that a tool can restore it.
BOOL CToolHost::SetViewWaitCursorFlag(COstrelView*, BOOL value)
{
  const BOOL old = m_bWaitCursorOnDraw;
  m_bWaitCursorOnDraw = value;
  return old;
}

// A null rect, meaning the whole view, is stored as an all-zero rectangle. The growth of
// m_invalidated is what CToolBench::Play() takes as the request to repaint.
void CToolHost::InvalidateView(COstrelView*, const RECT* rect, BOOL erase)
{
  m_invalidated.push_back(rect ? *rect : RECT{0, 0, 0, 0});
  m_calls.push_back(erase ? "InvalidateView erase" : "InvalidateView");
}

// Gives out the host's single DC, or null when the view is gone; a tool has to bear that.
CDC* CToolHost::GetViewDC(COstrelView* view, int rop, COLORREF colour)
{
  if (!m_bHasView || !StateOf(view))
    return nullptr;
  m_canvas.OpenDC();
  // Each opening starts from the given rop and colour, a pen of width 1 and style 0 and a hollow
  // brush, so nothing selected in an earlier DC carries over.
  m_nRop = rop;
  m_crPen = colour;
  m_nPenStyle = 0;
  m_nPenWidth = 1;
  m_nBrush = -1;
  return Dc();
}

void CToolHost::ReleaseViewDC(COstrelView*, CDC* dc)
{
  if (dc == Dc())
    m_canvas.CloseDC();
}

void CToolHost::DrawViewDragRect(COstrelView* view, const RECT* rect, const RECT* last)
{
  if (!StateOf(view))
    return;
  // The last frame is drawn before the new one, which takes it off the screen again. After a first
  // frame A and a move to B the log holds A twice and B once, so ShowsNow() leaves B.
  for (const RECT* r : {last, rect})
    if (r)
    {
      CANVASOP op;
      op.kind = CANVASOP::DragFrame;
      op.box = *r;
      m_canvas.Record(op);
    }
}

BOOL CToolHost::GetDCClientRect(CDC* dc, RECT* rect)
{
  if (dc != Dc())
    return FALSE;
  // The DC doesn't record which view it was opened for, so the active view's size is used.
  const HARNESSVIEW& v = m_views[m_nActiveView];
  *rect = {0, 0, v.cx, v.cy};
  return TRUE;
}

// The clip box is the whole client area unless the test sets m_dcClipBox to play a partial
// repaint.
BOOL CToolHost::GetDCClipBox(CDC* dc, RECT* rect)
{
  if (!GetDCClientRect(dc, rect))
    return FALSE;
  if (m_dcClipBox)
    *rect = *m_dcClipBox;
  return TRUE;
}

// Fills in what all drawing calls share from the DC's current settings. Returns false for any DC
// but the host's own, and the callers then record nothing.
bool CToolHost::NewOp(CDC* dc, CANVASOP::Kind kind, CANVASOP& op)
{
  if (dc != Dc())
    return false;
  op.kind = kind;
  op.rop = m_nRop;
  op.colour = m_crPen;
  op.penStyle = m_nPenStyle;
  op.penWidth = m_nPenWidth;
  // Set just for shapes with an inside, so that a selected brush doesn't make two equal lines or
  // arcs compare as different.
  if (kind == CANVASOP::Rect || kind == CANVASOP::Ellipse || kind == CANVASOP::Polygon)
    op.brush = m_nBrush;
  return true;
}

void CToolHost::DrawDCLine(CDC* dc, int x1, int y1, int x2, int y2)
{
  CANVASOP op;
  if (!NewOp(dc, CANVASOP::Line, op))
    return;
  // The end points are kept in drawing order, so a line drawn back from its end to its start is a
  // different mark and doesn't cancel the first.
  op.box = {x1, y1, x2, y2};
  m_canvas.Record(op);
}

void CToolHost::SelectDCPen(CDC* dc, int style, int width, COLORREF colour)
{
  if (dc != Dc())
    return;
  m_nPenStyle = style;
  m_nPenWidth = width;
  m_crPen = colour;
}

void CToolHost::SelectDCBrush(CDC* dc, COLORREF colour)
{
  // A hollow brush is stored as -1; the wider type keeps that apart from all colour values.
  if (dc == Dc())
    m_nBrush = colour == DC_HOLLOW_BRUSH ? -1 : static_cast<long long>(colour);
}

void CToolHost::RecordShape(CDC* dc, CANVASOP::Kind kind, int l, int t, int r, int b)
{
  CANVASOP op;
  if (!NewOp(dc, kind, op))
    return;
  // The corners are put in order, so a shape dragged up and to the left cancels the same one
  // dragged the other way: (9, 7, 2, 3) is stored as (2, 3, 9, 7).
  op.box = {std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
  m_canvas.Record(op);
}

void CToolHost::DrawDCPolygon(CDC* dc, const POINT* points, int count)
{
  CANVASOP op;
  if (!points || count < 2 || !NewOp(dc, CANVASOP::Polygon, op))
    return;
  // Starts from the first point and grows to the bounding box of them all; the points themselves
  // are kept in order too.
  op.box = {points[0].x, points[0].y, points[0].x, points[0].y};
  for (int i = 0; i < count; ++i)
  {
    op.points.emplace_back(points[i].x, points[i].y);
    op.box = {std::min(op.box.left, points[i].x), std::min(op.box.top, points[i].y),
              std::max(op.box.right, points[i].x), std::max(op.box.bottom, points[i].y)};
  }
  m_canvas.Record(op);
}

void CToolHost::DrawDCText(CDC* dc, int x, int y, const char* text)
{
  CANVASOP op;
  if (!text || !NewOp(dc, CANVASOP::Label, op))
    return;
  // A label is stored with the copying rop whatever the DC was opened with, so it counts as a
  // lasting mark.
  op.rop = HARNESS_R2_COPYPEN;
  op.box = {x, y, x, y};
  op.text = text;
  m_canvas.Record(op);
}

// Records the bitmap as its place and a checksum in place of the pixels, so equal pictures give
// equal log lines. Depths other than 8 and 24, empty sizes and missing bits are ignored.
void CToolHost::DrawDCBitmap(CDC* dc, int x, int y, int width, int height, int bitCount, const BYTE* bits,
                             const RGBQUAD* palette)
{
  CANVASOP op;
  if (!bits || width <= 0 || height <= 0 || (bitCount != 8 && bitCount != 24) ||
      !NewOp(dc, CANVASOP::Bitmap, op))
    return;
  op.box = {x, y, x + width, y + height};
  // FNV-1a over the size, the depth, the pixels and the palette entries.
  DWORD sum = 2166136261u;
  auto add = [&](unsigned value) { sum = (sum ^ value) * 16777619u; };
  add(static_cast<unsigned>(width));
  add(static_cast<unsigned>(height));
  add(static_cast<unsigned>(bitCount));
  // Rows are padded to four bytes and the padding stays out of the sum: 3 pixels at 24 bits use 9
  // bytes of a 12-byte row.
  const int rowBytes = width * bitCount / 8, stride = (rowBytes + 3) & ~3;
  for (int row = 0; row < height; ++row)
    for (int i = 0; i < rowBytes; ++i)
      add(bits[static_cast<size_t>(row) * stride + i]);
  // The palette's reserved byte is left out, so its content can't change the checksum.
  if (bitCount == 8 && palette)
    for (int i = 0; i < 256; ++i)
      add(palette[i].rgbBlue | palette[i].rgbGreen << 8u | palette[i].rgbRed << 16u);
  op.checksum = sum;
  m_canvas.Record(op);
}

void CToolHost::DrawDCArc(CDC* dc, int l, int t, int r, int b, int x1, int y1, int x2, int y2)
{
  CANVASOP op;
  if (!NewOp(dc, CANVASOP::Arc, op))
    return;
  op.box = {l, t, r, b};
  op.from = {x1, y1};
  op.to = {x2, y2};
  m_canvas.Record(op);
}

short CToolHost::GetKeyState(int key)
{
  auto it = m_keysDown.find(key);
  // The top bit marks a key that is down, as in Win32, which makes the short negative.
  return it != m_keysDown.end() && it->second ? static_cast<short>(0x8000) : 0;
}

// Logs the menu and its place, then gives the next queued command. An empty queue gives 0, a menu
// closed without a choice.
UINT CToolHost::TrackPopupMenu(int menuId, POINT screen)
{
  m_popups.emplace_back(menuId, screen);
  if (m_popupAnswers.empty())
    return 0;
  const UINT answer = m_popupAnswers.front();
  m_popupAnswers.pop_front();
  return answer;
}

// Takes ownership of the mask in each case: it is installed for the active document, or deleted if
// it can't be used. Selected pixels are 0, as in MakeMask().
void CToolHost::SetSelectionMask(COstrelDoc* doc, CTiledImage* mask, int x, int y)
{
  ++m_nSelectionSets;
  m_calls.push_back("SetSelectionMask");
  // As the document's: no mask removes the selection.
  if (doc == Doc() && !mask)
  {
    ClearSelection();
    return;
  }
  if (doc != Doc() || !mask)
  {
    // The mask the host holds may be handed back in, and m_mask still owns that one, so it must
    // not be deleted here.
    if (mask != m_mask.get())
      delete mask;
    return;
  }
  // Resetting a unique_ptr to the pointer it already holds would free the mask that is still in
  // use.
  if (mask != m_mask.get())
    m_mask.reset(mask);
  m_selection.m_pSelectionMask = m_mask.get();
  m_selection.m_rcSelection = {x, y, x + mask->m_nWidth, y + mask->m_nHeight};
  // As the document's trace: a mask without a selected pixel is dropped.
  std::vector<BYTE> row(static_cast<std::size_t>(mask->m_nWidth));
  for (int r = 0; r < mask->m_nHeight; ++r)
  {
    mask->ReadRow(row.data(), r);
    // A single 0 byte is enough to keep the selection, so the reading stops at the first row that
    // has one.
    if (std::find(row.begin(), row.end(), 0) != row.end())
      return;
  }
  ClearSelection();
}

// Moves the rectangle and leaves the mask alone; without a mask there is no selection to move.
void CToolHost::SetSelectionRect(COstrelDoc* doc, const RECT& rect)
{
  if (doc == Doc() && m_mask)
    m_selection.m_rcSelection = rect;
}

void CToolHost::EnablePenBarControls(BOOL width, BOOL opacity)
{
  m_calls.push_back(std::string("EnablePenBarControls ") + (width ? "1" : "0") + (opacity ? "1" : "0"));
}

// Stands in for showing a message box. The number is kept as passed, while -1 and
// HARNESS_FILE_ERROR_BOX are turned into real string numbers to load the text. An empty text fails
// the running test.
void CToolHost::RecordBox(int id)
{
  m_messages.push_back(id);
  m_messageTexts.push_back(LoadString(id == -1                         ? IDS_OUT_OF_MEMORY
                                      : id == HARNESS_FILE_ERROR_BOX ? IDS_FILE_ERROR
                                                                     : id));
  EXPECT_FALSE(m_messageTexts.back().empty()) << "the box of string " << id << " would be empty";
}

// Logs the question as a box, then gives the next queued answer; with none queued the user is
// taken to say yes.
int CToolHost::AskYesNoCancel(int id)
{
  RecordBox(id);
  if (m_answers.empty())
    return IDYES;
  const int answer = m_answers.front();
  m_answers.pop_front();
  return answer;
}

// Compares the whole logged text, so calls that log their arguments are counted with those
// arguments.
int CToolHost::CountOf(const std::string& call) const
{
  return static_cast<int>(std::count(m_calls.begin(), m_calls.end(), call));
}

// --- Script -------------------------------------------------------------------------

Script& Script::Add(SCRIPTEVENT::Kind kind, int x, int y, UINT key)
{
  // Modifiers and pressure are copied in at this moment, so changing them on the script affects
  // the events added later and not the ones before.
  SCRIPTEVENT e;
  e.kind = kind;
  e.x = x;
  e.y = y;
  e.key = key;
  e.mods = m_mods;
  e.pressure = m_pressure;
  m_events.push_back(e);
  return *this;
}

Script& Script::KeyDown(UINT vk, UINT repeat)
{
  Add(SCRIPTEVENT::KeyDown, 0, 0, vk);
  // Add() has no repeat count or flags, so the key methods set them on the event it has just
  // appended.
  m_events.back().repeat = repeat;
  return *this;
}

Script& Script::KeyUp(UINT vk)
{
  return Add(SCRIPTEVENT::KeyUp, 0, 0, vk);
}

Script& Script::Key(UINT vk)
{
  return KeyDown(vk).KeyUp(vk);
}

Script& Script::SysKeyDown(UINT vk, UINT repeat, UINT flags)
{
  Add(SCRIPTEVENT::SysKeyDown, 0, 0, vk);
  m_events.back().repeat = repeat;
  m_events.back().flags = flags;
  return *this;
}

Script& Script::SysKeyUp(UINT vk, UINT flags)
{
  Add(SCRIPTEVENT::SysKeyUp, 0, 0, vk);
  m_events.back().flags = flags;
  return *this;
}

Script& Script::SysKey(UINT vk, UINT flags)
{
  // The release gets two more flag bits than the press, so a hook can tell the two by the flags
  // too.
  return SysKeyDown(vk, 1, flags).SysKeyUp(vk, flags | 0xC000);
}

Script& Script::Drag(POINT from, POINT to, int steps)
{
  Down(from.x, from.y);
  // Multiplying before dividing makes the last step land exactly on the end point: from 0 to 10 in
  // 4 steps the moves go to 2, 5, 7 and 10.
  for (int i = 1; i <= steps; ++i)
    Move(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps);
  return Up(to.x, to.y);
}

// --- CProgressSpy ----------------------------------------------------------------------

int CProgressSpy::Step(CTimedProgressCtrl*)
{
  ++m_nSteps;
  // From step m_nEscAt on the user appears to press Escape at each step; 0 means never.
  return m_nEscAt > 0 && m_nSteps >= m_nEscAt ? VK_ESCAPE : 0;
}

// --- CDisplayBuffer ----------------------------------------------------------------------

CDisplayBuffer::CDisplayBuffer(int width, int height, int bitCount)
    : m_header(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0), m_nWidth(width), m_nHeight(height),
      m_nBits(bitCount)
{
  // The header and room for 256 palette entries share one block. The positive height makes the
  // bitmap bottom-up, so the first row in m_bits is the lowest on screen.
  BITMAPINFOHEADER& h = Header();
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(bitCount);
  m_bits.assign(static_cast<std::size_t>(Stride()) * height, 0);
}

int CDisplayBuffer::Stride() const
{
  // Rounds the row up to whole 32-bit words: 3 pixels at 24 bits are 72 bits and take 12 bytes, 33
  // pixels at 1 bit take 8.
  return (m_nWidth * m_nBits + 31) / 32 * 4;
}

void CDisplayBuffer::Set(int x, int y, BYTE b, BYTE g, BYTE r)
{
  // The bytes lie in the order blue, green, red, as 24-bit bitmaps have them.
  BYTE* p = Px(x, y);
  p[0] = b;
  p[1] = g;
  p[2] = r;
}

DWORD CDisplayBuffer::ColourAt(int x, int y)
{
  // The caller counts y from the top of the screen, and the rows are stored from the bottom.
  const BYTE* row = Row(m_nHeight - 1 - y);
  if (m_nBits == 24)
    return row[3 * x] | row[3 * x + 1] << 8 | DWORD(row[3 * x + 2]) << 16;
  // At 1 bit the leftmost pixel is the top bit of its byte: x 10 is in byte 1, shifted down by 7 -
  // 2 = 5.
  const BYTE index = m_nBits == 8 ? row[x] : static_cast<BYTE>((row[x / 8] >> (7 - x % 8)) & 1);
  const RGBQUAD& q = Palette()[index];
  return q.rgbBlue | q.rgbGreen << 8 | DWORD(q.rgbRed) << 16;
}

// --- CToolBench ----------------------------------------------------------------------

CToolBench::CToolBench()
{
  // The tools reach the program through this global state, so it and the host are in place before
  // the paint context is reset and before a test can start a tool.
  SetAppState(&m_app);
  m_app.m_pPaintHost = &m_host;
  m_app.m_pSelectionSource = &m_host;
  g_paintContext.Reset();
  // The paint context seeds its numbers from the clock; a fixed seed gives
  // the jittered tools the same numbers in every bench, so two passes that
  // straddle a second still agree.
  g_paintContext.SeedRandom(1);
  // The C library's sequence as a fresh program starts it: tools that
  // reseed it (the palette merger) and those that do not give the same
  // numbers in every test.
  std::srand(1);
  m_pOldProgress = SetProgressBackend(&m_progress);
  std::string templ = (std::filesystem::temp_directory_path() / "orvo-tool-XXXXXX").string();
  // Without a folder m_folder stays empty, and the steps below that would change the current or
  // the cache folder are skipped.
  if (const char* made = ::mkdtemp(templ.data()))
    m_folder = made;
  // Tile memory starts fresh with plenty of room and a swap file of the
  // test's own.
  g_tileMemory.Init(std::int64_t(8) << 30, 25, m_folder);
  // The paths in force are kept for the destructor, so settings that a tool writes go to the
  // bench's own files and later tests find the old paths again.
  m_oldProfile = GetProfilePath();
  m_profile = m_folder + "/orvo.ini";
  m_winIni = m_folder + "/win.ini";
  SetProfilePath(m_profile);
  m_oldWinIni = GetWindowsProfilePath();
  SetWindowsProfilePath(m_winIni);
  // Files a tool writes by a bare name land in the test's folder.
  std::error_code ec;
  m_oldCwd = std::filesystem::current_path(ec).string();
  if (!m_folder.empty())
    std::filesystem::current_path(m_folder, ec);
  // So do the files a tool keeps in the user's cache folder.
  if (const char* cache = std::getenv("XDG_CACHE_HOME"))
    m_oldCacheHome = cache;
  if (!m_folder.empty())
    ::setenv("XDG_CACHE_HOME", (m_folder + "/cache").c_str(), 1);
  // The undo pool as the application loads it at start-up.
  m_app.m_undo.LoadSettings();
}

CToolBench::~CToolBench()
{
  // The tool goes first, while the host, the tile memory and the application state it may use on
  // its way out still stand.
  g_paintContext.DeleteCurrentTool();
  g_paintContext.Reset();
  SetProgressBackend(m_pOldProgress);
  SetProfilePath(m_oldProfile);
  SetWindowsProfilePath(m_oldWinIni);
  SetAppState(nullptr);
  std::error_code ec;
  // The old current folder is restored before m_folder is removed, so the process isn't left in a
  // folder that no longer exists.
  if (!m_oldCwd.empty())
    std::filesystem::current_path(m_oldCwd, ec);
  // A variable that wasn't set before is removed again, since unset and empty are different things
  // to a program that reads it.
  if (m_oldCacheHome)
    ::setenv("XDG_CACHE_HOME", m_oldCacheHome->c_str(), 1);
  else
    ::unsetenv("XDG_CACHE_HOME");
  if (!m_folder.empty())
    std::filesystem::remove_all(m_folder, ec);
}

void CToolBench::Play(const Script& script)
{
  for (const SCRIPTEVENT& e : script.m_events)
    Play(e);
}

// Plays the view's repaint. The log is cleared first, because the fresh picture holds none of the
// tool's earlier marks; a mark that the tool then toggles once counts as shown.
void CToolBench::Repaint()
{
  ++m_nRepaints;
  m_host.Canvas().Clear();
  if (CPaintTool* t = g_paintContext.m_pTool)
    t->OnViewDraw(0, m_host.View(), m_host.Dc());
  // The tool is looked up again for the second pass, in case the first one ended it.
  if (CPaintTool* t = g_paintContext.m_pTool)
    t->OnViewDraw(1, m_host.View(), m_host.Dc());
}

// Finds the part of the client area that shows the active layer by asking for each client point,
// so it agrees with the mapping at all zooms. Right and bottom are exclusive.
RECT CToolBench::VisibleRect()
{
  const HARNESSVIEW& v = m_host.ViewState(m_host.ActiveViewIndex());
  // Starts inside out, so the first hit sets all four sides; if nothing hits, right stays 0 and
  // the result is the empty rectangle.
  RECT vis = {v.cx, v.cy, 0, 0};
  for (int y = 0; y < v.cy; ++y)
    for (int x = 0; x < v.cx; ++x)
    {
      POINT pixel;
      if (m_host.ClientToImage(POINT{x, y}, &pixel))
        vis = {std::min<LONG>(vis.left, x), std::min<LONG>(vis.top, y), std::max<LONG>(vis.right, x + 1),
               std::max<LONG>(vis.bottom, y + 1)};
    }
  return vis.right > vis.left ? vis : RECT{0, 0, 0, 0};
}

CTiledImage* CToolBench::SingleShownLayer()
{
  const HARNESSVIEW& v = m_host.ViewState(m_host.ActiveViewIndex());
  // Null when no layer or more than one is shown, which Compose() and RenderPreview() take as the
  // true-colour case.
  return v.visible.size() == 1 ? m_host.GetLayer(m_host.Doc(), v.visible.front()) : nullptr;
}

// Builds the picture that the view would hand to a tool's preview, cut to VisibleRect(). With a
// single visible layer that layer's pixels are used, otherwise those of the active one in 24 bits.
CDisplayBuffer CToolBench::Compose()
{
  CTiledImage* layer = m_host.ActiveLayer();
  CTiledImage* single = SingleShownLayer();
  const RECT vis = VisibleRect();
  const int w = vis.right - vis.left, h = vis.bottom - vis.top;
  // One layer shown: its own depth and palette; several: true colour.
  const int bits = single ? single->m_nBits : 24;
  if (single)
    layer = single;
  CDisplayBuffer d(w, h, bits);
  d.m_rcVisible = vis;
  // Without a layer the buffer is returned blank.
  if (!layer)
    return d;
  if (bits != 24)
    std::memcpy(d.Palette(), layer->m_pPalette, 256 * sizeof(RGBQUAD));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
    {
      POINT pixel;
      if (!m_host.ClientToImage(POINT{vis.left + x, vis.top + y}, &pixel))
        continue;
      // Row h - 1 - y, because the buffer is stored from the bottom up.
      BYTE* p = d.Px(x, h - 1 - y);
      DWORD value = 0;
      layer->GetPixelRaw(&value, pixel.x, pixel.y);
      if (bits == 1)
        d.Row(h - 1 - y)[x / 8] |= static_cast<BYTE>((value & 1) << (7 - x % 8));
      else if (bits == 8)
        *p = static_cast<BYTE>(value);
      else if (layer->m_nBits == 24)
        layer->GetRow(pixel.x, pixel.y, 1, p, 0); // the layer's bytes as the view copies them
      else
      {
        // Layers with a palette are turned into colours here; the masks keep the index within 2 or
        // 256 entries.
        const RGBQUAD& q = layer->m_pPalette[layer->m_nBits == 1 ? (value & 1) : (value & 0xFF)];
        d.Set(x, h - 1 - y, q.rgbBlue, q.rgbGreen, q.rgbRed);
      }
    }
  return d;
}

// Lets the tool draw its preview over the composed picture. It gets the visible rectangle in
// client points, so it can find which layer pixel each buffer pixel shows.
CDisplayBuffer CToolBench::RenderPreview()
{
  CDisplayBuffer d = Compose();
  const RECT& vis = d.m_rcVisible;
  if (CPaintTool* t = g_paintContext.m_pTool)
    t->RenderPreview(m_host.View(), SingleShownLayer(), d.Info(), d.Bits(), vis.left, vis.top, vis.right, vis.bottom);
  return d;
}

void CToolBench::Play(const SCRIPTEVENT& e)
{
  // The count before the event is compared with the one after it, so several invalidations in one
  // event lead to a single repaint, and one made during the repaint doesn't start another.
  const std::size_t invalidated = m_host.m_invalidated.size();
  PlayEvent(e);
  // The view repaints what was invalidated once the event is handled: the
  // screen shows the layers again and the tool draws its feedback anew.
  if (m_host.m_invalidated.size() != invalidated)
    Repaint();
}

void CToolBench::PlayEvent(const SCRIPTEVENT& e)
{
  CToolHost& host = m_host;
  // The modifier keys are set anew from each event, so a Shift pressed through KeyDown() lasts no
  // longer than the next event unless that event's modifiers hold it too.
  host.m_keysDown[kVkShift] = (e.mods & HARNESS_MK_SHIFT) != 0;
  host.m_keysDown[kVkControl] = (e.mods & HARNESS_MK_CONTROL) != 0;
  host.m_keysDown[kVkMenu] = (e.mods & HARNESS_MK_ALT) != 0;
  const UINT mods = e.mods & (HARNESS_MK_SHIFT | HARNESS_MK_CONTROL | HARNESS_MK_ALT);
  // Looked up before each hook and not kept, because a hook may end the tool or put another in its
  // place.
  auto tool = [] { return g_paintContext.m_pTool; };
  auto buttons = [&] {
    return (m_bLeftHeld ? HARNESS_MK_LBUTTON : 0u) | (m_bRightHeld ? HARNESS_MK_RBUTTON : 0u) |
           (m_bMiddleHeld ? HARNESS_MK_MBUTTON : 0u);
  };
  // Before every mouse hook the tool hears the tablet's report for the
  // event, or none.
  auto tablet = [&](CPaintTool* t) {
    // A negative pressure means that no tablet takes part; the tool's old pressure value then
    // stays but is marked as not given.
    t->m_bTabletData = e.pressure >= 0 ? TRUE : FALSE;
    if (e.pressure >= 0)
      t->m_nTabletPressure = e.pressure;
    return t;
  };
  // The pointer always arrives before it presses: a move to a new place
  // first, then the cursor query, as the view asks after every move.
  auto arrive = [&](int x, int y, bool always = false) {
    // Pressing where the pointer already is brings no extra move, while a Move event asks for one
    // even on the same spot.
    if (!always && host.m_ptCursor.x == x && host.m_ptCursor.y == y)
      return;
    host.m_ptCursor = {x, y};
    if (CPaintTool* t = tool())
      tablet(t)->OnMouseMove(buttons() | mods, x, y);
    if (CPaintTool* t = tool())
      t->OnSetCursor(nullptr, 1, 0x200);
  };
  using Hook = void (CPaintTool::*)(UINT, int, int);
  // A button message: the pointer arrives, the held buttons change, the hook runs.
  auto button = [&](Hook hook, bool* held, bool down, UINT extra = 0) {
    arrive(e.x, e.y);
    // The button state changes before the flags are built, so a press carries its own button's bit
    // and a release doesn't: releasing left while right is held sends the right bit alone.
    if (held)
      *held = down;
    if (CPaintTool* t = tool())
      (tablet(t)->*hook)(buttons() | extra | mods, e.x, e.y);
  };
  COstrelView* view = host.View();
  switch (e.kind)
  {
  case SCRIPTEVENT::Move: arrive(e.x, e.y, true); break;
  case SCRIPTEVENT::LDown: button(&CPaintTool::OnLButtonDown, &m_bLeftHeld, true); break;
  case SCRIPTEVENT::LUp: button(&CPaintTool::OnLButtonUp, &m_bLeftHeld, false); break;
  // A double click leaves the held state alone and adds its button's bit for this one message.
  case SCRIPTEVENT::LDblClk: button(&CPaintTool::OnLButtonDblClk, nullptr, false, HARNESS_MK_LBUTTON); break;
  case SCRIPTEVENT::RDown: button(&CPaintTool::OnRButtonDown, &m_bRightHeld, true); break;
  case SCRIPTEVENT::RUp: button(&CPaintTool::OnRButtonUp, &m_bRightHeld, false); break;
  case SCRIPTEVENT::RDblClk: button(&CPaintTool::OnRButtonDblClk, nullptr, false, HARNESS_MK_RBUTTON); break;
  case SCRIPTEVENT::MDown: button(&CPaintTool::OnMButtonDown, &m_bMiddleHeld, true); break;
  case SCRIPTEVENT::MUp: button(&CPaintTool::OnMButtonUp, &m_bMiddleHeld, false); break;
  case SCRIPTEVENT::MDblClk: button(&CPaintTool::OnLButtonDblClk, nullptr, false, HARNESS_MK_MBUTTON); break;
  case SCRIPTEVENT::KeyDown:
    // Set before the hook, so a tool that calls GetKeyState() for the same key from within it sees
    // the key down; the release below clears it first likewise.
    host.m_keysDown[static_cast<int>(e.key)] = true;
    if (CPaintTool* t = tool())
      t->OnKeyDown(e.key, e.repeat, e.flags);
    break;
  case SCRIPTEVENT::KeyUp:
    host.m_keysDown[static_cast<int>(e.key)] = false;
    if (CPaintTool* t = tool())
      t->OnKeyUp(e.key, 1, e.flags);
    break;
  case SCRIPTEVENT::SysKeyDown:
    host.m_keysDown[static_cast<int>(e.key)] = true;
    if (CPaintTool* t = tool())
      t->OnSysKeyDown(e.key, e.repeat, e.flags);
    break;
  case SCRIPTEVENT::SysKeyUp:
    host.m_keysDown[static_cast<int>(e.key)] = false;
    if (CPaintTool* t = tool())
      t->OnSysKeyUp(e.key, 1, e.flags);
    break;
  case SCRIPTEVENT::Timer:
    if (CPaintTool* t = tool())
      t->OnTimer(e.key);
    break;
  case SCRIPTEVENT::KillFocus:
    if (CPaintTool* t = tool())
    {
      t->m_pCursorView = view;
      t->OnKillFocus(nullptr);
    }
    break;
  case SCRIPTEVENT::Leave:
    if (CPaintTool* t = tool())
      t->OnCursorLeftView(view);
    break;
  case SCRIPTEVENT::Activate:
  {
    const int index = static_cast<int>(e.key);
    // The host switches first, so what the tool asks during the hook is answered for the new view.
    host.SetActiveView(index);
    if (CPaintTool* t = tool())
    {
      // The hook runs just for a view other than the tool's own, and m_pView still names the
      // former one until it returns.
      if (t->m_pView != host.View())
        t->OnViewActivated(host.View());
      t->m_pView = host.View();
    }
    break;
  }
  case SCRIPTEVENT::Destroy:
  {
    // The view is still alive for the host's queries while OnViewDestroyed() runs; clearing the
    // window flag afterwards makes StateOf() give null for it.
    COstrelView* gone = host.ViewAt(static_cast<int>(e.key));
    if (CPaintTool* t = tool())
      t->OnViewDestroyed(gone);
    host.ViewState(static_cast<int>(e.key)).window = false;
    break;
  }
  case SCRIPTEVENT::Scroll:
  {
    // The tool forgets its feedback before the content moves; the view
    // then paints the moved picture.
    if (CPaintTool* t = tool())
      t->OnViewDraw(2, view, nullptr);
    HARNESSVIEW& v = host.ViewState(host.ActiveViewIndex());
    // The event's x and y are distances to scroll by, not positions.
    v.hpos += e.x;
    v.vpos += e.y;
    host.InvalidateView(view, nullptr, FALSE);
    break;
  }
  }
}

// --- Fixtures ------------------------------------------------------------------------

std::unique_ptr<CTiledImage> MakeFixture(int bits, int width, int height, int repeatType)
{
  // Fills the image from its coordinates alone, so the same size and depth give the same pixels in
  // each test, and a shifted or mirrored result is likely to show.
  auto image = std::make_unique<CTiledImage>();
  image->Create(width, height, static_cast<WORD>(bits), bits == 1 ? 0 : (bits == 8 ? 0xFF : 0xFFFFFF));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
    {
      // Examples: at 8 bits pixel (2, 1) is 14 + 13 + 1 = 28; at 24 bits pixel (1, 1) has the
      // bytes 9, 11 and 10 and is 0x0A0B09.
      DWORD value;
      if (bits == 1)
        value = ((x + y) % 2) ^ ((x * y) % 3 == 0 ? 1 : 0);
      else if (bits == 8)
        value = static_cast<DWORD>((x * 7 + y * 13 + 1) & 0xFF);
      else
        value = static_cast<DWORD>(((x * 9) & 0xFF) | (((y * 11) & 0xFF) << 8) | ((((x + y) * 5) & 0xFF) << 16));
      image->SetPixelRaw(value, x, y);
    }
  if (repeatType)
  {
    image->m_bRepeat = TRUE;
    image->m_nRepeatType = repeatType;
  }
  return image;
}

// '#' becomes 0, selected, and any other character 255. The first row sets the width, so the other
// rows must be at least as long.
std::unique_ptr<CTiledImage> MakeMask(const std::vector<std::string>& rows)
{
  auto mask = std::make_unique<CTiledImage>();
  const int h = static_cast<int>(rows.size());
  const int w = rows.empty() ? 0 : static_cast<int>(rows[0].size());
  mask->Create(w, h, 8, 0xFF);
  std::vector<BYTE> row(static_cast<std::size_t>(w));
  for (int y = 0; y < h; ++y)
  {
    for (int x = 0; x < w; ++x)
      row[x] = rows[y][x] == '#' ? 0 : 255;
    mask->WriteRow(row.data(), y);
  }
  return mask;
}

std::unique_ptr<CTiledImage> MakeTextLayer(WORD bits, const std::vector<std::string>& rows,
                                           const std::vector<DWORD>& colours)
{
  auto image = std::make_unique<CTiledImage>();
  const int width = rows.empty() ? 0 : static_cast<int>(rows[0].size());
  image->Create(width, static_cast<int>(rows.size()), bits, 0xFFFFFF);
  for (int y = 0; y < static_cast<int>(rows.size()); ++y)
    for (int x = 0; x < width; ++x)
    {
      // The digit is the pixel value itself, or at 24 bits the index into colours: '2' gives 2 or
      // colours[2]. A digit without a colour throws through at().
      const int v = rows[y][x] - '0';
      image->SetPixelRaw(bits == 24 ? colours.at(v) : static_cast<DWORD>(v), x, y);
    }
  // Clears the flag after the filling, so that finding it set later points to the code under test.
  image->m_bModified = FALSE;
  return image;
}

std::vector<std::string> LayerRows(CTiledImage& image)
{
  std::vector<std::string> out;
  for (int y = 0; y < image.m_nHeight; ++y)
  {
    std::string row;
    for (int x = 0; x < image.m_nWidth; ++x)
    {
      DWORD v = 0;
      image.GetPixelRaw(&v, x, y);
      // The counterpart of MakeTextLayer() for palette layers: 0 to 9 give their digit and 255
      // gives a dot. Other values give other characters, 10 for instance a colon.
      row += static_cast<char>(v == 255 ? '.' : '0' + static_cast<int>(v));
    }
    out.push_back(row);
  }
  return out;
}

// The pixels as one block without row padding, so two images of equal size and depth can be
// compared byte by byte; row y starts at y * width * bpp.
std::vector<BYTE> ImageBytes(CTiledImage& image)
{
  const int bpp = image.GetBytesPerPixel();
  std::vector<BYTE> out(static_cast<std::size_t>(image.m_nWidth) * image.m_nHeight * bpp);
  for (int y = 0; y < image.m_nHeight; ++y)
    image.ReadRow(out.data() + static_cast<std::size_t>(y) * image.m_nWidth * bpp, y);
  return out;
}

std::vector<std::string> MaskRows(const std::vector<BYTE>& bytes, int width, int height)
{
  std::vector<std::string> rows;
  for (int y = 0; y < height; ++y)
  {
    std::string row;
    for (int x = 0; x < width; ++x)
    {
      const BYTE b = bytes[static_cast<std::size_t>(y) * width + x];
      // A value between the two is shown as '?', so a mask that is neither fully on nor off can't
      // pass for a plain one.
      row += b == 0 ? '#' : (b == 255 ? '.' : '?');
    }
    rows.push_back(row);
  }
  return rows;
}

std::vector<std::string> MaskRows(CTiledImage& mask)
{
  return MaskRows(ImageBytes(mask), mask.m_nWidth, mask.m_nHeight);
}

// --- CUndoCheck --------------------------------------------------------------------------

CUndoCheck::CUndoCheck(CTiledImage& image) : m_image(image), m_before(ImageBytes(image)), m_state(StateOf(image)) {}

// Copies what a step can alter besides the pixels. Values are copied and not referenced, because
// the image goes on changing while the check lives.
CUndoCheck::STATE CUndoCheck::StateOf(CTiledImage& image)
{
  STATE s;
  s.width = image.m_nWidth;
  s.height = image.m_nHeight;
  s.bits = image.m_nBits;
  // An image without a palette leaves the copy empty, so gaining or losing one counts as a palette
  // difference.
  if (image.m_pPalette)
  {
    const auto* p = reinterpret_cast<const BYTE*>(image.m_pPalette);
    s.palette.assign(p, p + 256 * sizeof(RGBQUAD));
  }
  auto add = [&](const void* data, std::size_t size) {
    const auto* p = static_cast<const BYTE*>(data);
    s.separation.insert(s.separation.end(), p, p + size);
  };
  add(&image.m_crColor, sizeof image.m_crColor);
  add(&image.m_nSepType, sizeof image.m_nSepType);
  add(&image.m_nSepColors, sizeof image.m_nSepColors);
  add(image.m_aSepRange, sizeof image.m_aSepRange);
  return s;
}

// Puts a known step into the undo history, so that a test can tell whether a later undo takes back
// the tool's step or this one. The layer must be the active image.
void PaintStepBefore(CTiledImage& layer, bool palette)
{
  CUndoManager& undo = AppState().m_undo;
  undo.BeginStep(FALSE);
  ASSERT_EQ(g_paintContext.GetActiveImage(nullptr), &layer);
  // The painted area starts at (1, 1) and is cut to the layer's size, so small test layers work
  // too.
  const int right = std::min(layer.m_nWidth, 9), bottom = std::min(layer.m_nHeight, 5);
  // The old pixels are saved before the fill, and the palette before its entry changes; saving
  // afterwards would keep the new state.
  ASSERT_EQ(undo.SaveRectLTRB(1, 1, right, bottom), 0);
  g_paintContext.FillRect(&layer, layer.m_nBits == 24 ? 0x2040F0 : 3, 1, 1, right, bottom);
  if (palette && layer.m_pPalette && layer.m_nBits == 8)
  {
    ASSERT_EQ(undo.SavePalette(), 0);
    layer.m_pPalette[3] = RGBQUAD{9, 200, 40, 0};
  }
  undo.EndStep();
}

// Undoes one step and names what it altered, for example "pixels, palette"; an empty text means
// that the undo changed nothing the check looks at.
std::string WhatUndoChanges(CTiledImage& layer)
{
  const CUndoCheck check(layer);
  AppState().m_undo.Undo();
  return check.Difference();
}

std::string CUndoCheck::Difference() const
{
  const STATE now = StateOf(m_image);
  std::string out;
  auto note = [&](bool differs, const char* what) {
    if (differs)
      out += out.empty() ? what : std::string(", ") + what;
  };
  note(now.width != m_state.width || now.height != m_state.height || now.bits != m_state.bits, "size");
  // Compared just when size and depth agree, since a changed size alters the bytes anyway and is
  // reported once, as "size".
  note(out.empty() && ImageBytes(m_image) != m_before, "pixels");
  note(now.palette != m_state.palette, "palette");
  note(now.separation != m_state.separation, "separation");
  return out;
}
