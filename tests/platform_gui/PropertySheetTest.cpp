// Property sheets: pages come and go without the sheet owning them, the
// active page follows additions and removals, and pages hear when they become
// or stop being active.
#include "platform/gui/PropertySheet.h"

#include <QTabWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Appends one entry per notification to a log shared with other pages, so a test can check the
// order of calls across pages as well as their number.
class CLoggingPage : public CPropertyPage
{
public:
  CLoggingPage(const std::string& caption, std::vector<std::string>* log) : CPropertyPage(0, caption), m_log(log) {}
  void OnSetActive() override { m_log->push_back("set " + GetCaption()); }
  void OnKillActive() override { m_log->push_back("kill " + GetCaption()); }

private:
  // Borrowed, so the log has to outlive the page.
  std::vector<std::string>* m_log;
};

// The log is declared first because members are destroyed in reverse order: the pages go before
// the vector they point to. Tests declare this before a local sheet, so that sheet is destroyed
// while the pages still exist.
struct Pages
{
  std::vector<std::string> log;
  std::unique_ptr<CLoggingPage> a = std::make_unique<CLoggingPage>("A", &log);
  std::unique_ptr<CLoggingPage> b = std::make_unique<CLoggingPage>("B", &log);
  std::unique_ptr<CLoggingPage> c = std::make_unique<CLoggingPage>("C", &log);
};

TEST(PropertySheetTest, PagesAreAddedLastAndTheFirstBecomesActive)
{
  Pages p;
  CPropertySheet sheet("Sheet");
  sheet.AddPage(p.a.get());
  sheet.AddPage(p.b.get());
  sheet.AddPage(p.b.get()); // already in: stays where it is
  ASSERT_EQ(sheet.GetPageCount(), 2);
  EXPECT_EQ(sheet.GetPage(1), p.b.get());
  EXPECT_EQ(sheet.GetActivePage(), p.a.get());
  EXPECT_EQ(sheet.GetTabControl()->tabText(1).toStdString(), "B");
  // Adding B leaves A active, so neither the first nor the repeated add of B logs anything.
  EXPECT_EQ(p.log, (std::vector<std::string>{"set A"}));
  EXPECT_EQ(p.b->GetSheet(), &sheet);

  EXPECT_TRUE(sheet.SetActivePage(p.b.get()));
  EXPECT_FALSE(sheet.SetActivePage(p.c.get()));
  // With two pages the valid indexes are 0 and 1. Both refused calls must leave B active and add
  // nothing to the log checked below.
  EXPECT_FALSE(sheet.SetActivePage(5));
  EXPECT_EQ(sheet.GetActiveIndex(), 1);
  EXPECT_EQ(p.log, (std::vector<std::string>{"set A", "kill A", "set B"}));

  p.b->SetCaption("B2");
  EXPECT_EQ(sheet.GetTabControl()->tabText(1).toStdString(), "B2");
}

TEST(PropertySheetTest, RemovingTheActivePageActivatesANeighbourAndHandsThePageBack)
{
  Pages p;
  CPropertySheet sheet("Sheet");
  sheet.AddPage(p.a.get());
  sheet.AddPage(p.b.get());
  sheet.SetActivePage(1);
  // Drops the entries from setting up, leaving only what the removal causes.
  p.log.clear();
  sheet.RemovePage(p.b.get());
  EXPECT_EQ(p.log, (std::vector<std::string>{"kill B", "set A"}));
  EXPECT_EQ(sheet.GetPageCount(), 1);
  // With no Qt parent left, the unique_ptr is again the only owner. The page must also be hidden,
  // since a visible widget without a parent is a window of its own.
  EXPECT_EQ(p.b->parentWidget(), nullptr);
  EXPECT_EQ(p.b->GetSheet(), nullptr);
  EXPECT_FALSE(p.b->isVisible());

  sheet.RemovePage(p.c.get()); // not in the sheet
  sheet.RemovePage(7);
  EXPECT_EQ(sheet.GetPageCount(), 1);
  sheet.RemovePage(0);
  EXPECT_EQ(sheet.GetPageCount(), 0);
  EXPECT_EQ(sheet.GetActivePage(), nullptr);
  EXPECT_EQ(sheet.GetActiveIndex(), -1);
}

TEST(PropertySheetTest, APageMovesBetweenSheetsAndOutlivesItsSheet)
{
  Pages p;
  auto first = std::make_unique<CPropertySheet>("First");
  CPropertySheet second("Second");
  first->AddPage(p.a.get());
  first->AddPage(p.b.get());
  // B is still in the first sheet here; adding it to the second takes it out, so the first drops
  // from two pages to one.
  second.AddPage(p.b.get());
  EXPECT_EQ(first->GetPageCount(), 1);
  EXPECT_EQ(second.GetPage(0), p.b.get());
  first.reset(); // page A is not the sheet's to delete
  // Qt deletes a widget's children with it, so a page still parented to the sheet would be deleted
  // there and again by its unique_ptr.
  EXPECT_EQ(p.a->GetSheet(), nullptr);
  EXPECT_EQ(p.a->parentWidget(), nullptr);
  // A page destroyed while in a sheet takes itself out.
  p.b.reset();
  EXPECT_EQ(second.GetPageCount(), 0);
  EXPECT_EQ(second.GetTabControl()->count(), 0);
}

TEST(PropertySheetTest, TheStartPageIsActivatedWhenItIsAdded)
{
  Pages p;
  // Start index 1 is not reachable until B, the second page, is added.
  CPropertySheet sheet("Sheet", nullptr, 1);
  sheet.AddPage(p.a.get());
  sheet.AddPage(p.b.get());
  EXPECT_EQ(sheet.GetActivePage(), p.b.get());
  sheet.SetActivePage(0);
  sheet.AddPage(p.c.get()); // the start page rule applies once
  EXPECT_EQ(sheet.GetActivePage(), p.a.get());
}

TEST(PropertySheetTest, DialogUnitsScaleWithTheFont)
{
  CPropertyPage page(143, "Page");
  const QRect small = page.DialogRect(4, 8, 40, 16);
  // Read before the font is doubled, because it is compared with the small rectangle.
  const int lineHeight = page.fontMetrics().height();
  QFont big = page.font();
  big.setPointSizeF(big.pointSizeF() * 2);
  page.setFont(big);
  const QRect large = page.DialogRect(4, 8, 40, 16);
  EXPECT_GT(small.width(), 0);
  EXPECT_GT(large.width(), small.width());
  EXPECT_GT(large.height(), small.height());
  // Eight vertical dialog units make one line of text, so a height of 16 gives two line heights.
  EXPECT_EQ(small.height(), lineHeight * 2);
}

} // namespace
