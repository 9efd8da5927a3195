/*
 * Scans through a TWAIN source and turns the delivered strips into a new design. The menu commands
 * find or create the frame's session and open the source manager; from then on an application-wide
 * event filter feeds events to the source. OnTransferReady reads the image, hands it to the
 * application and closes everything down again. Inside a transfer a failure is a thrown string id,
 * while a cancelled scan is a null image.
 */
#include "shell/FrameTwainSession.h"

#include "imaging/TiledImage.h"
#include "platform/core/StringIds.h"
#include "platform/core/TimedProgress.h"
#include "platform/gui/ErrorBoxes.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/ModalDialog.h"
#include "platform/gui/WinApp.h"
#include "shell/MainFrame.h"
#include "shell/MainFrameMenus.h"
#include "shell/OstrelApp.h"
#include "shell/ScannerDialogs.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

const DIALOGTEXT kScanning = {"Scanning", "正在扫描", "正在掃描"};

CSaneDialogs g_saneDialogs;

void* WindowOf(CMainFrame* frame)
{
  // The void pointer must hold the QWidget address, which can differ from the frame's own under
  // multiple inheritance.
  return static_cast<QWidget*>(frame);
}

} // namespace

// The frame is the parent and deletes the session. The filter sits on the application object, so
// it sees the events of every window.
CFrameTwainSession::CFrameTwainSession(QObject* frame) : QObject(frame)
{
  if (QCoreApplication* app = QCoreApplication::instance())
    app->installEventFilter(this);
}

CFrameTwainSession::~CFrameTwainSession()
{
  // The application object may already be gone at shutdown.
  if (QCoreApplication* app = QCoreApplication::instance())
    app->removeEventFilter(this);
  CloseSourceManager(nullptr);
  UnloadSourceManager();
}

bool CFrameTwainSession::eventFilter(QObject* watched, QEvent* e)
{
  // During a transfer the source's further events wait: a second Scan must
  // not start a transfer inside the running one.
  if (m_nState >= 3 && !m_bInTransfer && ProcessEvent(e))
    return true;
  return QObject::eventFilter(watched, e);
}

void* CFrameTwainSession::GetMainWindow() const
{
  return static_cast<QWidget*>(AfxGetMainWnd());
}

void CFrameTwainSession::OnError(int)
{
  AfxMessageBox(IDS_TWAIN_ERROR, MB_ICONINFORMATION);
}

void CFrameTwainSession::ShowMessage(int nStringId)
{
  AfxMessageBox(nStringId);
}

void CFrameTwainSession::OnAcquire(void* frame)
{
  if (IsAvailable())
  {
    SetParentWnd(frame);
    if (!OpenSourceManager(frame))
      OnError(0);
  }
  Acquire(frame);
}

void CFrameTwainSession::OnSelectSource(void* frame)
{
  if (IsAvailable())
  {
    SetParentWnd(frame);
    if (!OpenSourceManager(frame))
      OnError(0);
  }
  SelectSource(frame);
  // The manager is closed before it is unloaded; OnAcquire opens it again for a scan.
  CloseSourceManager(frame);
  UnloadSourceManager();
}

void CFrameTwainSession::OnTransferReady(TW_UINT16)
{
  m_bInTransfer = true;
  // An id thrown while reading or handing over is dealt with by RunCommand, so the steps below
  // still run and the flag is cleared.
  RunCommand([this] {
    if (std::unique_ptr<CTiledImage> image = TransferImage())
      HandOver(std::move(image));
  });
  // Steps back down through the TWAIN states: transfer, pending transfers, source, manager,
  // library.
  EndTransfer();
  ResetTransfers();
  DisableSource();
  CloseSourceManager(nullptr);
  UnloadSourceManager();
  m_bInTransfer = false;
}

