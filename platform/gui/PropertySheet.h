#pragma once
// Property sheets and pages. A sheet shows one page at a time under a row of
// tabs, one tab per page, labelled with the page's caption. Pages belong to
// whoever made them, never to the sheet: a page taken out of a sheet, or
// left in a sheet that is destroyed, is handed back hidden and without a
// parent, and a page destroyed while it is in a sheet takes itself out.
#include "platform/gui/Wnd.h"

#include <QRect>
#include <QWidget>

#include <string>
#include <vector>

class QTabWidget;
class CPropertySheet;

class CPropertyPage : public QWidget, public CWnd
{
public:
  explicit CPropertyPage(UINT nIDTemplate = 0, const std::string& caption = {});
  ~CPropertyPage() override;

  UINT GetTemplateID() const { return m_nIDTemplate; }
  const std::string& GetCaption() const { return m_strCaption; }
  // Also retitles the page's tab when it is in a sheet.
  void SetCaption(const std::string& caption);
  CPropertySheet* GetSheet() const { return m_pSheet; }

  // The page has become the sheet's active page / is about to stop being it
  // (another page is chosen, or the page is taken out while active).
  virtual void OnSetActive() {}
  virtual void OnKillActive() {}

  // Dialog units of the page's template in pixels of the page's font: x
  // units are a quarter of the font's average Latin letter width, y units an
  // eighth of its line height.
  QRect DialogRect(int x, int y, int cx, int cy) const;
  void MapDialogRect(RECT* rc) const;

private:
  friend class CPropertySheet;
  CPropertySheet* m_pSheet = nullptr;
  UINT m_nIDTemplate = 0;
  std::string m_strCaption;
};

class CPropertySheet : public QWidget, public CWnd
{
public:
  // iSelectPage: the page that is active once that many pages are in.
  explicit CPropertySheet(const std::string& caption, QWidget* parent = nullptr, UINT iSelectPage = 0);
  ~CPropertySheet() override;

  const std::string& GetCaption() const { return m_strCaption; }

  // Adds the page as the last one; a page in another sheet leaves that one
  // first, a page already in this sheet stays where it is.
  void AddPage(CPropertyPage* page);
  // A page that is not in the sheet is ignored. Taking out the active page
  // activates a neighbour.
  void RemovePage(CPropertyPage* page);
  void RemovePage(int nPage);

  int GetPageCount() const { return static_cast<int>(m_pages.size()); }
  CPropertyPage* GetPage(int nPage) const;
  // -1 when the page is not in the sheet.
  int GetPageIndex(const CPropertyPage* page) const;
  CPropertyPage* GetActivePage() const;
  int GetActiveIndex() const;
  BOOL SetActivePage(int nPage);
  BOOL SetActivePage(CPropertyPage* page);

  QTabWidget* GetTabControl() const { return m_pTabs; }

private:
  void OnCurrentChanged(int index);
  void Detach(CPropertyPage* page);

  std::string m_strCaption;
  QTabWidget* m_pTabs = nullptr;
  std::vector<CPropertyPage*> m_pages; // in tab order
  CPropertyPage* m_pActive = nullptr;  // the page last told OnSetActive
  int m_nStartPage = 0;
  bool m_bChanging = false; // pages being added or removed: no activation calls
};
