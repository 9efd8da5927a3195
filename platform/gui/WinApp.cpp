/*
 * Runs the application around Qt's event loop. A filter on the Qt application object sees events
 * first: user input requests an idle pass, and key presses may become accelerators of the main
 * window. Opening a file first searches the open documents of all templates, then falls back to
 * the first template. The recent-file list treats the profile as the master copy and rereads it
 * before each change. Destruction order matters, since documents, frames and templates are closed
 * in turn while AfxGetApp still works.
 */
#include "platform/gui/WinApp.h"

#include "platform/core/Profile.h"
#include "platform/gui/DocTemplate.h"
#include "platform/gui/Document.h"
#include "platform/gui/Frame.h"
#include "platform/gui/HeldKeys.h"
#include "platform/gui/View.h"
#include "platform/gui/WaitCursor.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QTimer>
#include <QTranslator>
#include <QWidget>

#include <cstdio>

namespace {
CWinApp* g_pApp = nullptr;
}

CWinApp* AfxGetApp()
{
  return g_pApp;
}

CMDIFrameWnd* AfxGetMainWnd()
{
  return g_pApp ? g_pApp->m_pMainWnd : nullptr;
}

// ----------------------------------------------------------- CRecentFileList

CRecentFileList::CRecentFileList(int nSize, const char* section, const char* entryFormat, const char* countSection,
                                 const char* countKey)
  : m_nSize(nSize < 1 ? 1 : nSize), m_strSection(section), m_strEntryFormat(entryFormat),
    m_strCountSection(countSection), m_strCountKey(countKey)
{
}

namespace {
std::string EntryKey(const std::string& format, int n)
{
  // "File%d" with n = 3 gives "File3"; a key longer than 63 characters is cut off.
  char key[64];
  std::snprintf(key, sizeof key, format.c_str(), n);
  return key;
}
} // namespace

void CRecentFileList::ReadList()
{
  m_entries.clear();
  m_nWrittenKeys = 0;
  for (int i = 1; i <= m_nSize; ++i)
  {
    std::string v = GetProfileString(m_strSection.c_str(), EntryKey(m_strEntryFormat, i).c_str(), "");
    // Empty slots are skipped, closing gaps: with File1 and File3 set, the list has two entries
    // while m_nWrittenKeys is 3.
    if (!v.empty())
    {
      m_entries.push_back(v);
      m_nWrittenKeys = i;
    }
  }
}

void CRecentFileList::WriteList() const
{
  int n = GetCount();
  for (int i = 1; i <= n; ++i)
    WriteProfileString(m_strSection.c_str(), EntryKey(m_strEntryFormat, i).c_str(), m_entries[i - 1].c_str());
  // ReadList looks at all m_nSize slots, so a leftover entry would come back. With three entries
  // and a size of eight, File4 to File8 are written with null.
  for (int i = n + 1; i <= m_nSize; ++i)
    WriteProfileString(m_strSection.c_str(), EntryKey(m_strEntryFormat, i).c_str(), nullptr);
  WriteProfileInt(m_strCountSection.c_str(), m_strCountKey.c_str(), n);
}

void CRecentFileList::Add(const std::string& path)
{
  if (path.empty())
    return;
  // The list in the profile may have changed since it was read: add to that.
  ReadList();
  // An earlier entry for the same path is taken out, so that it moves to the top instead of
  // appearing twice.
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
    if (*it == path)
    {
      m_entries.erase(it);
      break;
    }
  m_entries.insert(m_entries.begin(), path);
  if (GetCount() > m_nSize)
    m_entries.resize(m_nSize);
  WriteList();
}

BOOL CRecentFileList::Remove(const std::string& path)
{
  ReadList();
  for (int i = 0; i < GetCount(); ++i)
    if (m_entries[i] == path)
    {
      m_entries.erase(m_entries.begin() + i);
      WriteList();
      return TRUE;
    }
  return FALSE;
}

void CRecentFileList::RemoveAt(int nIndex)
{
  if (nIndex < 0 || nIndex >= GetCount())
    return;
  // Copied because Remove rereads the list, which destroys the entry and may shift the indexes.
  std::string path = m_entries[nIndex];
  Remove(path);
}

// ------------------------------------------------------------------ CWinApp

class CWinApp::CEventFilter : public QObject
{
public:
  explicit CEventFilter(CWinApp* app) : m_pApp(app) {}

