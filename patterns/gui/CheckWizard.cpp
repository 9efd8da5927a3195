/*
 * Gives the pages of the check wizard their keyboard, swatch and deletion behaviour and moves the
 * paint context's current tool between them. HandOnToTool takes the current tool out of the
 * context and stores it inside the next one; ReturnToPreviousTool undoes one such step.
 * g_paintContext.m_pTool is a raw pointer that owns its tool, so every move empties the slot or
 * releases a unique_ptr into it.
 */
#include "patterns/gui/CheckWizard.h"

#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "patterns/gui/CheckStripeDlg.h"
#include "platform/core/Exceptions.h"
#include "platform/gui/Frame.h"
#include "platform/gui/WinApp.h"
#include "design/ImageCommands.h"
#include "design/OstrelDoc.h"
#include "workbench/Workbench.h"

#include <QKeyEvent>
#include <QPainter>

#include <new>

void CCheckPage::keyPressEvent(QKeyEvent* event)
{
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
  {
    focusNextChild();
    return;
  }
  // Esc does not close a page: Cancel, Exit and Previous do.
  if (event->key() == Qt::Key_Escape)
    return;
  QDialog::keyPressEvent(event);
}

void DestroyCheckPage(CCheckPage* page)
{
  if (!page)
    return;
  // The running handler's CBusy still has to decrement m_nBusy, so a plain delete here would make
  // it write into freed memory.
  if (page->m_nBusy > 0)
  {
    page->hide();
    page->deleteLater();
    return;
  }
  delete page;
}

CCheckSwatch::CCheckSwatch(std::function<QColor()> color, QWidget* parent) : QFrame(parent), m_color(std::move(color))
{
  setFrameStyle(QFrame::Box | QFrame::Sunken);
  setFixedSize(28, 18);
}

void CCheckSwatch::paintEvent(QPaintEvent* event)
{
  QFrame::paintEvent(event);
  QPainter painter(this);
  painter.fillRect(rect().adjusted(2, 2, -1, -1), m_color());
}

QColor CheckSwatchColor(int index)
{
  CTiledImage* image = g_paintContext.GetActiveImage(nullptr);
  if (index < 0 || !image || !image->m_pPalette || image->m_nBits == 24 || (image->m_nBits == 1 && index > 1))
    return QColor(192, 192, 192);
  // The mask keeps the subscript within 256 entries: index 260 reads entry 4.
  const RGBQUAD& q = image->m_pPalette[index & 0xFF];
  return QColor(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

CCheckPageTool::CCheckPageTool()
{
  g_paintContext.EnablePenBar(FALSE, FALSE);
}

CCheckPageTool::~CCheckPageTool()
{
  // A page already deleted by its parent window has cleared the QPointer, so null arrives here and
  // nothing is deleted twice.
  DestroyCheckPage(m_pPage.data());
}

void CCheckPageTool::ShowPage(CCheckPage* page)
{
  m_pPage = page;
  page->show();
}

std::unique_ptr<CPaintTool> TakeCurrentTool(CPaintTool* tool)
{
  if (!tool || g_paintContext.m_pTool != tool)
    return nullptr;
  g_paintContext.m_pTool = nullptr;
  return std::unique_ptr<CPaintTool>(tool);
}

void ReturnToPreviousTool(CCheckPageTool* current)
{
  if (!current || g_paintContext.m_pTool != current)
    return;
  // Taken out before the current tool is deleted, because that tool owns it and would destroy it
  // as well.
  std::unique_ptr<CPaintTool> previous = std::move(current->m_pPrevious);
  g_paintContext.DeleteCurrentTool();
  if (!previous)
    return;
  auto* page = dynamic_cast<CCheckPageTool*>(previous.get());
  g_paintContext.m_pTool = previous.release();
  if (page && page->Page())
    page->Page()->show();
}

bool HandOnToTool(CPaintTool* current, const std::function<std::unique_ptr<CCheckPageTool>()>& make)
{
  std::unique_ptr<CPaintTool> self = TakeCurrentTool(current);
  if (!self)
    return false;
  try
  {
    std::unique_ptr<CCheckPageTool> next = make();
    // self moves only after make has returned, so when make throws, self still holds the old tool
    // and it can be put back below.
    next->m_pPrevious = std::move(self);
    g_paintContext.m_pTool = next.release();
    return true;
  }
  catch (const std::bad_alloc&)
  {
  }
  catch (const CMemoryException&)
  {
  }
  g_paintContext.m_pTool = self.release();
  PaintHost().ShowMemoryError();
  return false;
}

namespace {

CheckLayerAdder& LayerAdder()
{
  static CheckLayerAdder adder;
  return adder;
}

} // namespace

CheckLayerAdder SetCheckLayerAdder(CheckLayerAdder adder)
{
  // Hands back the replaced adder, so a caller can restore it later; an empty one brings back the
  // normal path in AddCheckLayer.
  return std::exchange(LayerAdder(), std::move(adder));
}

void AddCheckLayer(COstrelDoc* doc, CTiledImage* layer)
{
  if (LayerAdder())
  {
    LayerAdder()(doc, layer);
    return;
  }
  doc->AddLayer(layer, TRUE);
  g_paintContext.SelectSingleLayerImage(layer);
  RefreshAfterConversion(doc);
  Workbench().RefreshLayersPanel(CWorkbench::PanelShow::ShowNoActivate);
}

void RegisterCheckTools()
{
  for (UINT id : {32955u, 32960u})
    RegisterToolFactory(id, "CCheckStripeTool", [](TOOLARGS& args) -> std::unique_ptr<CPaintTool> {
      auto tool = std::make_unique<CCheckStripeTool>(args);
      // A page 1 that could not start (its message shown) leaves no tool.
      if (!tool->Dialog() || !tool->Dialog()->m_bStarted)
        return nullptr;
      return tool;
    });
}
