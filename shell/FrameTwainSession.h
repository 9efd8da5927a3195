#pragma once
// CFrameTwainSession: the main frame's scanner connection. File > Acquire...
// (32933) enables the source and leaves it at state 5; the source's events
// reach the session through the frame's event filter, which offers every
// event to ProcessEvent while the connection is open (state 3 or higher) and
// drops those the source took. A transfer-ready event runs the memory
// transfer into a new design on the user-interface thread, behind a progress
// window whose Esc cancels it; afterwards the connection goes back to state
// 1. File > Select Source... (32934) always ends at state 1.
//
// The session lives as a child of the main frame, made on first use, and
// closes and unloads the source manager when the frame goes.
#include "platform/core/TwainSession.h"

#include <QObject>

#include <memory>

class CMainFrame;
class CTiledImage;

class CFrameTwainSession : public QObject, public CTwainSession
{
public:
  explicit CFrameTwainSession(QObject* frame);
  ~CFrameTwainSession() override;

  void OnTransferReady(TW_UINT16 message) override;
  void OnError(int stage) override;

  // The two menu commands.
  void OnAcquire(void* frame);
  void OnSelectSource(void* frame);

protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void* GetMainWindow() const override;
  void ShowMessage(int nStringId) override;
  // The acquired image, every row delivered: the first layer of a new
  // design. Throws IDS_SCAN_FAILURE when no design takes it.
  virtual void HandOver(std::unique_ptr<CTiledImage> image);

private:
  // The memory transfer; null after a cancel. Throws string ids.
  std::unique_ptr<CTiledImage> TransferImage();
  bool m_bInTransfer = false;
};

// The main frame's session (made on first use).
CFrameTwainSession* FrameTwainSession(CMainFrame* frame);

// Installs the runners of File > Acquire... and File > Select Source... and
// the SANE manager's dialogs; the second form takes them away again.
void InstallScannerCommands();
void RemoveScannerCommands();
// The SANE manager's dialogs those commands show.
class CSaneDialogs& SaneDialogs();