  bool eventFilter(QObject* target, QEvent* e) override
  {
    NoteHeldKeys(e);
    switch (e->type())
    {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::Wheel:
      m_pApp->RequestIdle();
      break;
    default:
      break;
    }
    // Returning true stops Qt from delivering the event to its target.
    return m_pApp->PreTranslateMessage(target, e) != 0;
  }

private:
  CWinApp* m_pApp;
};

CWinApp::CWinApp()
{
  g_pApp = this;
  m_pFilter = std::make_unique<CEventFilter>(this);
  // Events are filtered only if the Qt application object exists before this constructor runs.
  if (QCoreApplication::instance())
    QCoreApplication::instance()->installEventFilter(m_pFilter.get());
  OnCommand(ID_APP_EXIT, [this] { OnAppExit(); });
  OnCommandRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE16, [this](UINT id) { OnOpenRecentFile(id); });
  OnCommand(ID_FILE_PRINT_SETUP, [this] { OnFilePrintSetup(); });
}

CWinApp::~CWinApp()
{
  // The filter goes first, so that events sent while windows close no longer reach
  // PreTranslateMessage.
  if (QCoreApplication::instance())
    QCoreApplication::instance()->removeEventFilter(m_pFilter.get());
  LoadToolkitTranslations(-1);
  // Documents close (without asking) before their frames and templates go.
  CloseAllDocuments(TRUE);
  delete m_pMainWnd;
  m_pMainWnd = nullptr;
  m_templates.clear();
  if (g_pApp == this)
    g_pApp = nullptr;
}

int CWinApp::ExitInstance()
{
  return 0;
}

BOOL CWinApp::OnIdle(long lCount)
{
  // Bars are updated on pass 0 only, and FALSE ends the loop in RequestIdle after that pass.
  if (lCount == 0 && m_pMainWnd && !m_pMainWnd->IsDestroyed())
    m_pMainWnd->OnIdleUpdateCmdUI();
  return FALSE;
}

BOOL CWinApp::PreTranslateMessage(QObject* target, QEvent* e)
{
  // The isWidgetType test also makes the cast to QWidget below valid.
  if (e->type() != QEvent::KeyPress || !m_pMainWnd || m_pMainWnd->IsDestroyed() || !target->isWidgetType())
    return FALSE;
  // Accelerators belong to the main window and its bars; dialogs, panels and
  // open menus keep their keys.
  if (QApplication::activePopupWidget() || QApplication::activeModalWidget())
    return FALSE;
  if (static_cast<QWidget*>(target)->window() != m_pMainWnd)
    return FALSE;
  // A text field in a bar (the zoom combo, the position fields) keeps the
  // keys it edits with: "-" or "+" typed there is a sign, not Zoom Out or In,
  // and the arrows move its cursor. It claims them the way Qt's own
  // shortcuts ask a focused widget.
  auto* key = static_cast<QKeyEvent*>(e);
  QKeyEvent claim(QEvent::ShortcutOverride, key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                  static_cast<ushort>(key->count()));
  // Qt events start out accepted, so this is cleared to make acceptance mean that the widget
  // claimed the key. The sent event passes through the filter again, but its type is not KeyPress
  // and it returns at the first test.
  claim.ignore();
  QCoreApplication::sendEvent(target, &claim);
  if (claim.isAccepted())
    return FALSE;
  return m_pMainWnd->PreTranslateMessage(target, e);
}

int CWinApp::Run()
{
  // Closing the last window must not end the loop by itself.
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
    app->setQuitOnLastWindowClosed(false);
  if (m_pMainWnd && !m_pMainWnd->IsDestroyed())
  {
    // Queued before the loop starts, so the bars get a first update without waiting for input.
    RequestIdle();
    m_bRunning = TRUE;
    QApplication::exec();
    m_bRunning = FALSE;
  }
  return ExitInstance();
}

void CWinApp::RequestIdle()
{
  // Many requests share one timer: ten key events handled before it fires cause one idle run.
  if (m_bIdlePending || !QCoreApplication::instance())
    return;
  m_bIdlePending = true;
  // The filter is the timer's context object, so the callback is dropped if the application object
  // has been destroyed.
  QTimer::singleShot(0, m_pFilter.get(), [this] {
    // Cleared before OnIdle, so a request made during the pass queues another run. The limit of 16
    // stops an override that keeps returning TRUE from blocking the event queue.
    m_bIdlePending = false;
    for (long n = 0; n < 16 && OnIdle(n); ++n)
    {
    }
  });
}

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate)
{
  if (pTemplate)
    m_templates.emplace_back(pTemplate);
}

