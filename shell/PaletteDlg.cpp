/*
 * Runs the palette panel: it draws the colour cells, turns clicks into the application's
 * foreground and background colours, and opens the colour dialog for an entry. CPaletteState does
 * the geometry and the colour bookkeeping on the application state, while CPaletteDlg paints,
 * takes input and tells the swatch, the current tool and a popup dialog about a pick. A palette
 * size of 0 is the sign, used throughout, that the default table is shown instead of a layer's
 * palette. A paint refreshes the grid origin that later hit tests use, and records which highlight
 * is on screen.
 */
#include "shell/PaletteDlg.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/PaintTool.h"
#include "imaging/TiledImage.h"
#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "platform/gui/ModalDialog.h"
#include "platform/gui/WinInput.h"
#include "design/OstrelView.h"
#include "shell/PaletteEntryDlg.h"
#include "shell/SmallDialogs.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

// Entries 0 to 122 of the swatch table as red, green, blue; 123 to 127 are
// black, 128 to 254 a grey ramp in steps of 2, 255 white.
constexpr BYTE kSwatchColors[123][3] = {
  {255, 0, 0}, {255, 255, 0}, {0, 255, 0}, {0, 255, 255}, {0, 0, 255}, {255, 0, 255}, {255, 255, 255}, {234, 234, 234},
  {223, 223, 223}, {212, 212, 212}, {201, 201, 201}, {191, 191, 191}, {179, 179, 179}, {168, 168, 168}, {156, 156, 156}, {145, 145, 145},
  {206, 0, 54}, {255, 239, 0}, {0, 152, 82}, {0, 174, 227}, {42, 19, 109}, {206, 0, 121}, {133, 133, 133}, {120, 120, 120},
  {108, 108, 108}, {96, 96, 96}, {82, 82, 82}, {68, 68, 68}, {54, 54, 54}, {39, 39, 39}, {22, 22, 22}, {0, 0, 0},
  {243, 169, 136}, {248, 190, 145}, {253, 211, 154}, {255, 243, 172}, {217, 229, 171}, {191, 218, 170}, {165, 208, 169}, {163, 211, 208},
  {158, 213, 243}, {159, 180, 217}, {159, 162, 202}, {158, 144, 188}, {179, 151, 191}, {200, 158, 193}, {240, 171, 196}, {242, 171, 168},
  {230, 121, 88}, {240, 159, 97}, {248, 191, 106}, {255, 239, 121}, {195, 218, 125}, {156, 202, 126}, {109, 186, 127}, {106, 189, 187},
  {95, 193, 236}, {108, 149, 200}, {111, 124, 179}, {112, 96, 157}, {146, 103, 160}, {177, 110, 162}, {229, 122, 166}, {230, 122, 131},
  {206, 0, 54}, {226, 115, 0}, {239, 167, 0}, {255, 239, 0}, {162, 202, 0}, {96, 179, 38}, {0, 152, 82}, {0, 159, 162},
  {0, 174, 227}, {0, 118, 178}, {0, 79, 149}, {42, 19, 109}, {102, 0, 112}, {141, 0, 115}, {206, 0, 121}, {206, 0, 95},
  {145, 0, 38}, {160, 81, 3}, {169, 119, 0}, {183, 171, 0}, {114, 142, 0}, {67, 126, 28}, {0, 107, 58}, {0, 112, 115},
  {0, 122, 160}, {0, 83, 125}, {0, 56, 105}, {30, 10, 77}, {72, 0, 79}, {100, 0, 81}, {146, 0, 85}, {146, 0, 67},
  {110, 0, 29}, {121, 62, 3}, {128, 90, 0}, {139, 130, 0}, {86, 108, 0}, {51, 96, 21}, {0, 81, 44}, {0, 85, 88},
  {0, 93, 121}, {0, 63, 96}, {0, 43, 80}, {22, 10, 58}, {55, 0, 59}, {76, 0, 62}, {111, 0, 65}, {111, 0, 50},
  {210, 192, 169}, {171, 152, 132}, {133, 116, 101}, {99, 83, 75}, {67, 57, 54}, {208, 173, 127}, {179, 143, 97}, {153, 117, 71},
  {128, 93, 47}, {105, 71, 22}, {255, 255, 255},
};

