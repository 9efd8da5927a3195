#pragma once
// CWinApp: the application object of the framework. It owns the document
// templates and the main frame, keeps the recent-file list, sees every event
// of the user-interface thread before it is delivered (PreTranslateMessage)
// and runs the idle pass that updates bars and status panes.
#include "platform/gui/CmdTarget.h"

#include <memory>
#include <string>
#include <vector>

class CDocTemplate;
class CDocument;
class CMDIFrameWnd;
class QObject;
class QEvent;
class QLocale;
class QTranslator;

// The recent-file list, kept in the profile: section "Recent File List", keys
// "File1" (newest) to "File<n>", and the count in section "Recent File Count",
// key "File Count". Every change is written at once, so that everything that
// adds to the list (documents, print jobs) shares one list and never
// overwrites the others' entries with an older copy. Paths compare exactly.
class CRecentFileList
{
public:
  explicit CRecentFileList(int nSize = 8, const char* section = "Recent File List", const char* entryFormat = "File%d",
                           const char* countSection = "Recent File Count", const char* countKey = "File Count");
  void ReadList();
  void WriteList() const;
  // Moves path to the top (adding it when new, dropping the last entry when
  // the list is full).
  void Add(const std::string& path);
  // Removes the first entry equal to path; FALSE when it is not listed.
  BOOL Remove(const std::string& path);
  void RemoveAt(int nIndex);
  int GetCount() const { return static_cast<int>(m_entries.size()); }
  int GetSize() const { return m_nSize; }
  const std::string& operator[](int nIndex) const { return m_entries[nIndex]; }

private:
  int m_nSize;
  std::string m_strSection, m_strEntryFormat, m_strCountSection, m_strCountKey;
  std::vector<std::string> m_entries;
  int m_nWrittenKeys = 0; // keys File1..n that exist in the profile
};

class CWinApp : public CCmdTarget
{
public:
  CWinApp();
  ~CWinApp() override;

  virtual BOOL InitInstance() { return TRUE; }
  virtual int ExitInstance();
  // lCount counts the idle passes since the last event; TRUE asks for more.
  virtual BOOL OnIdle(long lCount);
  // Every event before delivery; TRUE consumes it. The base lets the main
  // frame translate accelerators.
  virtual BOOL PreTranslateMessage(QObject* target, QEvent* e);
  // The message loop; returns ExitInstance's result. A main window that is
  // already gone ends the program at once.
  int Run();
  // TRUE while Run's message loop runs. Only then may closing the main
  // window end it: a request to end a loop that does not run would end the
  // next one that starts (a modal dialog's) at once.
  BOOL IsRunning() const { return m_bRunning; }
  // Ask for an idle pass once the event queue is empty.
  void RequestIdle();

  CMDIFrameWnd* m_pMainWnd = nullptr; // owned: deleted by the destructor

  void AddDocTemplate(CDocTemplate* pTemplate); // takes ownership
  const std::vector<std::unique_ptr<CDocTemplate>>& GetDocTemplates() const { return m_templates; }
  CDocTemplate* GetDocTemplate(size_t index) const;
  // Opens a file through the first template. A file that an open document
  // of any template already holds (by any name: the paths are compared
  // resolved) is not read again: that document's window is activated and
  // the document returned.
  virtual CDocument* OpenDocumentFile(const char* path);
  BOOL SaveAllModified();
  void CloseAllDocuments(BOOL bEndSession);

  // Reads the recent-file list (nMaxMRU entries).
  void LoadStdProfileSettings(int nMaxMRU = 4);
  virtual void AddToRecentFileList(const std::string& path);
  CRecentFileList* GetRecentFileList() const { return m_pRecentFileList.get(); }

  // The toolkit's own texts (standard buttons, file dialogs, key names) and
  // its date and number display follow the program's language setting
  // (StringLanguage), not the desktop's. Without the toolkit's translation
  // files installed its texts stay English.
  void LoadToolkitTranslations(int language);

  void BeginWaitCursor();
  void EndWaitCursor();
  void RestoreWaitCursor();

protected:
  void OnAppExit();
  BOOL OnOpenRecentFile(UINT nID);
  void OnFilePrintSetup();

private:
  class CEventFilter;
  std::unique_ptr<CEventFilter> m_pFilter;
  std::vector<std::unique_ptr<CDocTemplate>> m_templates;
  std::unique_ptr<CRecentFileList> m_pRecentFileList;
  bool m_bIdlePending = false;
  BOOL m_bRunning = FALSE;
  std::unique_ptr<QTranslator> m_pToolkitTranslator;
  std::unique_ptr<QLocale> m_pDesktopLocale; // the default locale before the setting replaced it
};

CWinApp* AfxGetApp();
CMDIFrameWnd* AfxGetMainWnd();