CDocTemplate* CWinApp::GetDocTemplate(size_t index) const
{
  return index < m_templates.size() ? m_templates[index].get() : nullptr;
}

CDocument* CWinApp::OpenDocumentFile(const char* path)
{
  // A file that is open already is not read a second time: two documents of
  // one file would each save over the other's changes. Its window comes to
  // the front instead.
  if (path && *path)
    for (auto& t : m_templates)
      if (CDocument* open = t->FindOpenDocument(path))
      {
        // A document without a view is still returned, but no window is activated.
        if (CView* view = open->GetFirstView())
          if (auto* frame = dynamic_cast<CMDIChildWnd*>(view->GetParentFrame()))
            frame->ActivateFrame();
        return open;
      }
  CDocTemplate* t = GetDocTemplate(0);
  return t ? t->OpenDocumentFile(path) : nullptr;
}

BOOL CWinApp::SaveAllModified()
{
  // The first template that returns FALSE ends the round, and later templates are not asked.
  for (auto& t : m_templates)
    if (!t->SaveAllModified())
      return FALSE;
  return TRUE;
}

void CWinApp::CloseAllDocuments(BOOL bEndSession)
{
  for (auto& t : m_templates)
    t->CloseAllDocuments(bEndSession);
}

void CWinApp::LoadStdProfileSettings(int nMaxMRU)
{
  // With nMaxMRU zero or less there is no list, and adding or opening recent files does nothing.
  m_pRecentFileList.reset();
  if (nMaxMRU > 0)
  {
    m_pRecentFileList = std::make_unique<CRecentFileList>(nMaxMRU);
    m_pRecentFileList->ReadList();
  }
}

void CWinApp::AddToRecentFileList(const std::string& path)
{
  if (m_pRecentFileList)
    m_pRecentFileList->Add(path);
}

void CWinApp::LoadToolkitTranslations(int language)
{
  if (m_pToolkitTranslator)
  {
    // Removed from the application before it is destroyed, as Qt holds only a pointer to it.
    QCoreApplication::removeTranslator(m_pToolkitTranslator.get());
    m_pToolkitTranslator.reset();
  }
  // Taken on the first call only, since QLocale() returns the replaced default once setDefault has
  // run.
  if (!m_pDesktopLocale)
    m_pDesktopLocale = std::make_unique<QLocale>();
  // -1 (the application going away) gives the desktop's settings back.
  if (language < 0)
  {
    QLocale::setDefault(*m_pDesktopLocale);
    return;
  }
  QLocale locale = language == 1   ? QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China)
                   : language == 2 ? QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan)
                                   : QLocale(QLocale::English, QLocale::UnitedStates);
  QLocale::setDefault(locale);
  if (language != 1 && language != 2)
    return;
  auto translator = std::make_unique<QTranslator>();
  const char* file = language == 1 ? "qtbase_zh_CN" : "qtbase_zh_TW";
  // Kept only if both loading and installing succeed; otherwise the local pointer deletes it.
  if (translator->load(QString::fromLatin1(file), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
      QCoreApplication::installTranslator(translator.get()))
    m_pToolkitTranslator = std::move(translator);
}

void CWinApp::BeginWaitCursor()
{
  DoWaitCursor(1);
}

void CWinApp::EndWaitCursor()
{
  DoWaitCursor(-1);
}

void CWinApp::RestoreWaitCursor()
{
  DoWaitCursor(0);
}

void CWinApp::OnAppExit()
{
  if (m_pMainWnd)
    m_pMainWnd->OnClose();
}

BOOL CWinApp::OnOpenRecentFile(UINT nID)
{
  if (!m_pRecentFileList)
    return FALSE;
  // Reread so that the index applies to the profile's current entries; ID_FILE_MRU_FILE1 is index
  // 0.
  m_pRecentFileList->ReadList();
  int index = static_cast<int>(nID - ID_FILE_MRU_FILE1);
  if (index < 0 || index >= m_pRecentFileList->GetCount())
    return FALSE;
  // Copied, because Remove rebuilds the list. A file that fails to open is dropped from it, and
  // the command still counts as handled.
  std::string path = (*m_pRecentFileList)[index];
  if (!OpenDocumentFile(path.c_str()))
    m_pRecentFileList->Remove(path);
  return TRUE;
}

void CWinApp::OnFilePrintSetup()
{
  QPrinter printer;
  QPageSetupDialog dialog(&printer, m_pMainWnd);
  dialog.exec();
}