void CFrameTwainSession::HandOver(std::unique_ptr<CTiledImage> image)
{
  COstrelApp* app = dynamic_cast<COstrelApp*>(AfxGetApp());
  if (!app)
    throw IDS_SCAN_FAILURE;
  // An image still waiting from before is freed first. The application then owns the new one, even
  // if creating the document fails.
  delete app->m_pNewImageSource;
  app->m_pNewImageSource = image.release();
  if (!app->NewImageDocument())
    throw IDS_SCAN_FAILURE;
}

std::unique_ptr<CTiledImage> CFrameTwainSession::TransferImage()
{
  // The image is described before any memory is taken, so unsupported formats are refused early.
  TW_IMAGEINFO info{};
  if (!CallSource(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info))
  {
    if (m_nLastRC == TWRC_CANCEL) // Esc while a device of unknown length was read
      return nullptr;
    throw IDS_SCAN_FAILURE;
  }
  const int bits = info.BitsPerPixel;
  if (bits != 1 && bits != 8 && bits != 24)
    throw IDS_SCAN_BITS;
  const int dpi = static_cast<int>(std::lround(TwainFix32ToDouble(info.XResolution)));
  TW_SETUPMEMXFER setup{};
  if (!CallSource(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup))
    throw IDS_SCAN_FAILURE;
  const int width = info.ImageWidth, height = info.ImageLength;
  if (width < 1 || height < 1)
    throw IDS_SCAN_FAILURE;

  // The new design's parameters are the scan's.
  if (COstrelApp* app = dynamic_cast<COstrelApp*>(AfxGetApp()))
  {
    app->m_nNewWidth = width;
    app->m_nNewHeight = height;
    app->m_nNewBits = static_cast<WORD>(bits);
    app->m_nNewResolution = dpi;
  }
  auto image = std::make_unique<CTiledImage>();
  image->Create(width, height, static_cast<WORD>(bits), bits == 1 ? 0 : 0xFFFFFF);
  image->m_nDpi = dpi;

  bool invertBits = false;
  RGBQUAD* palette = image->m_pPalette;
  if (info.PixelType == TWPT_BW)
  {
    TW_ONEVALUE flavor{TWTY_UINT16, TWPF_CHOCOLATE};
    TW_CAPABILITY cap{ICAP_PIXELFLAVOR, TWON_ONEVALUE, &flavor};
    // The palette below has white at index 0, but a chocolate source sends 0 for black, so its
    // bits are inverted. Only a clear answer of vanilla prevents that.
    invertBits = !CallSource(DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, &cap) || flavor.Item != TWPF_VANILLA;
    palette[0] = RGBQUAD{255, 255, 255, 0};
    palette[1] = RGBQUAD{0, 0, 0, 0};
  }
  else if (info.PixelType == TWPT_GRAY || info.PixelType == TWPT_PALETTE)
  {
    // The grey ramp comes first, so entries the source does not supply keep a defined colour.
    for (int i = 0; i < 256; ++i)
      palette[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    auto colors = std::make_unique<TW_PALETTE8>();
    if (info.PixelType == TWPT_PALETTE && CallSource(DG_IMAGE, DAT_PALETTE8, MSG_GET, colors.get()))
      for (int i = 0; i < std::min<int>(colors->NumColors, 256); ++i)
        palette[i] = RGBQUAD{colors->Colors[i].Channel3, colors->Colors[i].Channel2, colors->Colors[i].Channel1, 0};
  }

  // Bits rounded up to whole bytes: 1001 pixels at 1 bit take 126 bytes.
  const size_t rowBytes = (static_cast<size_t>(width) * static_cast<size_t>(bits) + 7) / 8;
  // Holds at least one full row, even when the source prefers less.
  std::vector<BYTE> buffer(std::max<size_t>(setup.Preferred, rowBytes));
  std::vector<BYTE> row(rowBytes);
  const std::string caption = DialogText(kScanning).toStdString();
  CTimedProgressCtrl progress(height, caption.c_str());
  int rowsWritten = 0;
  // Marks the rows received, so a row sent twice counts once and rowsWritten reaches height only
  // when none is absent.
  std::vector<bool> written(static_cast<size_t>(height));
  TW_UINT16 rc = TWRC_SUCCESS;
  do
  {
    // Filled anew for each strip, because the source writes its answer into the same record.
    TW_IMAGEMEMXFER mem{};
    mem.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
    mem.Memory.Length = static_cast<TW_UINT32>(buffer.size());
    mem.Memory.TheMem = buffer.data();
    CallSource(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &mem);
    // TWRC_XFERDONE arrives with the last strip, so its rows are still stored before the loop
    // ends.
    rc = m_nLastRC;
    if (rc != TWRC_SUCCESS && rc != TWRC_XFERDONE)
      break;
    // What the source says of its strip is checked against the image and the buffer.
    if (mem.BytesPerRow < rowBytes || mem.Columns != static_cast<TW_UINT32>(width) ||
        mem.YOffset > static_cast<TW_UINT32>(height) || mem.Rows > static_cast<TW_UINT32>(height) - mem.YOffset ||
        static_cast<size_t>(mem.Rows) * mem.BytesPerRow > buffer.size())
      throw IDS_SCAN_FAILURE;
    for (TW_UINT32 r = 0; r < mem.Rows; ++r)
    {
      // Source rows may be padded: the step is BytesPerRow, but only rowBytes are copied.
      const BYTE* src = buffer.data() + static_cast<size_t>(r) * mem.BytesPerRow;
      const int y = static_cast<int>(mem.YOffset + r);
      std::memcpy(row.data(), src, rowBytes);
      if (bits == 1)
      {
        if (invertBits)
          for (BYTE& b : row)
            b = static_cast<BYTE>(~b);
        image->WriteRowBits(row.data(), y);
      }
      else
      {
        if (bits == 24)
          for (size_t i = 0; i + 2 < rowBytes; i += 3)
            std::swap(row[i], row[i + 2]); // R, G, B into B, G, R
        image->WriteRow(row.data(), y);
      }
      if (!written[static_cast<size_t>(y)])
      {
        written[static_cast<size_t>(y)] = true;
        ++rowsWritten;
      }
    }
    // Esc discards the rows read so far.
    if (progress.Step(rowsWritten) == VK_ESCAPE)
      return nullptr;
  } while (rc == TWRC_SUCCESS);
  if (rc == TWRC_CANCEL)
    return nullptr;
  // Only a transfer that delivered every row makes a design.
  if (rc != TWRC_XFERDONE || rowsWritten != height)
    throw IDS_SCAN_FAILURE;
  image->m_bModified = TRUE;
  return image;
}

CFrameTwainSession* FrameTwainSession(CMainFrame* frame)
{
  // Found by name: the class has no meta-object of its own to find it by.
  const QString name = QStringLiteral("TwainSession");
  auto* session = dynamic_cast<CFrameTwainSession*>(frame->findChild<QObject*>(name, Qt::FindDirectChildrenOnly));
  if (!session)
  {
    // Created on first use and kept as the frame's child, so later commands share one session.
    session = new CFrameTwainSession(frame);
    session->setObjectName(name);
  }
  return session;
}

void InstallScannerCommands()
{
  SetSaneUserInterface(&g_saneDialogs);
  SetMenuCommandRunner(32933, [](CMainFrame* frame) { FrameTwainSession(frame)->OnAcquire(WindowOf(frame)); });
  SetMenuCommandRunner(32934, [](CMainFrame* frame) { FrameTwainSession(frame)->OnSelectSource(WindowOf(frame)); });
}

CSaneDialogs& SaneDialogs()
{
  return g_saneDialogs;
}

void RemoveScannerCommands()
{
  // The commands go first, so neither can start a scan after the dialogs are detached.
  SetMenuCommandRunner(32933, nullptr);
  SetMenuCommandRunner(32934, nullptr);
  SetSaneUserInterface(nullptr);
}
