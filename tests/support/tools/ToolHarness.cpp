#include "tests/support/tools/ToolHarness.h"

#include "imaging/TileMemory.h"
#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <tuple>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

constexpr UINT kVkShift = 16, kVkControl = 17, kVkMenu = 18;

// Division rounding toward minus infinity, as the view maps reduced zooms.
int FloorDiv(int a, int b)
{
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Layer pixels across a client span at an enlarging zoom.
int Span(int zoom, int client)
{
  return (zoom + client - 1) / zoom;
}

} // namespace

// --- CANVASOP, CToolCanvas ----------------------------------------------------------

bool CANVASOP::operator<(const CANVASOP& o) const
{
  return std::tie(kind, rop, colour, box.left, box.top, box.right, box.bottom, from.x, from.y, to.x, to.y) <
         std::tie(o.kind, o.rop, o.colour, o.box.left, o.box.top, o.box.right, o.box.bottom, o.from.x, o.from.y,
                  o.to.x, o.to.y);
}

std::string CANVASOP::Text() const
{
  char text[160];
  if (kind == Line)
    std::snprintf(text, sizeof text, "line (%ld,%ld)-(%ld,%ld) rop %d colour %06lx", static_cast<long>(box.left),
                  static_cast<long>(box.top), static_cast<long>(box.right), static_cast<long>(box.bottom), rop,
                  static_cast<unsigned long>(colour));
  else
    std::snprintf(text, sizeof text, "arc (%ld,%ld,%ld,%ld) from (%ld,%ld) to (%ld,%ld) rop %d colour %06lx",
                  static_cast<long>(box.left), static_cast<long>(box.top), static_cast<long>(box.right),
                  static_cast<long>(box.bottom), static_cast<long>(from.x), static_cast<long>(from.y),
                  static_cast<long>(to.x), static_cast<long>(to.y), rop, static_cast<unsigned long>(colour));
  return text;
}