// The largest distance two colours can have: 3 x 255 x 255.
constexpr int kFarthest = 195075;

// Holds the one receiver that SetProtectColorReceiver replaces and OnLButtonDown calls. As a local
// static it is built on first use, so it may be installed from other static initialisers.
ProtectColorReceiver& ProtectReceiver()
{
  static ProtectColorReceiver receiver;
  return receiver;
}

std::string FormatId(int id, int value)
{
  char text[256];
  std::snprintf(text, sizeof text, LoadString(id).c_str(), value);
  return text;
}

QColor QColorOf(COLORREF c)
{
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

POINT PointOfEvent(const QMouseEvent* e)
{
  const QPoint p = e->position().toPoint();
  return POINT{p.x(), p.y()};
}

} // namespace

// Entries 123 to 127 keep the black they are created with.
std::vector<COLORREF> BuildDefaultPaletteColors()
{
  std::vector<COLORREF> colours(PALETTE_CELLS, RGB(0, 0, 0));
  for (int i = 0; i < 123; ++i)
    colours[i] = RGB(kSwatchColors[i][0], kSwatchColors[i][1], kSwatchColors[i][2]);
  // k = 126 fills entry 254 with 252, 252, 252, so the ramp stops short of white and entry 255 is
  // set on its own.
  for (int k = 0; k < 127; ++k)
    colours[128 + k] = RGB(2 * k, 2 * k, 2 * k);
  colours[255] = RGB(255, 255, 255);
  return colours;
}

// A null palette or a count of 0 gives index 0, not an error. For colour (10, 10, 10) and the
// palette black, white, black is 300 away and becomes the best; white at 180075 does not replace
// it.
int FindNearestPaletteEntry(const RGBQUAD* palette, int count, COLORREF colour)
{
  // Index 0 stands when every entry is as far as colours can be.
  int best = 0;
  int bestDistance = kFarthest;
  for (int i = 0; palette && i < count; ++i)
  {
    const int dr = palette[i].rgbRed - GetRValue(colour);
    const int dg = palette[i].rgbGreen - GetGValue(colour);
    const int db = palette[i].rgbBlue - GetBValue(colour);
    const int distance = dr * dr + dg * dg + db * db;
    // Strictly less, so the first of several equal entries wins.
    if (distance < bestDistance)
    {
      bestDistance = distance;
      best = i;
    }
  }
  return best;
}

// Returns the receiver that was installed before, so a caller can put it back later. An empty one
// uninstalls.
ProtectColorReceiver SetProtectColorReceiver(ProtectColorReceiver receiver)
{
  return std::exchange(ProtectReceiver(), std::move(receiver));
}

// --- CPaletteState ------------------------------------------------------------------------------

CPaletteState::CPaletteState(CAppState& app) : m_aDefaultColors(BuildDefaultPaletteColors()), m_app(app) {}

// With 64 columns, index 65 is column 1, row 1: its left and top lie 11 pixels from the grid
// origin, its exclusive right and bottom 23.
RECT CPaletteState::GetCellRect(int index) const
{
  const int left = m_ptGrid.x + PALETTE_CELL_PITCH * (index % m_nColumns);
  const int top = m_ptGrid.y + PALETTE_CELL_PITCH * (index / m_nColumns);
  return RECT{left, top, left + PALETTE_CELL_SIZE, top + PALETTE_CELL_SIZE};
}

// A shared border line counts for the right or lower cell: dx = 11 gives column 1, though cell 0
// covers that pixel too. The closing line of the last column, at dx = 704, is outside.
int CPaletteState::HitTest(POINT pt) const
{
  const int dx = pt.x - m_ptGrid.x, dy = pt.y - m_ptGrid.y;
  // Negative offsets must be refused before the division, which rounds towards zero: -5 / 11 would
  // give column 0.
  if (dx < 0 || dy < 0 || dx >= PALETTE_CELL_PITCH * m_nColumns || dy >= PALETTE_CELL_PITCH * m_nRows)
    return -1;
  return dx / PALETTE_CELL_PITCH + m_nColumns * (dy / PALETTE_CELL_PITCH);
}

