/*
 * Keeps a document's title, path and modified flag in step with the views and frames that show it,
 * and runs the save prompts. Views are linked both ways: AddView and RemoveView maintain the list
 * here and the pointer in the view. Losing the last view closes the document, and closing destroys
 * the frames, which remove their views; m_bClosing keeps these two paths from running into each
 * other. With m_bAutoDelete set, OnCloseDocument ends by deleting the object, so a caller must not
 * touch it afterwards.
 */
#include "platform/gui/Document.h"

#include "platform/core/StringTable.h"
#include "platform/gui/DocTemplate.h"
#include "platform/gui/Frame.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/View.h"
#include "platform/gui/WinApp.h"

#include <QApplication>
#include <QFileDialog>

#include <algorithm>

CDocument::CDocument()
{
  OnCommand(ID_FILE_CLOSE, [this] {
    if (SaveModified())
      OnCloseDocument();
  });
  OnCommand(ID_FILE_SAVE, [this] { DoFileSave(); });
  OnCommand(ID_FILE_SAVE_AS, [this] { DoSave(nullptr); });
}

CDocument::~CDocument()
{
  // Views can outlive the document, so their pointers to it are cleared.
  for (CView* v : m_views)
    v->m_pDocument = nullptr;
  if (m_pDocTemplate)
    m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(const std::string& title)
{
  m_strTitle = title;
  UpdateFrameCounts();
}

void CDocument::SetPathName(const std::string& path, BOOL bAddToMRU)
{
  m_strPathName = path;
  size_t slash = path.find_last_of('/');
  // "/home/x/part.dat" gives the title "part.dat"; a path without a slash is used whole.
  SetTitle(slash == std::string::npos ? path : path.substr(slash + 1));
  if (bAddToMRU && AfxGetApp())
    AfxGetApp()->AddToRecentFileList(path);
}

void CDocument::AddView(CView* pView)
{
  if (!pView || std::find(m_views.begin(), m_views.end(), pView) != m_views.end())
    return;
  m_views.push_back(pView);
  pView->m_pDocument = this;
}

// Removing the last view can delete this document through OnChangedViewList, so nothing may use it
// after that call.
void CDocument::RemoveView(CView* pView)
{
  auto it = std::find(m_views.begin(), m_views.end(), pView);
  if (it == m_views.end())
    return;
  m_views.erase(it);
  pView->m_pDocument = nullptr;
  OnChangedViewList();
}

void CDocument::OnChangedViewList()
{
  if (m_views.empty() && m_bAutoDelete && !m_bClosing)
  {
    OnCloseDocument();
    return;
  }
  UpdateFrameCounts();
}

void CDocument::UpdateAllViews(CView* pSender, long lHint, void* pHint)
{
  // A copy, so that a view added or removed by an OnUpdate handler does not upset the loop.
  std::vector<CView*> views = m_views;
  for (CView* v : views)
    if (v != pSender)
      v->OnUpdate(pSender, lHint, pHint);
}

void CDocument::UpdateFrameCounts()
{
  std::vector<CFrameWnd*> frames;
  for (CView* v : m_views)
    if (CFrameWnd* f = v->GetParentFrame(); f && std::find(frames.begin(), frames.end(), f) == frames.end())
      frames.push_back(f);
  int n = 0;
  for (CFrameWnd* f : frames)
  {
    // Two frames get 1 and 2; when one of them closes, the other returns to 0 and loses its
    // suffix.
    f->m_nWindow = frames.size() > 1 ? ++n : 0;
    f->OnUpdateFrameTitle(TRUE);
  }
}

BOOL CDocument::OnNewDocument()
{
  DeleteContents();
  m_strPathName.clear();
  SetModifiedFlag(FALSE);
  return TRUE;
}

BOOL CDocument::OnOpenDocument(const char*)
{
  DeleteContents();
  SetModifiedFlag(FALSE);
  return TRUE;
}

BOOL CDocument::OnSaveDocument(const char*)
{
  SetModifiedFlag(FALSE);
  return TRUE;
}

void CDocument::OnCloseDocument()
{
  if (m_bClosing)
    return;
  m_bClosing = TRUE;
  // Each frame takes its views with it.
  while (!m_views.empty())
  {
    CView* v = m_views.front();
    if (auto* frame = dynamic_cast<CMDIChildWnd*>(v->GetParentFrame()))
      frame->DestroyWindow();
    // Destroying the frame normally removes the view already. This covers a view without an MDI
    // child frame, or whose frame is already being destroyed; without it the loop would not end.
    if (!m_views.empty() && m_views.front() == v)
      RemoveView(v);
  }
  DeleteContents();
  // Reset for a document that is not deleted here, so that it can be closed again.
  m_bClosing = FALSE;
  if (m_bAutoDelete)
    delete this;
}

BOOL CDocument::SaveModified()
{
  if (!IsModified())
    return TRUE;
  // Without a slash, find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is the
  // name.
  std::string name = m_strPathName.empty() ? m_strTitle : m_strPathName.substr(m_strPathName.find_last_of('/') + 1);
  if (name.empty())
    name = LoadString(AFX_IDS_UNTITLED);
  std::string prompt = LoadString(AFX_IDP_ASK_TO_SAVE);
  if (size_t at = prompt.find("%1"); at != std::string::npos)
    prompt.replace(at, 2, name);
  switch (AfxMessageBox(prompt, MB_YESNOCANCEL))
  {
  case IDCANCEL:
    return FALSE;
  case IDYES:
    // A failed or cancelled save returns FALSE and so stops the close, just as Cancel does.
    return DoFileSave();
  default:
    return TRUE;
  }
}

BOOL CDocument::CanCloseFrame(CFrameWnd* pFrame)
{
  for (CView* v : m_views)
    if (v->GetParentFrame() != pFrame)
      return TRUE; // another frame still shows the document
  return SaveModified();
}

// A null or empty path asks for a file name, which needs a running QApplication; without one the
// save fails. With bReplace FALSE the document keeps its old path and title, as for saving a copy.
BOOL CDocument::DoSave(const char* path, BOOL bReplace)
{
  std::string target = path ? path : "";
  if (target.empty())
  {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
      return FALSE;
    QString chosen = QFileDialog::getSaveFileName(QApplication::activeWindow(), QString(),
                                                  QString::fromStdString(m_strPathName.empty() ? m_strTitle : m_strPathName));
    if (chosen.isEmpty())
      return FALSE;
    target = chosen.toStdString();
  }
  if (!OnSaveDocument(target.c_str()))
    return FALSE;
  if (bReplace)
    SetPathName(target);
  return TRUE;
}

BOOL CDocument::DoFileSave()
{
  return DoSave(m_strPathName.empty() ? nullptr : m_strPathName.c_str());
}