std::vector<CANVASOP> CToolCanvas::ShowsNow() const
{
  // XOR and NOT undo themselves when drawn again; other raster operations
  // leave their mark for good.
  std::map<CANVASOP, int> count;
  std::vector<CANVASOP> shown;
  for (const CANVASOP& op : m_log)
  {
    if (op.rop == HARNESS_R2_XORPEN || op.rop == HARNESS_R2_NOT)
      ++count[op];
    else
      shown.push_back(op);
  }
  std::vector<CANVASOP> odd;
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

std::string CToolCanvas::Dump() const
{
  std::string text;
  for (const CANVASOP& op : ShowsNow())
    text += op.Text() + "\n";
  return text;
}

// --- CToolHost ----------------------------------------------------------------------

CToolHost::CToolHost() = default;
CToolHost::~CToolHost() = default;

void CToolHost::SetLayers(std::vector<CTiledImage*> layers)
{
  m_layers = std::move(layers);
  m_nActive = m_layers.empty() ? -1 : 0;
  m_visible.assign(m_layers.size(), true);
}

CTiledImage* CToolHost::ActiveLayer() const
{
  return m_nActive >= 0 && m_nActive < static_cast<int>(m_layers.size()) ? m_layers[m_nActive] : nullptr;
}

void CToolHost::SetView(int zoom, int hpos, int vpos, int cx, int cy)
{
  m_nZoom = zoom;
  m_nHpos = hpos;
  m_nVpos = vpos;
  m_nClientWidth = cx;
  m_nClientHeight = cy;
}

int CToolHost::ClientToImage(POINT client, POINT* image) const
{
  const int z = m_nZoom;
  if (z >= 2)
  {
    image->x = m_nHpos + client.x / z - Span(z, m_nClientWidth) / 2;
    image->y = m_nVpos + client.y / z - Span(z, m_nClientHeight) / 2;
  }
  else if (z < 0)
  {
    const int n = -z;
    image->x = n * (client.x - m_nClientWidth / 2) + n * (m_nHpos / n);
    image->y = n * (client.y - m_nClientHeight / 2) + n * (m_nVpos / n);
  }
  else
  {
    image->x = m_nHpos + client.x - m_nClientWidth / 2;
    image->y = m_nVpos + client.y - m_nClientHeight / 2;
  }
  const CTiledImage* layer = ActiveLayer();
  return layer && image->x >= 0 && image->y >= 0 && image->x < layer->m_nWidth && image->y < layer->m_nHeight ? 1
                                                                                                               : 0;
}

POINT CToolHost::ImageToClient(POINT image) const
{
  const int z = m_nZoom;
  if (z >= 2)
    return {(image.x + Span(z, m_nClientWidth) / 2 - m_nHpos) * z,
            (image.y + Span(z, m_nClientHeight) / 2 - m_nVpos) * z};
  if (z < 0)
  {
    const int n = -z;
    return {FloorDiv(image.x - n * (m_nHpos / n) + n * (m_nClientWidth / 2), n),
            FloorDiv(image.y - n * (m_nVpos / n) + n * (m_nClientHeight / 2), n)};
  }
  return {image.x - m_nHpos + m_nClientWidth / 2, image.y - m_nVpos + m_nClientHeight / 2};
}

POINT CToolHost::ClientOf(int x, int y) const
{
  POINT p = ImageToClient({x, y});
  if (m_nZoom >= 2)
  {
    p.x += m_nZoom / 2;
    p.y += m_nZoom / 2;
  }
  return p;
}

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

const SELECTIONSTATE* CToolHost::GetActiveSelection()
{
  return m_bHasDoc ? &m_selection : nullptr;
}

int CToolHost::GetLayerCount(COstrelDoc* doc)
{
  return doc == Doc() ? static_cast<int>(m_layers.size()) : 0;
}

CTiledImage* CToolHost::GetLayer(COstrelDoc* doc, int index)
{
  return doc == Doc() && index >= 0 && index < static_cast<int>(m_layers.size()) ? m_layers[index] : nullptr;
}

int CToolHost::SetActiveLayer(COstrelDoc* doc, int index, BOOL)
{
  const int previous = m_nActive;
  if (doc == Doc() && index >= 0 && index < static_cast<int>(m_layers.size()))
    m_nActive = index;
  return previous;
}

BOOL CToolHost::IsLayerVisible(COstrelView* view, int index)
{
  return view == View() && index >= 0 && index < static_cast<int>(m_visible.size()) && m_visible[index];
}

BOOL CToolHost::CheckActiveLayerVisible(COstrelView* view)
{
  ++m_nVisibilityChecks;
  if (IsLayerVisible(view, m_nActive))
    return TRUE;
  RecordBox(HARNESS_IDS_INVISIBLE_LAYER);
  return FALSE;
}

void CToolHost::DoWaitCursor(int code)
{
  m_nWaitCursor += code > 0 ? 1 : code < 0 ? -1 : 0;
  if (code)
    m_calls.push_back(code > 0 ? "WaitCursor on" : "WaitCursor off");
}

void CToolHost::SetLayerVisible(int index, bool visible)
{
  if (index >= 0 && index < static_cast<int>(m_visible.size()))
    m_visible[index] = visible;
}

int CToolHost::ViewClientToImage(COstrelView*, CTiledImage*, const POINT* client, POINT* out)
{
  return ClientToImage(*client, out);
}

void CToolHost::ViewClientToTile(COstrelView*, CTiledImage*, const POINT* client, POINT* out)
{
  ClientToImage(*client, out);
}

int CToolHost::ViewImageToClient(COstrelView* view, CTiledImage*, const POINT* in, POINT* client)
{
  if (view != View() || !ActiveLayer())
    return -1;
  *client = ImageToClient(*in);
  return client->x >= 0 && client->y >= 0 && client->x < m_nClientWidth && client->y < m_nClientHeight ? 1 : 0;
}

BOOL CToolHost::GetViewClientRect(COstrelView* view, RECT* rect)
{
  if (view != View())
    return FALSE;
  *rect = {0, 0, m_nClientWidth, m_nClientHeight};
  return TRUE;
}

BOOL CToolHost::SetViewWaitCursorFlag(COstrelView*, BOOL value)
{
  const BOOL old = m_bWaitCursorOnDraw;
  m_bWaitCursorOnDraw = value;
  return old;
}

void CToolHost::InvalidateView(COstrelView*, const RECT* rect, BOOL erase)
{
  m_invalidated.push_back(rect ? *rect : RECT{0, 0, 0, 0});
  m_calls.push_back(erase ? "InvalidateView erase" : "InvalidateView");
}

CDC* CToolHost::GetViewDC(COstrelView* view, int rop, COLORREF colour)
{
  if (view != View() || !m_bHasView)
    return nullptr;
  ++m_nOpenDCs;
  m_nRop = rop;
  m_crPen = colour;
  return Dc();
}

void CToolHost::ReleaseViewDC(COstrelView*, CDC* dc)
{
  if (dc == Dc())
    --m_nOpenDCs;
}

BOOL CToolHost::GetDCClientRect(CDC* dc, RECT* rect)
{
  if (dc != Dc())
    return FALSE;
  *rect = {0, 0, m_nClientWidth, m_nClientHeight};
  return TRUE;
}

void CToolHost::DrawDCLine(CDC* dc, int x1, int y1, int x2, int y2)
{
  if (dc != Dc())
    return;
  CANVASOP op;
  op.kind = CANVASOP::Line;
  op.rop = m_nRop;
  op.colour = m_crPen;
  op.box = {x1, y1, x2, y2};
  m_canvas.Record(op);
}

void CToolHost::DrawDCArc(CDC* dc, int l, int t, int r, int b, int x1, int y1, int x2, int y2)
{
  if (dc != Dc())
    return;
  CANVASOP op;
  op.kind = CANVASOP::Arc;
  op.rop = m_nRop;
  op.colour = m_crPen;
  op.box = {l, t, r, b};
  op.from = {x1, y1};
  op.to = {x2, y2};
  m_canvas.Record(op);
}

short CToolHost::GetKeyState(int key)
{
  auto it = m_keysDown.find(key);
  return it != m_keysDown.end() && it->second ? static_cast<short>(0x8000) : 0;
}

UINT CToolHost::TrackPopupMenu(int menuId, POINT screen)
{
  m_popups.emplace_back(menuId, screen);
  if (m_popupAnswers.empty())
    return 0;
  const UINT answer = m_popupAnswers.front();
  m_popupAnswers.pop_front();
  return answer;
}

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
    if (mask != m_mask.get())
      delete mask;
    return;
  }
  if (mask != m_mask.get())
    m_mask.reset(mask);
  m_selection.m_pSelectionMask = m_mask.get();
  m_selection.m_rcSelection = {x, y, x + mask->m_nWidth, y + mask->m_nHeight};
  // As the document's trace: a mask without a selected pixel is dropped.
  std::vector<BYTE> row(static_cast<std::size_t>(mask->m_nWidth));
  for (int r = 0; r < mask->m_nHeight; ++r)
  {
    mask->ReadRow(row.data(), r);
    if (std::find(row.begin(), row.end(), 0) != row.end())
      return;
  }
  ClearSelection();
}