int CPaletteState::PaletteSizeOf(const CTiledImage* image)
{
  if (!image || image->m_nBits == 24 || !image->m_pPalette)
    return 0;
  return image->GetPaletteSize();
}

// A 1-bit image has two cells here while HitTest still answers for the whole grid, so callers
// compare its index with the palette size or this count.
int CPaletteState::GetCellCount(const CTiledImage* image) const
{
  const int n = PaletteSizeOf(image);
  return n ? n : static_cast<int>(m_aDefaultColors.size());
}

// In the default table an index out of range gives 0, which is black.
COLORREF CPaletteState::GetCellColor(const CTiledImage* image, int index) const
{
  if (PaletteSizeOf(image))
    return GetPaletteEntry(image, index);
  return index >= 0 && index < static_cast<int>(m_aDefaultColors.size()) ? m_aDefaultColors[index] : 0;
}

void CPaletteState::PrepareIndicesForPaint(const CTiledImage* image)
{
  const int n = PaletteSizeOf(image);
  if (!n)
    return;
  // A negative index names no entry: reducing it would still leave it
  // outside the palette, so it keeps its colour until the next palette
  // change finds it the nearest entry.
  if (m_app.m_nForeIndex >= 0)
  {
    // An index left from a larger palette is wrapped: 5 in a two-entry palette becomes 1, and the
    // colour then follows that entry.
    m_app.m_nForeIndex %= n;
    m_app.m_crForeColor = GetPaletteEntry(image, m_app.m_nForeIndex);
  }
  if (m_app.m_nBackIndex >= 0)
  {
    m_app.m_nBackIndex %= n;
    m_app.m_crBackColor = GetPaletteEntry(image, m_app.m_nBackIndex);
  }
}

// A result of 0 means the colours were handled, also for an image without a palette;
// OnImageChanged repaints on that value.
int CPaletteState::OnActiveImageChanged(const CTiledImage* image)
{
  if (!image)
    return -1;
  const int n = PaletteSizeOf(image);
  if (!n)
  {
    // The colours stay as they are. With no index left, the next indexed image looks up the entry
    // nearest to them.
    m_app.m_nForeIndex = m_app.m_nBackIndex = -1;
    return 0;
  }
  // An index beyond the new palette is left alone here with its colour: 200 with two entries stays
  // 200 until PrepareIndicesForPaint reduces it to 0.
  auto follow = [&](int& index, COLORREF& colour) {
    if (index < 0)
      index = FindNearestPaletteEntry(image->m_pPalette, n, colour);
    if (index < n)
      colour = GetPaletteEntry(image, index);
  };
  follow(m_app.m_nForeIndex, m_app.m_crForeColor);
  follow(m_app.m_nBackIndex, m_app.m_crBackColor);
  return 0;
}

