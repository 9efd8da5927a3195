/*
 * Shows pages under tabs and tells them when they gain or lose the active place. The sheet's page
 * list and the tab widget's tabs run in parallel, one index serving both, so pages must be added
 * and removed through the sheet. Tab changes reach OnCurrentChanged by signal or direct call; it
 * compares the new page with m_pActive and calls OnKillActive on the old before OnSetActive on the
 * new. m_bChanging mutes it while the two lists are out of step.
 */
#include "platform/gui/PropertySheet.h"

#include <QFontMetrics>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

// --- CPropertyPage ------------------------------------------------------------------------------

CPropertyPage::CPropertyPage(UINT nIDTemplate, const std::string& caption)
  : CWnd(this), m_nIDTemplate(nIDTemplate), m_strCaption(caption)
{
  SetDlgCtrlID(nIDTemplate);
}

CPropertyPage::~CPropertyPage()
{
  if (m_pSheet)
    m_pSheet->RemovePage(this);
}

void CPropertyPage::SetCaption(const std::string& caption)
{
  m_strCaption = caption;
  if (m_pSheet)
    m_pSheet->GetTabControl()->setTabText(m_pSheet->GetPageIndex(this), QString::fromStdString(caption));
}

QRect CPropertyPage::DialogRect(int x, int y, int cx, int cy) const
{
  RECT rc = {x, y, x + cx, y + cy};
  MapDialogRect(&rc);
  return QRect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
}

void CPropertyPage::MapDialogRect(RECT* rc) const
{
  static const QString kLetters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  const QFontMetrics fm(font());
  // Half the average letter width, a half rounded up: an alphabet 364 pixels wide gives 364 / 26 =
  // 14, then (14 + 1) / 2 = 7.
  const int baseX = std::max(1, (fm.horizontalAdvance(kLetters) / 26 + 1) / 2);
  const int baseY = std::max(1, fm.height());
  // Multiplying first keeps the precision: with baseX 7, 10 units give 70 / 4 = 17, whereas 10 / 4
  // * 7 would give 14.
  rc->left = rc->left * baseX / 4;
  rc->right = rc->right * baseX / 4;
  rc->top = rc->top * baseY / 8;
  rc->bottom = rc->bottom * baseY / 8;
}

// --- CPropertySheet -----------------------------------------------------------------------------

CPropertySheet::CPropertySheet(const std::string& caption, QWidget* parent, UINT iSelectPage)
  : QWidget(parent), CWnd(this), m_strCaption(caption), m_nStartPage(static_cast<int>(iSelectPage))
{
  setWindowTitle(QString::fromStdString(caption));
  m_pTabs = new QTabWidget(this);
  m_pTabs->setUsesScrollButtons(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(m_pTabs);
  connect(m_pTabs, &QTabWidget::currentChanged, this, [this](int index) { OnCurrentChanged(index); });
}

CPropertySheet::~CPropertySheet()
{
  disconnect(m_pTabs, nullptr, this, nullptr);
  m_bChanging = true;
  // Takes the pages out before Qt destroys the child widgets, which would delete them too. No
  // OnKillActive is sent.
  while (!m_pages.empty())
    Detach(m_pages.back());
}

CPropertyPage* CPropertySheet::GetPage(int nPage) const
{
  return nPage >= 0 && nPage < GetPageCount() ? m_pages[static_cast<std::size_t>(nPage)] : nullptr;
}

int CPropertySheet::GetPageIndex(const CPropertyPage* page) const
{
  auto it = std::find(m_pages.begin(), m_pages.end(), page);
  return it == m_pages.end() ? -1 : static_cast<int>(it - m_pages.begin());
}

CPropertyPage* CPropertySheet::GetActivePage() const
{
  return GetPage(GetActiveIndex());
}

int CPropertySheet::GetActiveIndex() const
{
  return m_pages.empty() ? -1 : m_pTabs->currentIndex();
}

void CPropertySheet::AddPage(CPropertyPage* page)
{
  if (!page || GetPageIndex(page) >= 0)
    return;
  if (page->m_pSheet)
    page->m_pSheet->RemovePage(page);
  m_bChanging = true;
  page->m_pSheet = this;
  m_pages.push_back(page);
  m_pTabs->addTab(page, QString::fromStdString(page->GetCaption()));
  m_bChanging = false;
  if (GetPageCount() - 1 == m_nStartPage)
  {
    // Used once, so that later removals and additions do not select a page again.
    m_nStartPage = -1;
    m_pTabs->setCurrentIndex(GetPageCount() - 1);
  }
  // Catches up on the change addTab may have signalled while muted; does nothing if the page is
  // already active.
  OnCurrentChanged(m_pTabs->currentIndex());
}

void CPropertySheet::RemovePage(CPropertyPage* page)
{
  if (!page || GetPageIndex(page) < 0)
    return;
  if (page == m_pActive)
  {
    m_pActive = nullptr;
    // Called from the page's destructor, this runs the base version, since the derived part is
    // gone.
    page->OnKillActive();
  }
  m_bChanging = true;
  Detach(page);
  m_bChanging = false;
  OnCurrentChanged(m_pTabs->currentIndex());
}

void CPropertySheet::RemovePage(int nPage)
{
  RemovePage(GetPage(nPage));
}

void CPropertySheet::Detach(CPropertyPage* page)
{
  // The page may be half destroyed already (its own destructor calls us):
  // only its base parts are touched.
  const int index = GetPageIndex(page);
  m_pages.erase(m_pages.begin() + index);
  m_pTabs->removeTab(index);
  page->m_pSheet = nullptr;
  if (m_pActive == page)
    m_pActive = nullptr;
  page->hide();
  page->setParent(nullptr);
}

BOOL CPropertySheet::SetActivePage(int nPage)
{
  if (!GetPage(nPage))
    return FALSE;
  m_pTabs->setCurrentIndex(nPage);
  // setCurrentIndex signals only a real change; if its signal has already done the work, this call
  // returns early.
  OnCurrentChanged(nPage);
  return TRUE;
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* page)
{
  return SetActivePage(GetPageIndex(page));
}

void CPropertySheet::OnCurrentChanged(int index)
{
  if (m_bChanging)
    return;
  CPropertyPage* now = GetPage(index);
  if (now == m_pActive)
    return;
  if (CPropertyPage* old = m_pActive)
  {
    m_pActive = nullptr;
    old->OnKillActive();
  }
  m_pActive = now;
  if (now)
    now->OnSetActive();
}