void CToolHost::SetSelectionRect(COstrelDoc* doc, const RECT& rect)
{
  if (doc == Doc() && m_mask)
    m_selection.m_rcSelection = rect;
}

void CToolHost::EnablePenBarControls(BOOL width, BOOL opacity)
{
  m_calls.push_back(std::string("EnablePenBarControls ") + (width ? "1" : "0") + (opacity ? "1" : "0"));
}

void CToolHost::RecordBox(int id)
{
  m_messages.push_back(id);
  m_messageTexts.push_back(LoadString(id == -1                         ? IDS_OUT_OF_MEMORY
                                      : id == HARNESS_FILE_ERROR_BOX ? IDS_FILE_ERROR
                                                                     : id));
  EXPECT_FALSE(m_messageTexts.back().empty()) << "the box of string " << id << " would be empty";
}

int CToolHost::AskYesNoCancel(int id)
{
  RecordBox(id);
  if (m_answers.empty())
    return IDYES;
  const int answer = m_answers.front();
  m_answers.pop_front();
  return answer;
}

int CToolHost::CountOf(const std::string& call) const
{
  return static_cast<int>(std::count(m_calls.begin(), m_calls.end(), call));
}

// --- Script -------------------------------------------------------------------------

Script& Script::Add(SCRIPTEVENT::Kind kind, int x, int y)
{
  SCRIPTEVENT e;
  e.kind = kind;
  e.x = x;
  e.y = y;
  e.mods = m_mods;
  m_events.push_back(e);
  return *this;
}

Script& Script::KeyDown(UINT vk)
{
  SCRIPTEVENT e;
  e.kind = SCRIPTEVENT::KeyDown;
  e.key = vk;
  e.mods = m_mods;
  m_events.push_back(e);
  return *this;
}

Script& Script::KeyUp(UINT vk)
{
  SCRIPTEVENT e;
  e.kind = SCRIPTEVENT::KeyUp;
  e.key = vk;
  e.mods = m_mods;
  m_events.push_back(e);
  return *this;
}

Script& Script::Key(UINT vk)
{
  return KeyDown(vk).KeyUp(vk);
}

Script& Script::Drag(POINT from, POINT to, int steps)
{
  Down(from.x, from.y);
  for (int i = 1; i <= steps; ++i)
    Move(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps);
  return Up(to.x, to.y);
}

// --- CProgressSpy, CToolBench ----------------------------------------------------------

int CProgressSpy::Step(CTimedProgressCtrl*)
{
  ++m_nSteps;
  return m_nEscAt > 0 && m_nSteps >= m_nEscAt ? VK_ESCAPE : 0;
}

CToolBench::CToolBench()
{
  SetAppState(&m_app);
  m_app.m_pPaintHost = &m_host;
  m_app.m_pSelectionSource = &m_host;
  g_paintContext.Reset();
  m_pOldProgress = SetProgressBackend(&m_progress);
  std::string templ = (std::filesystem::temp_directory_path() / "orvo-tool-XXXXXX").string();
  if (const char* made = ::mkdtemp(templ.data()))
    m_folder = made;
  // Tile memory starts fresh with plenty of room and a swap file of the
  // test's own.
  g_tileMemory.Init(std::int64_t(8) << 30, 25, m_folder);
  m_oldProfile = GetProfilePath();
  m_profile = m_folder + "/orvo.ini";
  m_winIni = m_folder + "/WIN.INI";
  SetProfilePath(m_profile);
}