// Works the colour out from the cell geometry instead of reading the screen, so it must follow
// DrawGrid: the same outline, the same rings and the same cell count.
COLORREF CPaletteState::PixelColorAt(const CTiledImage* image, POINT pt, COLORREF background) const
{
  const int cells = GetCellCount(image);
  const int hit = HitTest(pt);
  // A point on a shared border line belongs to the cells left of and above
  // it too; any drawn cell draws the line black.
  for (int dc = 0; dc <= 1; ++dc)
    for (int dr = 0; dr <= 1; ++dr)
    {
      // With two cells drawn, a point 22 pixels from the left is in column 2, which is not drawn;
      // the step back to column 1 finds that cell's right border and gives black.
      const int col = (pt.x - m_ptGrid.x) / PALETTE_CELL_PITCH - dc;
      const int row = (pt.y - m_ptGrid.y) / PALETTE_CELL_PITCH - dr;
      if (pt.x < m_ptGrid.x || pt.y < m_ptGrid.y || col < 0 || row < 0 || col >= m_nColumns || row >= m_nRows)
        continue;
      const int index = col + m_nColumns * row;
      const RECT rc = GetCellRect(index);
      if (index >= cells || pt.x < rc.left || pt.x >= rc.right || pt.y < rc.top || pt.y >= rc.bottom)
        continue;
      // The distance to the nearest edge: 0 on the outline, 1 to 3 on the highlight rings, of
      // which 2 is the white one.
      const int inset = std::min({pt.x - rc.left, rc.right - 1 - pt.x, pt.y - rc.top, rc.bottom - 1 - pt.y});
      if (inset == 0)
        return RGB(0, 0, 0);
      // Compares with the highlight on screen, since m_nHighlight is already reset once a paint
      // has finished.
      if (index == hit && index == m_nShownHighlight && inset <= 3)
        return inset == 2 ? RGB(255, 255, 255) : RGB(0, 0, 0);
      if (index == hit)
        return GetCellColor(image, index);
    }
  return background;
}

// A press outside the grid leaves the application's colours untouched, and a protect pick returns
// before they are written. The other picks store colour and index together, so the two stay in
// step.
PALETTEPICK CPaletteState::Pick(const CTiledImage* image, POINT pt, BOOL bBackground, BOOL bProtectMode,
                                COLORREF background)
{
  PALETTEPICK pick;
  const int index = HitTest(pt);
  if (index < 0)
    return pick;
  if (index < PaletteSizeOf(image))
  {
    pick.nIndex = index;
    if (!bBackground && bProtectMode)
    {
      pick.nKind = PALETTE_PICK_PROTECT;
      pick.nBeeps = 1;
      return pick;
    }
    pick.nKind = PALETTE_PICK_ENTRY;
    pick.crColor = GetPaletteEntry(image, index);
    // One beep tells of a foreground pick, two of a background pick; a pixel pick is silent.
    pick.nBeeps = bBackground ? 2 : 1;
  }
  else
  {
    // nIndex keeps its -1, and this is stored as the application's index as well: the colour then
    // names no palette entry.
    pick.nKind = PALETTE_PICK_PIXEL;
    pick.crColor = PixelColorAt(image, pt, background);
  }
  (bBackground ? m_app.m_nBackIndex : m_app.m_nForeIndex) = pick.nIndex;
  (bBackground ? m_app.m_crBackColor : m_app.m_crForeColor) = pick.crColor;
  return pick;
}

// The text is left unchanged when the result is FALSE, so callers use it only after TRUE.
BOOL CPaletteState::GetSeparationText(const CTiledImage* image, std::string* text)
{
  if (!PaletteSizeOf(image))
    return FALSE;
  if (image->m_nSepType == 1 || image->m_nSepType == 2)
    *text = FormatId(IDS_SEPARATED_COLORS, image->m_nSepColors);
  else
    *text = LoadString(IDS_NOT_SEPARATED);
  return TRUE;
}

// Off the palette entries, and outside the grid too, the separation state takes the place of the
// index.
BOOL CPaletteState::GetStatusText(const CTiledImage* image, POINT pt, std::string* text) const
{
  if (!image)
    return FALSE;
  const int index = HitTest(pt);
  if (index >= 0 && index < PaletteSizeOf(image))
  {
    *text = FormatId(IDS_PALETTE_INDEX, index);
    return TRUE;
  }
  return GetSeparationText(image, text);
}

// --- CPaletteDlg --------------------------------------------------------------------------------

CPaletteDlg::CPaletteDlg(QWidget* parent) : CPropertyPage(IDD_PALETTE), CPaletteState(AppState())
{
  if (parent)
    setParent(parent);
  // Without tracking, Qt sends move events only while a button is down, and the status text would
  // not follow a hovering mouse.
  setMouseTracking(true);
  AddDesignObserver(this);
}

CPaletteDlg::~CPaletteDlg()
{
  // The observer list was given this object's address, so it has to be taken out before the object
  // is gone.
  RemoveDesignObserver(this);
}

