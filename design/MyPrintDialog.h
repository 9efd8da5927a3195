#pragma once
// CMyPrintDialog: the print dialog of a design (template "Print"): the
// printer choice with its page range and copies, and the design's own
// settings: margins, overlap of neighbouring pages, zoom mode and
// proportion, the drop repeat, colour labels and the footnote. Every change
// recomputes the page count from the same geometry the printed pages use
// (DesignPrint.h: UpdateDesignPrintLayout); OK writes everything into the
// view's PRINTSETTINGS, Cancel leaves it as it was.
//
// CPrintDialogBase is what the colour card dialog shares with it: the
// printer group, the page range, margins, footnote, the printable area and
// the OK protocol.
#include "design/DesignPrint.h"

#include <QDialog>
#include <QGroupBox>

#include <functional>

class QCheckBox;
class QAbstractButton;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QRadioButton;
class QSpinBox;
class CTiledImage;

// The printer: its name from the printers the system knows, its
// Properties (the page setup), what the system says of it, print to file
// and copies. It sets up the QPrinter it is given.
class CPrinterGroup : public QGroupBox
{
public:
  CPrinterGroup(QPrinter* printer, QWidget* parent);
  // Runs when the printer or its page changed.
  std::function<void()> m_onChanged;
  // OK: copies, collation and the page range go to the printer.
  void ApplyToPrinter(const PRINTDLGPAGE& page);
  void SetPrinterControlsEnabled(bool enable);

  QPrinter* m_pPrinter;
  QComboBox* m_pName = nullptr;
  QPushButton* m_pProperties = nullptr;
  QLabel* m_pStatus = nullptr;
  QLabel* m_pType = nullptr;
  QLabel* m_pWhere = nullptr;
  QLabel* m_pComment = nullptr;
  QCheckBox* m_pToFile = nullptr;
  QSpinBox* m_pCopies = nullptr;
  QCheckBox* m_pCollate = nullptr;
  QList<QWidget*> m_printerControls; // off while the card goes to an image

private:
  void ChoosePrinter(int index);
  void ShowPrinterFacts();
};

// All / Selection (never offered) / Pages with the first and last page.
class CPrintRangeGroup : public QGroupBox
{
public:
  explicit CPrintRangeGroup(QWidget* parent);

  QRadioButton* m_pAll = nullptr;
  QRadioButton* m_pSelection = nullptr;
  QRadioButton* m_pPages = nullptr;
  QLabel* m_pFromLabel = nullptr;
  QLabel* m_pToLabel = nullptr;
  QLineEdit* m_pFrom = nullptr;
  QLineEdit* m_pTo = nullptr;
};

// A number typed into a dialog field, read like "%lf" in the C locale; the
// previous value when the field holds none.
double FieldDouble(const QLineEdit* edit, double previous);
// How a dialog shows a double: up to 15 significant digits.
QString DoubleText(double value);

// The frame of both print dialogs. Subclasses build their own controls,
// check the layout (UpdateLayout) and store the result (StoreSettings).
class CPrintDialogBase : public QDialog
{
public:
  // The lists, the enabled buttons, and the record's values checked against
  // the page. Runs once, before the dialog shows.
  void OnInitDialog();
  // The layout check of every change: from the record when given, else
  // from the controls; shows the result. FALSE when a value had to give way.
  virtual bool UpdateLayout(const PRINTSETTINGS* settings) = 0;
  // Stays open while a value has to give way or the focus is not on OK
  // (Enter in another field moves on); else stores and closes.
  void OnOK();

  // The chosen printer's page; the printer's own numbers unless a test
  // says otherwise.
  std::function<PRINTDEVICE()> m_queryPrinter;

  CTiledImage* m_pImage;
  PRINTSETTINGS* m_pSettings;
  CPrinterGroup* m_pPrinterGroup = nullptr;
  CPrintRangeGroup* m_pRange = nullptr;
  QLineEdit* m_pLeft = nullptr;
  QLineEdit* m_pRight = nullptr;
  QLineEdit* m_pTop = nullptr;
  QLineEdit* m_pBottom = nullptr;
  QLineEdit* m_pFootnote = nullptr;
  QLabel* m_pPrintArea = nullptr;
  QPushButton* m_pOk = nullptr;
  QPushButton* m_pCancel = nullptr;

protected:
  // image: the view's active layer; settings: the view's record, written
  // only on OK; printer: set up by the printer choice (may be null, then
  // only m_queryPrinter tells the page).
  CPrintDialogBase(const QString& title, CTiledImage* image, PRINTSETTINGS* settings, QPrinter* printer,
                   QWidget* parent);
  virtual void InitControls() = 0;
  virtual const PRINTDLGPAGE& PageData() const = 0;
  virtual void StoreSettings() = 0;

  // The shared controls, for the subclass's layout.
  QGroupBox* MarginsGroup();
  QGroupBox* CopiesGroup();
  QGridLayout* FootnoteRows();
  QHBoxLayout* ButtonRow();
  // Runs the layout check when these change.
  void WatchChanges(std::initializer_list<QLineEdit*> edits, std::initializer_list<QAbstractButton*> buttons,
                    std::initializer_list<QComboBox*> lists);
  // The shared controls into d, and back.
  void ReadPage(PRINTDLGPAGE& d) const;
  void ShowPage(PRINTDLGPAGE& d);
  int FocusId() const;
  PRINTDEVICE QueryPrinter() const;

  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

  bool m_bInitDone = false;
  bool m_bFilling = false;
};

class CMyPrintDialog : public CPrintDialogBase
{
public:
  CMyPrintDialog(CTiledImage* image, PRINTSETTINGS* settings, QPrinter* printer, QWidget* parent = nullptr);
  bool UpdateLayout(const PRINTSETTINGS* settings) override;

  CDesignPrintSettings m_data;

  QLineEdit* m_pOverlap = nullptr;
  QLabel* m_pOverlapLabel = nullptr;
  QComboBox* m_pZoomMode = nullptr;
  QLineEdit* m_pProportion = nullptr;
  QLabel* m_pProportionLabel = nullptr;
  QCheckBox* m_pRepeat = nullptr;
  QCheckBox* m_pColorLabel = nullptr;

protected:
  void InitControls() override;
  const PRINTDLGPAGE& PageData() const override { return m_data; }
  // The record, and the footnote's company name for the next print.
  void StoreSettings() override;

private:
  void ShowData(const PRINTDEVICE& dev);
};

// The view's design print dialog: TRUE when it ended with OK (the record
// and the printer then hold the choice).
bool RunDesignPrintDialog(PRINTSETTINGS& settings, CTiledImage* active, QPrinter* printer, QWidget* parent);
