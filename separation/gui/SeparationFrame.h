#pragma once
// The colour separation window: a floating tool window of the main frame
// (closing only hides it) holding the separation sheet with its four pages in
// fixed order: Select Color, Channel, Center Color, Filter. While a page is
// active it is the program's colour-pick page: the seed colour picker sends it
// picked colours and lets it rewrite the view's display rows as a preview.
// What the window asks of the program (the Layers panel, the current tool)
// goes through Workbench().
#include "imaging/ColorPickPage.h"
#include "platform/gui/PropertySheet.h"
#include "separation/RangeSlider.h"

#include <QCursor>
#include <QWidget>

#include <functional>
#include <vector>

class COstrelView;
class CTiledImage;
class CSelectColorSheet;
class QPainter;

// The profile setting of the page activated last.
constexpr const char* kSeparationSection = "SeparateColorSheet";
constexpr const char* kSeparationActivePageKey = "nActivePage";
constexpr int kSeparationPageCount = 4;

// The stored page, or 0 when the stored value lies outside the four pages.
int StoredSeparationPage();

// Base of the separation pages: a sheet page that is also the seed colour
// picker's pick page.
class CSeparationPage : public CPropertyPage, public CMyPropertyPage
{
public:
  explicit CSeparationPage(UINT nIDTemplate, const std::string& caption);

  long SendMessage(UINT message, DWORD wParam, long lParam) override;
  // A picked colour (1126); the base ignores it.
  virtual void OnColorPicked(COLORREF /*colour*/, int /*kind*/) {}

  // Becomes the pick page, makes the seed colour picker the current tool and
  // (repaint TRUE) repaints the preview view without erasing.
  void BeginColorPick(BOOL repaint = TRUE);
  // Clears the pick page and ends the current tool.
  void EndColorPick();

  // The base activation: begins the pick and stores the page index.
  void OnSetActive() override;
  void OnKillActive() override;

protected:
  void StorePageIndex();
  // A page that made layers: hides the frame, shows the refreshed Layers
  // panel, ends the tool and lets the view show only the new layers
  // (indices first .. first + count - 1 of the document).
  static void FinishSeparation(COstrelView* view, int first, int count);
};

class CSelectColorSheet : public CPropertySheet
{
public:
  explicit CSelectColorSheet(QWidget* parent);
  ~CSelectColorSheet() override;

  CSeparationPage* m_pChannelColor = nullptr;
  CSeparationPage* m_pSelectColor = nullptr;
  CSeparationPage* m_pOverlapColor = nullptr;
  CSeparationPage* m_pColorFilter = nullptr;
};

class CColorSeparationFrame : public QWidget
{
public:
  explicit CColorSeparationFrame(QWidget* mainWindow);
  // Goes with the main window, whose own parts may already be gone: the
  // pages then end their picks without reaching it.
  ~CColorSeparationFrame() override;
  CSelectColorSheet* m_pSheet = nullptr;

protected:
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  bool event(QEvent* event) override;
};

// Hides the separation window the program made, when there is one.
void HideSeparationFrame();

// Installs the separation window's factory into the main frame's command.
void RegisterSeparationFrame();

// The slider's cursor for a CursorAt value: the horizontal double arrow on
// a handle, else the program's own pictures 134 (both handles move), 137 (a
// handle moves left) and 138 (a handle moves right).
QCursor RangeSliderCursor(int id);

// The two-handle slider: CRangeSliderModel's rules on mouse input, with the
// owner painting its area.
class CRangeSlider : public QWidget
{
public:
  CRangeSlider(int id, QWidget* parent);
  CRangeSliderModel m_model;
  // Told after each change made with the mouse: (packed selection, id).
  std::function<void(DWORD, int)> m_onChange;
  std::function<void(QPainter&, const CRangeSlider&)> m_paint;
  int m_nID;

protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  void Notify();
  bool m_bDragging = false;
};