BOOL CPaletteDlg::OnInitDialog()
{
  // Dialog 227: the swatch's placeholder at (1, 0), the grid's at (43, 0).
  const QRect swatch = DialogRect(1, 0, 31, 25);
  const QRect grid = DialogRect(43, 0, 423, 32);
  m_ptGrid = POINT{grid.left(), grid.top()};
  // The swatch is a square as high as the cell rows: 4 x 11 = 44 pixels.
  const int side = PALETTE_CELL_PITCH * m_nRows;
  m_wndSwatch.setParent(this);
  if (!m_wndSwatch.Create(QRect(swatch.topLeft(), QSize(side, side)), this, IDC_PALETTE_SWATCH))
    return FALSE;
  m_wndSwatch.SetForeColor(m_app.m_crForeColor);
  m_wndSwatch.SetBackColor(m_app.m_crBackColor);
  m_wndSwatch.SetForeActive(TRUE);
  // The extra pixel is the closing border of the last column and row: 64 x 11 + 1 = 705 wide and 4
  // x 11 + 1 = 45 high, plus the grid's offset.
  m_sizeNeeded = SIZE{grid.left() + PALETTE_CELL_PITCH * m_nColumns + 1, grid.top() + PALETTE_CELL_PITCH * m_nRows + 1};
  // A child window has no frame above its client area.
  m_nCaptionHeight = geometry().top() - frameGeometry().top();
  return TRUE;
}

// The mark lasts for one paint: paintEvent draws it and then resets the index, so a later repaint
// removes it.
void CPaletteDlg::SetHighlightIndex(int index)
{
  m_nHighlight = index;
  update();
}

LONG CPaletteDlg::OnImageChanged()
{
  const LONG result = OnActiveImageChanged(g_paintContext.GetActiveImage(nullptr));
  if (result == 0)
  {
    update();
    m_wndSwatch.update();
  }
  return result;
}

void CPaletteDlg::OnColorPicked(COLORREF, int index)
{
  if (index != -1)
    update();
}

COLORREF CPaletteDlg::GroundColor() const
{
  return QRgbToColorRef(palette().color(QPalette::Window).rgb());
}

// Cells are drawn in index order and overlap by their border line, which stays black whichever
// cell draws it last. The rings lie inside a cell, where no neighbour paints.
void CPaletteDlg::DrawGrid(QPainter& p, const CTiledImage* image)
{
  const int cells = GetCellCount(image);
  const BOOL indexed = PaletteSizeOf(image) != 0;
  for (int i = 0; i < cells; ++i)
  {
    const RECT rc = GetCellRect(i);
    // A one-pixel pen makes drawRect cover one pixel more than the given size, so 11 yields the
    // 12-pixel cell.
    const QRect outline(rc.left, rc.top, PALETTE_CELL_SIZE - 1, PALETTE_CELL_SIZE - 1);
    p.setPen(Qt::black);
    p.setBrush(QColorOf(GetCellColor(image, i)));
    p.drawRect(outline);
    if (indexed && i == m_nHighlight)
    {
      p.setBrush(Qt::NoBrush);
      for (int inset = 1; inset <= 3; ++inset)
      {
        p.setPen(inset == 2 ? Qt::white : Qt::black);
        p.drawRect(outline.adjusted(inset, inset, -inset, -inset));
      }
    }
  }
}

