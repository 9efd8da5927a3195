#pragma once
// What the two meter-driven measurement dialogs (ink parameters, colour
// blocks) share: the meter buttons' connection rules, the swatch, the lists and
// their right-click menu.
#include "color/ColorMeter.h"
#include "platform/core/Types.h"
#include "platform/gui/ColumnListCtrl.h"
#include "platform/gui/ModalDialog.h"

#include <QString>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

struct METERBUTTONS
{
  QComboBox* pMode = nullptr;      // "Spot Mode", "Scan Mode"; the Eye-One only
  QPushButton* pConnect = nullptr; // "Connect" / "Disconnect"
  QPushButton* pWhite = nullptr;
  QPushButton* pMedia = nullptr;
  // Shown only while a simulated meter is connected: what it is, and the
  // button that takes each reading in place of the instrument's own.
  QLabel* pSimulated = nullptr;
  QPushButton* pReading = nullptr; // "Measure"
};

constexpr int IDC_SIMULATED_READING = 1696;

// The buttons of a dialog without a meter.
void ShowDisconnected(const METERBUTTONS& buttons);
// Disconnects: the meter (if any) is deleted and the buttons reset.
void DropMeter(std::unique_ptr<CColorMeter>& meter, const METERBUTTONS& buttons);
// Connects the meter the settings name, owned by the dialog, its results
// going to onResult on the user-interface thread. False when no meter came
// back (the meter has said why).
bool ConnectMeter(std::unique_ptr<CColorMeter>& meter, const METERBUTTONS& buttons,
                  std::function<void(const METERRECORD&)> onResult);
// The mode list's choice into the meter.
void ApplyMeterMode(CColorMeter* meter, const METERBUTTONS& buttons);
// The meter controls (1695, 1488, 1486, 1693, the simulated meter's note
// and Measure 1696) with the dialog's own texts for the two calibration
// buttons. Measure asks the dialog's meter (what meter gives) for a reading.
void MakeMeterButtons(QWidget* dialog, METERBUTTONS& buttons, const DIALOGTEXT& white, const DIALOGTEXT& media,
                      std::function<CColorMeter*()> meter);

// The swatch above the meter controls.
void AddMeterColumn(QVBoxLayout* column, QWidget* swatch, const METERBUTTONS& buttons);

// The patch list (1473) of Ink Parameter Measure: no sorting, one row
// selected at a time; a row per printed patch, the paper first.
class CInkMeasureListCtrl : public CColumnListCtrl
{
public:
  explicit CInkMeasureListCtrl(QWidget* dialog);
  // The columns INK, Color, Density, L, a, b; the dialog's start sets them.
  void ShowColumns();
};

// The block list (1473) of Color Block Measure: no sorting, one row selected
// at a time; a row per measured block.
class CBlockMeasureListCtrl : public CColumnListCtrl
{
public:
  explicit CBlockMeasureListCtrl(QWidget* dialog);
  // The columns ID, Color, L, a, b, C, M, Y, K; the dialog's start sets them.
  void ShowColumns();
};
// The colour swatch (1144), hidden until a colour is shown.
QWidget* MakeSwatch(QWidget* dialog);

// The swatch shows the display colour of L, a, b; L below -1000 hides it.
void ShowLabSwatch(QWidget* swatch, double L, double a, double b);
// The first selected row of the list, or -1.
int SelectedListRow(const CColumnListCtrl* list);
// The right-click menu with its one command "Delete block" (20182).
void ConnectDeleteBlockMenu(CColumnListCtrl* list, std::function<void()> onDelete);
