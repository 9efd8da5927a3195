#pragma once
// The scanner's dialogs over the SANE source manager: Select Source (the
// devices SANE finds, the choice becomes the manager's default) and the
// non-modal source dialog (mode, depth, resolution and scan area of the open
// device) that stands in for a TWAIN source's own interface. The source
// dialog never calls the session: its Scan posts the transfer-ready event and
// its closing the close request, both to the window that owns the connection,
// where the main frame's event filter hands them to ProcessEvent.
#include "platform/core/SaneSource.h"

#include <QDialog>
#include <QEvent>
#include <QPointer>

#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QPushButton;
class QTreeWidget;

// An event the source posts: MSG_XFERREADY or MSG_CLOSEDSREQ.
class CTwainSourceEvent : public QEvent
{
public:
  explicit CTwainSourceEvent(TW_UINT16 message) : QEvent(EventType()), m_nMessage(message) {}
  static QEvent::Type EventType();
  TW_UINT16 m_nMessage;
};

class CSelectSourceDlg : public QDialog
{
public:
  CSelectSourceDlg(const std::vector<SANEDEVICEINFO>& devices, int current, QWidget* parent);
  // The chosen row, -1 for none.
  int GetSelection() const;
  QTreeWidget* List() const { return m_pList; }

private:
  QTreeWidget* m_pList;
  QPushButton* m_pOk;
};

class CScanSourceDlg : public QDialog
{
public:
  // target receives the posted events (the application when null).
  CScanSourceDlg(CSaneSourceOptions& options, QObject* target, QWidget* parent);
  // Reads the device's options again (a change may change others).
  void Refresh();
  // Once the source is disabled its dialog posts nothing more.
  void Detach() { m_bDetached = true; }
  // Controls by option name, for tests.
  QComboBox* Choice(const char* name) const;
  QDoubleSpinBox* Number(const char* name) const;
  QPushButton* ScanButton() const { return m_pScan; }
  QPushButton* CloseButton() const { return m_pClose; }
  CSaneSourceOptions& GetOptions() const { return m_options; }

protected:
  void closeEvent(QCloseEvent* e) override;
  void reject() override;

private:
  void Post(TW_UINT16 message);
  CSaneSourceOptions& m_options;
  QPointer<QObject> m_pTarget;
  QGridLayout* m_pGrid;
  QPushButton* m_pScan;
  QPushButton* m_pClose;
  bool m_bDetached = false;
  bool m_bRefreshing = false;
};

// The dialogs as the SANE source manager's user interface.
class CSaneDialogs : public CSaneUserInterface
{
public:
  int SelectSource(const std::vector<SANEDEVICEINFO>& devices, int current) override;
  bool EnableSource(CSaneSourceOptions& options, void* parent, bool showUI) override;
  void DisableSource() override;
  TW_UINT16 SourceMessage(void* event) override;
  // The source dialog while the source is enabled.
  CScanSourceDlg* GetSourceDialog() const { return m_pSource; }

private:
  QPointer<CScanSourceDlg> m_pSource;
};