CToolBench::~CToolBench()
{
  g_paintContext.DeleteCurrentTool();
  g_paintContext.Reset();
  SetProgressBackend(m_pOldProgress);
  SetProfilePath(m_oldProfile);
  SetAppState(nullptr);
  std::error_code ec;
  if (!m_folder.empty())
    std::filesystem::remove_all(m_folder, ec);
}

void CToolBench::Play(const Script& script)
{
  for (const SCRIPTEVENT& e : script.m_events)
    Play(e);
}

void CToolBench::Repaint()
{
  ++m_nRepaints;
  m_host.Canvas().Clear();
  if (CPaintTool* t = g_paintContext.m_pTool)
    t->OnViewDraw(0, m_host.View(), m_host.Dc());
  if (CPaintTool* t = g_paintContext.m_pTool)
    t->OnViewDraw(1, m_host.View(), m_host.Dc());
}

void CToolBench::Play(const SCRIPTEVENT& e)
{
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
  host.m_keysDown[kVkShift] = (e.mods & HARNESS_MK_SHIFT) != 0;
  host.m_keysDown[kVkControl] = (e.mods & HARNESS_MK_CONTROL) != 0;
  host.m_keysDown[kVkMenu] = (e.mods & HARNESS_MK_ALT) != 0;
  const UINT mods = e.mods & (HARNESS_MK_SHIFT | HARNESS_MK_CONTROL | HARNESS_MK_ALT);
  bool& leftHeld = m_bLeftHeld;
  bool& rightHeld = m_bRightHeld;
  auto tool = [] { return g_paintContext.m_pTool; };
  auto buttons = [&] { return (leftHeld ? HARNESS_MK_LBUTTON : 0u) | (rightHeld ? HARNESS_MK_RBUTTON : 0u); };
  // The pointer always arrives before it presses: a move to a new place
  // first, then the cursor query, as the view asks after every move.
  auto arrive = [&](int x, int y, bool always = false) {
    if (!always && host.m_ptCursor.x == x && host.m_ptCursor.y == y)
      return;
    host.m_ptCursor = {x, y};
    if (CPaintTool* t = tool())
      t->OnMouseMove(buttons() | mods, x, y);
    if (CPaintTool* t = tool())
      t->OnSetCursor(nullptr, 1, 0x200);
  };
  switch (e.kind)
  {
  case SCRIPTEVENT::Move:
    arrive(e.x, e.y, true);
    break;
  case SCRIPTEVENT::LDown:
    arrive(e.x, e.y);
    leftHeld = true;
    if (CPaintTool* t = tool())
      t->OnLButtonDown(buttons() | mods, e.x, e.y);
    break;
  case SCRIPTEVENT::LUp:
    arrive(e.x, e.y);
    leftHeld = false;
    if (CPaintTool* t = tool())
      t->OnLButtonUp(buttons() | mods, e.x, e.y);
    break;
  case SCRIPTEVENT::LDblClk:
    arrive(e.x, e.y);
    if (CPaintTool* t = tool())
      t->OnLButtonDblClk(HARNESS_MK_LBUTTON | mods, e.x, e.y);
    break;
  case SCRIPTEVENT::RDown:
    arrive(e.x, e.y);
    rightHeld = true;
    if (CPaintTool* t = tool())
      t->OnRButtonDown(buttons() | mods, e.x, e.y);
    break;
  case SCRIPTEVENT::RUp:
    arrive(e.x, e.y);
    rightHeld = false;
    if (CPaintTool* t = tool())
      t->OnRButtonUp(buttons() | mods, e.x, e.y);
    break;
  case SCRIPTEVENT::KeyDown:
    host.m_keysDown[static_cast<int>(e.key)] = true;
    if (CPaintTool* t = tool())
      t->OnKeyDown(e.key, 1, 0);
    break;
  case SCRIPTEVENT::KeyUp:
    host.m_keysDown[static_cast<int>(e.key)] = false;
    if (CPaintTool* t = tool())
      t->OnKeyUp(e.key, 1, 0);
    break;
  }
}

// --- Fixtures ------------------------------------------------------------------------

std::unique_ptr<CTiledImage> MakeFixture(int bits, int width, int height, int repeatType)
{
  auto image = std::make_unique<CTiledImage>();
  image->Create(width, height, static_cast<WORD>(bits), bits == 1 ? 0 : (bits == 8 ? 0xFF : 0xFFFFFF));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
    {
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
