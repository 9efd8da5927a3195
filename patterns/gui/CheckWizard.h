#pragma once
// What the three pages of the check wizard share. Each page is a modeless
// dialog owned by the main window and hosted by a tool of its own; the
// visible page's tool is the current tool. Going forward, the next tool
// takes the previous one out of the paint context and keeps it (owned, with
// its page hidden), so that ending the current tool ends the whole wizard
// and Previous can put the previous tool back.
//
// Previous, Cancel and Exit end the tool whose page handler is running:
// a page with a handler on the stack is hidden and deleted by the event
// loop once the handler has returned (DestroyCheckPage).
#include "imaging/PaintTool.h"
#include "platform/core/Types.h"

#include <QDialog>
#include <QFrame>
#include <QPointer>

#include <functional>
#include <memory>

class COstrelDoc;
class CTiledImage;

constexpr UINT IDC_CHECK_NEXT = 1458;
constexpr UINT IDC_CHECK_PREVIOUS = 3;
constexpr UINT IDC_CHECK_CANCEL = 2;
constexpr int IDS_CHECK_NEW_LAYER_FAILED = 162; // "System Error. Failure in New Layer!"

class CCheckPage : public QDialog
{
public:
  using QDialog::QDialog;
  // Handlers of the page running now; the page outlives them.
  int m_nBusy = 0;

  class CBusy
  {
  public:
    explicit CBusy(CCheckPage* page) : m_pPage(page) { ++page->m_nBusy; }
    ~CBusy() { --m_pPage->m_nBusy; }
    CBusy(const CBusy&) = delete;
    CBusy& operator=(const CBusy&) = delete;

  private:
    CCheckPage* m_pPage;
  };

  // The title bar's close button: the page's Cancel or Exit (id 2), so that
  // closing a page ends its tool as well instead of only hiding the page.
  void reject() override { OnClosePage(); }

protected:
  virtual void OnClosePage() { QDialog::reject(); }
  // Enter moves the focus on instead of closing the page.
  void keyPressEvent(QKeyEvent* event) override;
};

// Deletes the page now, or hides it and leaves it to the event loop while
// one of its handlers runs.
void DestroyCheckPage(CCheckPage* page);

// A colour swatch over its static frame: the inside (2 pixels in at the
// left and top, 1 at the right and bottom) in the colour the page gives it.
class CCheckSwatch : public QFrame
{
public:
  CCheckSwatch(std::function<QColor()> color, QWidget* parent);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  std::function<QColor()> m_color;
};

// The swatch colour of a palette index in the current image: grey (192,
// 192, 192) for no item (-1), a 24-bit image or an index above 1 on a
// 1-bit image.
QColor CheckSwatchColor(int index);

// The tool of a page: owns the page and the tool of the page before.
class CCheckPageTool : public CPaintTool
{
public:
  CCheckPageTool();
  ~CCheckPageTool() override;
  CCheckPage* Page() const { return m_pPage.data(); }
  CPaintTool* Previous() const { return m_pPrevious.get(); }

  std::unique_ptr<CPaintTool> m_pPrevious;

protected:
  // Shows the page built by the derived tool.
  void ShowPage(CCheckPage* page);
  QPointer<CCheckPage> m_pPage;
};

// Takes the current tool out of the paint context, when it is tool; the
// caller owns it from then on. Null otherwise.
std::unique_ptr<CPaintTool> TakeCurrentTool(CPaintTool* tool);
// Previous on pages 2 and 3: the current tool ends and the tool it keeps
// becomes current again with its page shown.
void ReturnToPreviousTool(CCheckPageTool* current);
// Makes next (with the current tool kept inside it) the current tool; on a
// failure the current tool stays. Returns false when current is not the
// current tool.
bool HandOnToTool(CPaintTool* current, const std::function<std::unique_ptr<CCheckPageTool>()>& make);

// How New Layer puts its layer into the document: added as the active
// layer, the only one shown, the Layers panel refreshed and shown. Tests
// replace it (their documents are the harness's).
using CheckLayerAdder = std::function<void(COstrelDoc* doc, CTiledImage* layer)>;
CheckLayerAdder SetCheckLayerAdder(CheckLayerAdder adder);
void AddCheckLayer(COstrelDoc* doc, CTiledImage* layer);

// The factories of 32955 (Check) and 32960 (Block).
void RegisterCheckTools();
