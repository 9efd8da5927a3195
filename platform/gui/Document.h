#pragma once
// CDocument: the data of one open file or new design, shown by one or more
// views. It keeps its title, its path and the modified flag, asks whether to
// save changes before it closes, and handles Close, Save and Save As.
#include "platform/gui/CmdTarget.h"

#include <string>
#include <vector>

class CView;
class CDocTemplate;
class CFrameWnd;

class CDocument : public CCmdTarget
{
public:
  CDocument();
  ~CDocument() override;

  const std::string& GetTitle() const { return m_strTitle; }
  virtual void SetTitle(const std::string& title);
  const std::string& GetPathName() const { return m_strPathName; }
  // Sets the path and makes the file name the title; adds the path to the
  // recent-file list when asked.
  virtual void SetPathName(const std::string& path, BOOL bAddToMRU = TRUE);

  BOOL IsModified() const { return m_bModified; }
  virtual void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }

  CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
  const std::vector<CView*>& GetViews() const { return m_views; }
  CView* GetFirstView() const { return m_views.empty() ? nullptr : m_views.front(); }
  void AddView(CView* pView);
  void RemoveView(CView* pView);
  void UpdateAllViews(CView* pSender, long lHint = 0, void* pHint = nullptr);
  // Numbers the frames of a document 1, 2, ... when it has more than one
  // (0 when it has one) and refreshes their captions.
  void UpdateFrameCounts();

  virtual BOOL OnNewDocument();
  virtual BOOL OnOpenDocument(const char* path);
  virtual BOOL OnSaveDocument(const char* path);
  // Closes every frame showing the document, then deletes it (auto-delete).
  virtual void OnCloseDocument();
  virtual void DeleteContents() {}
  // Asks "Save changes to <title>?" when modified: Yes saves, No goes on,
  // Cancel (or a failed save) returns FALSE.
  virtual BOOL SaveModified();
  // TRUE when the frame may close: only the last frame of a modified
  // document asks.
  virtual BOOL CanCloseFrame(CFrameWnd* pFrame);
  virtual BOOL DoSave(const char* path, BOOL bReplace = TRUE);
  virtual BOOL DoFileSave();

  BOOL m_bAutoDelete = TRUE;

protected:
  // Called when the last view goes away.
  virtual void OnChangedViewList();

private:
  friend class CDocTemplate;
  std::string m_strTitle;
  std::string m_strPathName;
  BOOL m_bModified = FALSE;
  CDocTemplate* m_pDocTemplate = nullptr;
  std::vector<CView*> m_views;
  BOOL m_bClosing = FALSE;
};
