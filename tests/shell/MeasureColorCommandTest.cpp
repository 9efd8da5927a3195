// File > Measure Color reaches its dialog through the design view's command,
// and a swatch's double click asks for a colour card number in Color Card
// To RGB unless another dialog is installed.
#include "adjust/ColorCode.h"
#include "rip/PrinterDevice.h"
#include "color/gui/ColorCardSmallDlgs.h"
#include "color/gui/MeasureColorDlg.h"
#include "imaging/AppState.h"
#include "platform/core/Profile.h"
#include "platform/gui/ModalDialog.h"
#include "platform/gui/Resources.h"
#include "tests/shell/DesignFixture.h"
#include "workbench/ColorCardToRgbDlg.h"
#include "workbench/ColorControls.h"

#include <QLineEdit>

#include <algorithm>
#include <functional>

namespace {

// Drives the Measure Color and Color Set commands and a swatch's double click in a started
// program, with a modal dialog hook playing the user so that no dialog waits for input. The
// fixture starts the program and opens a 24-bit design before a test body runs. The tests swap the
// printer factory and the PrinterName profile entry to give or take away a printer, then judge the
// result by the dialogs the hook saw and by the foreground colour in the application state.
constexpr UINT ID_MEASURE_COLOR = 20041;
constexpr UINT ID_COLOR_SET = 20046;

// A four-channel printer named Jet, whatever the installed printers.
std::unique_ptr<CPrinterDevice> MakeJet()
{
  // Null for another name, so clearing PrinterName in the test is enough to take the printer away.
  if (GetProfileString("DigitalPrinter", "PrinterName", "") != "Jet")
    return nullptr;
  return std::make_unique<CPrinterDevice>("Jet", 4);
}

TEST(MeasureColorMenu, TheFileMenuOffersMeasureColorAndColorSet)
{
  UINT target = ID_MEASURE_COLOR;
  // A std::function because the lambda calls itself for submenus; it holds target by reference, so
  // assigning target aims the next search at another id.
  std::function<bool(const std::vector<MenuItemResource>&)> find = [&](const std::vector<MenuItemResource>& items) {
    return std::any_of(items.begin(), items.end(),
                       [&](const MenuItemResource& i) { return i.nID == target || find(i.items); });
  };
  const MenuResource* bar = FindMenuResource(129);
  ASSERT_TRUE(bar && !bar->items.empty());
  EXPECT_TRUE(find(bar->items.front().items));
  target = ID_COLOR_SET;
  EXPECT_TRUE(find(bar->items.front().items));
}

// Create is given an owner, but the test reads the picked colour from the application state, so
// these callbacks do nothing.
class SwatchOwner : public QWidget, public CColorControlOwner
{
public:
  void OnSwatchSideChanged(BOOL) override {}
  void OnValueSliderChanged(int, UINT) override {}
  void OnColorPicked(COLORREF, int) override {}
};

class MeasureColorCommandTest : public DesignFixture
{
protected:
  void SetUp() override
  {
    DesignFixture::SetUp();
    ASSERT_TRUE(Start());
    NewDesign(24, 20, 20);
    QApplication::processEvents();
  }
  void TearDown() override
  {
    // The hooks hold references to locals of the test body, so the hook goes before the program is
    // torn down.
    SetModalDialogHook(nullptr);
    DesignFixture::TearDown();
  }
};

TEST_F(MeasureColorCommandTest, MeasureColorOpensForThePrinterOrNotWithoutOneAndColorSetOpens)
{
  std::vector<std::string> titles;
  SetModalDialogHook([&](QDialog* dialog) {
    // Another kind of dialog would be dismissed without a title being noted, so the count stands
    // for Measure Color alone.
    if (dynamic_cast<CMeasureColorDlg*>(dialog))
      titles.push_back(dialog->windowTitle().toStdString());
    dialog->reject();
    return IDCANCEL;
  });
  const PrinterDeviceFactory old = SetPrinterDeviceFactory(&MakeJet);
  WriteProfileString("DigitalPrinter", "PrinterName", "Jet");
  EXPECT_TRUE(Frame()->SendCommand(ID_MEASURE_COLOR));
  ASSERT_EQ(titles.size(), 1u);
  EXPECT_EQ(titles[0], "MeasureColor - Jet - Manual");

  WriteProfileString("DigitalPrinter", "PrinterName", "");
  EXPECT_TRUE(Frame()->SendCommand(ID_MEASURE_COLOR));
  EXPECT_EQ(titles.size(), 1u); // no printer: no dialog
  SetPrinterDeviceFactory(old);

  std::string opened;
  SetModalDialogHook([&](QDialog* dialog) {
    opened = dialog->windowTitle().toStdString();
    dialog->reject();
    return IDCANCEL;
  });
  EXPECT_TRUE(Frame()->SendCommand(ID_COLOR_SET));
  EXPECT_EQ(opened, "ColorSet");
}

TEST_F(MeasureColorCommandTest, ASwatchDoubleClickAsksForACardNumberByDefault)
{
  SwatchOwner owner;
  CColorSwatch swatch;
  ASSERT_TRUE(swatch.Create(QRect(0, 0, 48, 45), &owner, 1025));
  swatch.SetForeActive(TRUE);
  int asked = 0;
  SetModalDialogHook([&](QDialog* dialog) {
    auto* d = dynamic_cast<CColorCardToRgbDlg*>(dialog);
    // EXPECT and not ASSERT: a fatal assertion returns void, which a lambda returning int cannot
    // do.
    EXPECT_NE(d, nullptr);
    if (!d)
      return IDCANCEL;
    ++asked;
    d->m_pCode->setText("Z512");
    d->accept();
    return IDOK;
  });
  swatch.OnLButtonDblClk({40, 40});
  EXPECT_EQ(asked, 1);
  BYTE bgr[3];
  ASSERT_EQ(ColorCodeToRgb("Z512", bgr), 0);
  // The conversion fills blue first, so the bytes go into RGB in reverse.
  EXPECT_EQ(AppState().m_crForeColor, RGB(bgr[2], bgr[1], bgr[0]));
}

} // namespace