// Uses the current grid origin and leaves the highlight pending, unlike paintEvent, which moves
// the one and consumes the other.
QImage CPaletteDlg::Render()
{
  // At least one pixel each way, because a painter cannot draw on an empty image.
  QImage img(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
  img.fill(QColorOf(GroundColor()));
  QPainter p(&img);
  DrawGrid(p, g_paintContext.GetActiveImage(nullptr));
  return img;
}

void CPaletteDlg::paintEvent(QPaintEvent*)
{
  const CTiledImage* image = g_paintContext.GetActiveImage(nullptr);
  if (PaletteSizeOf(image))
  {
    std::string text;
    if (GetSeparationText(image, &text))
      g_paintContext.SetStatusText(text.c_str());
    // Done in the paint, so indices that a palette change left too large are put right before the
    // user sees the panel again.
    PrepareIndicesForPaint(image);
  }
  // The grid origin follows the placeholder, whose place depends on the font.
  const QRect grid = DialogRect(43, 0, 423, 32);
  m_ptGrid = POINT{grid.left(), grid.top()};
  QPainter p(this);
  p.fillRect(rect(), QColorOf(GroundColor()));
  DrawGrid(p, image);
  // Saved before the reset on the next line, because PixelColorAt needs to know which cell carries
  // the rings now on screen.
  m_nShownHighlight = PaletteSizeOf(image) ? m_nHighlight : -1;
  m_nHighlight = -1;
}

// Pick has already stored the colour, so the swatch and the listeners find the new state when they
// are told. The tool hears of it before the popup dialog.
void CPaletteDlg::AfterPick(const PALETTEPICK& pick, BOOL bBackground)
{
  for (int i = 0; i < pick.nBeeps; ++i)
    QApplication::beep();
  m_wndSwatch.update();
  const int code = bBackground ? TOOL_NOTIFY_BACK_COLOR : TOOL_NOTIFY_FORE_COLOR;
  if (CPaintTool* tool = g_paintContext.m_pTool)
    tool->OnNotify(code, static_cast<int>(pick.crColor), pick.nIndex);
  NotifyPopupDialog(code, pick.crColor, pick.nIndex);
}

void CPaletteDlg::OnLButtonDown(UINT flags, POINT pt)
{
  // Ctrl turns a single click into an edit, and no colour is picked on the way.
  if (flags & MK_CONTROL)
  {
    OnLButtonDblClk(flags, pt);
    return;
  }
  COstrelView* view = PaintHost().GetActiveView();
  // Protect mode is the value 2 in the low four bits of the view's mode flags. It needs a view,
  // which is why the fallback below can use view without a test.
  const BOOL protect = view && (view->m_nModeFlags & 0xF) == 2;
  const PALETTEPICK pick = Pick(g_paintContext.GetActiveImage(nullptr), pt, FALSE, protect, GroundColor());
  if (pick.nKind == PALETTE_PICK_NONE)
    return;
  if (pick.nKind == PALETTE_PICK_PROTECT)
  {
    QApplication::beep();
    if (ProtectReceiver())
      ProtectReceiver()(pick.nIndex);
    else
      view->m_nLastProtectPick = pick.nIndex;
    return;
  }
  AfterPick(pick, FALSE);
}

void CPaletteDlg::OnRButtonDown(UINT, POINT pt)
{
  // Protect mode is passed as FALSE: a right click chooses the background colour in that mode too.
  const PALETTEPICK pick = Pick(g_paintContext.GetActiveImage(nullptr), pt, TRUE, FALSE, GroundColor());
  if (pick.nKind != PALETTE_PICK_NONE)
    AfterPick(pick, TRUE);
}

void CPaletteDlg::OnLButtonDblClk(UINT flags, POINT pt)
{
  const int index = HitTest(pt);
  if (index < 0)
    return;
  CTiledImage* image = g_paintContext.GetActiveImage(nullptr);
  const BOOL shift = (flags & MK_SHIFT) != 0;
  if (index < PaletteSizeOf(image))
    EditLayerEntry(image, index, shift);
  else if (index < static_cast<int>(m_aDefaultColors.size()))
    EditDefaultEntry(index, shift);
}

void CPaletteDlg::EditLayerEntry(CTiledImage* image, int index, BOOL bShift)
{
  // Created before the dialog and outliving it, since it supplies the custom colours and is told
  // of OK or Cancel. Without Shift it gets an empty list of custom colours.
  CPaletteEntryEdit edit(m_app, image, index, bShift);
  {
    CMyColorDialog dlg(m_app.m_crForeColor, 0, this);
    dlg.m_pImage = image;
    dlg.m_nIndex = index;
    // Lets the panel follow the changes made to the image's palette while the dialog is still
    // open.
    dlg.m_pfnOwnerChanged = [this] { OnImageChanged(); };
    if (bShift)
      dlg.SetCustomColors(edit.GetCustomColors());
    if (RunModalDialog(&dlg) == IDOK)
      edit.OnOK(dlg.GetColor(), bShift ? CMyColorDialog::GetCustomColors(PALETTE_CUSTOM_COLORS) : std::vector<COLORREF>{});
    else
      edit.OnCancel();
  }
  // Runs after Cancel as well, because the palette may have changed while the dialog was open.
  OnImageChanged();
  CPaintHost& host = PaintHost();
  host.InvalidateView(host.GetActiveView(), nullptr, TRUE);
  m_wndSwatch.update();
}

// Works on the panel's own table and touches no image. The table is written only after OK, so
// cancelling needs nothing undone.
void CPaletteDlg::EditDefaultEntry(int index, BOOL bShift)
{
  const int count = static_cast<int>(m_aDefaultColors.size());
  // The plain colour dialog: no owner, nothing changes while it is open.
  CMyColorDialog dlg(m_aDefaultColors[index], 0, nullptr);
  dlg.m_pOwnCustColors = FALSE;
  std::vector<COLORREF> offered;
  if (bShift)
  {
    offered = CustomColorsFrom([this](int i) { return m_aDefaultColors[i]; }, count, index);
    dlg.SetCustomColors(offered);
  }
  if (RunModalDialog(&dlg) != IDOK)
    return;
  // Reads back as many custom colours as were offered, so each one can be matched to the entry it
  // came from.
  const std::vector<COLORREF> custom =
    bShift ? CMyColorDialog::GetCustomColors(static_cast<int>(offered.size())) : std::vector<COLORREF>{};
  // The chosen colour and the custom colours come back as pairs of index and colour; a pair beyond
  // the end of the table is dropped.
  for (const auto& [i, colour] : ChosenEntryWrites(index, dlg.GetColor(), custom))
    if (i < count)
      m_aDefaultColors[i] = colour;
  update();
}

void CPaletteDlg::OnMouseMove(UINT, POINT pt)
{
  std::string text;
  // When there is nothing to tell, the status bar keeps its previous text.
  if (GetStatusText(g_paintContext.GetActiveImage(nullptr), pt, &text))
    g_paintContext.SetStatusText(text.c_str());
}

void CPaletteDlg::mousePressEvent(QMouseEvent* e)
{
  if (e->button() == Qt::LeftButton)
    OnLButtonDown(MouseFlagsOf(e), PointOfEvent(e));
  else if (e->button() == Qt::RightButton)
    OnRButtonDown(MouseFlagsOf(e), PointOfEvent(e));
}

void CPaletteDlg::mouseDoubleClickEvent(QMouseEvent* e)
{
  // Qt delivers the first press of a double click to mousePressEvent, so it has already been
  // handled as a click when the edit starts.
  if (e->button() == Qt::LeftButton)
    OnLButtonDblClk(MouseFlagsOf(e), PointOfEvent(e));
}

void CPaletteDlg::mouseMoveEvent(QMouseEvent* e)
{
  OnMouseMove(MouseFlagsOf(e), PointOfEvent(e));
}

void CPaletteDlg::moveEvent(QMoveEvent* e)
{
  CPropertyPage::moveEvent(e);
  // Moves made before the panel is placed are part of setting it up and must not overwrite the
  // stored position.
  if (!m_bPlaced)
    return;
  const QPoint origin = mapTo(window(), QPoint(0, 0));
  char text[64];
  std::snprintf(text, sizeof text, "(%d,%d)", origin.x(), origin.y());
  g_paintContext.SetStatusText(text);
  WriteProfileInt("PaletteDlg", "x", origin.x());
  // The caption height is taken off the stored y but not off the one shown: with an origin at 120
  // and a caption of 30, the status text says 120 and the profile gets 90. For a child panel the
  // height is 0.
  WriteProfileInt("PaletteDlg", "y", origin.y() - m_nCaptionHeight);
}
