/*
 * Builds a document together with its frame and view from three factories, and keeps a list of the
 * resulting documents. Opening runs in a fixed order: document, frame with view, content, then the
 * first update and showing; a failure on the way destroys the frame and the document. Documents
 * take themselves off the list in their destructor, so loops that may close documents walk a copy.
 * The path helpers at the end decide when two names mean the same file.
 */
#include "platform/gui/DocTemplate.h"

#include "platform/core/StringTable.h"
#include "platform/gui/Document.h"
#include "platform/gui/Frame.h"
#include "platform/gui/View.h"
#include "platform/gui/WinApp.h"

#include <QWidget>

#include <algorithm>
#include <filesystem>

CDocTemplate::CDocTemplate(UINT nIDResource, DocFactory doc, FrameFactory frame, ViewFactory view)
  : m_nIDResource(nIDResource), m_newDoc(std::move(doc)), m_newFrame(std::move(frame)), m_newView(std::move(view))
{
}

CDocTemplate::~CDocTemplate()
{
  // Documents still open at exit go with their template.
  std::vector<CDocument*> docs = m_docs;
  for (CDocument* d : docs)
  {
    // With the back pointer cleared, the document's destructor does not call RemoveDocument on a
    // template that is going away. With auto-delete off, closing leaves the object alive, so the
    // delete below is the single one.
    d->m_pDocTemplate = nullptr;
    d->m_bAutoDelete = FALSE;
    d->OnCloseDocument();
    delete d;
  }
}

// Cuts one leading part per index step: for "A\nB\nC" and index 1, "A\n" is erased and "B"
// returned. An index past the last part gives an empty string.
std::string CDocTemplate::GetDocString(DocStringIndex index) const
{
  std::string s = LoadString(static_cast<int>(m_nIDResource));
  for (int i = 0; i < index; ++i)
  {
    size_t nl = s.find('\n');
    if (nl == std::string::npos)
      return "";
    s.erase(0, nl + 1);
  }
  return s.substr(0, s.find('\n'));
}

CDocument* CDocTemplate::CreateNewDocument()
{
  CDocument* doc = m_newDoc ? m_newDoc() : nullptr;
  if (doc)
    AddDocument(doc);
  return doc;
}

void CDocTemplate::AddDocument(CDocument* pDoc)
{
  pDoc->m_pDocTemplate = this;
  m_docs.push_back(pDoc);
}

void CDocTemplate::RemoveDocument(CDocument* pDoc)
{
  m_docs.erase(std::remove(m_docs.begin(), m_docs.end(), pDoc), m_docs.end());
  pDoc->m_pDocTemplate = nullptr;
}

CMDIChildWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther)
{
  CMDIFrameWnd* main = AfxGetMainWnd();
  if (!main || !m_newFrame)
    return nullptr;
  CCreateContext context;
  context.m_pCurrentDoc = pDoc;
  context.m_pNewDocTemplate = this;
  context.m_pNewViewClass = m_newView;
  context.m_pCurrentFrame = pOther;
  CMDIChildWnd* frame = m_newFrame();
  if (!frame)
    return nullptr;
  if (!frame->LoadFrame(m_nIDResource, main, &context))
  {
    // LoadFrame may fail after the frame has joined the MDI area and its view the document;
    // DestroyWindow undoes both.
    frame->DestroyWindow();
    return nullptr;
  }
  return frame;
}

// The number is the count of successful new documents plus one. OpenDocumentFile raises the count
// after OnNewDocument succeeds, so a failed attempt does not use up a number.
void CDocTemplate::SetDefaultTitle(CDocument* pDocument)
{
  std::string name = GetDocString(docName);
  if (name.empty())
    name = LoadString(AFX_IDS_UNTITLED);
  pDocument->SetTitle(name + std::to_string(m_nUntitledCount + 1));
}

void CDocTemplate::InitialUpdateFrame(CMDIChildWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible)
{
  std::vector<CView*> views;
  for (CView* v : pDoc->GetViews())
    if (v->GetParentFrame() == pFrame)
      views.push_back(v);
  // A frame finds its document through its active view, so one must be set before
  // UpdateFrameCounts can write captions. No notice is sent here; ActivateFrame leads to it later.
  if (!pFrame->GetActiveView() && !views.empty())
    pFrame->SetActiveView(views.front(), FALSE);
  for (CView* v : views)
    v->OnInitialUpdate();
  pDoc->UpdateFrameCounts();
  pFrame->ActivateFrame(bMakeVisible ? -1 : 0);
}

CDocument* CDocTemplate::OpenDocumentFile(const char* path, BOOL bMakeVisible)
{
  CDocument* doc = CreateNewDocument();
  if (!doc)
    return nullptr;
  // Until it is shown, a failure deletes the document here, not through its
  // last view.
  BOOL autoDelete = doc->m_bAutoDelete;
  doc->m_bAutoDelete = FALSE;
  CMDIChildWnd* frame = CreateNewFrame(doc, nullptr);
  auto fail = [&]() -> CDocument* {
    if (frame)
      frame->DestroyWindow();
    // The frame has to go first, since destroying it detaches its views from the document.
    // Deleting the document then also takes it off the template's list.
    delete doc;
    return nullptr;
  };
  if (!frame)
    return fail();
  if (!path)
  {
    SetDefaultTitle(doc);
    if (!doc->OnNewDocument())
      return fail();
    ++m_nUntitledCount;
  }
  else
  {
    if (!doc->OnOpenDocument(path))
      return fail();
    // The full path, so that a later open of the same file by another name
    // finds this document.
    doc->SetPathName(FullPath(path));
  }
  doc->m_bAutoDelete = autoDelete;
  InitialUpdateFrame(frame, doc, bMakeVisible);
  return doc;
}

CDocument* CDocTemplate::FindOpenDocument(const std::string& path) const
{
  for (CDocument* d : m_docs)
    if (SameFilePath(d->GetPathName(), path))
      return d;
  return nullptr;
}

std::string FullPath(const std::string& path)
{
  std::error_code ec;
  std::filesystem::path abs = std::filesystem::absolute(path, ec);
  // "/a/./b/../c" becomes "/a/c" by text alone, without following links. If no absolute path can
  // be formed, the name comes back unchanged.
  return ec ? path : abs.lexically_normal().string();
}

bool SameFilePath(const std::string& a, const std::string& b)
{
  if (a.empty() || b.empty())
    return false;
  std::error_code ec;
  // Compares the files themselves, so two hard links to one file match although their paths
  // differ.
  if (std::filesystem::equivalent(a, b, ec) && !ec)
    return true;
  // A file that is not there (yet) compares by its name.
  auto canonical = [](const std::string& p) {
    std::error_code e;
    std::filesystem::path c = std::filesystem::weakly_canonical(FullPath(p), e);
    return e ? std::filesystem::path(FullPath(p)) : c;
  };
  return canonical(a) == canonical(b);
}

// Stops at the first refusal; documents saved before it stay saved.
BOOL CDocTemplate::SaveAllModified()
{
  std::vector<CDocument*> docs = m_docs;
  for (CDocument* d : docs)
    if (!d->SaveModified())
      return FALSE;
  return TRUE;
}

void CDocTemplate::CloseAllDocuments(BOOL)
{
  // A copy, because closing an auto-delete document removes it from m_docs during the loop.
  std::vector<CDocument*> docs = m_docs;
  for (CDocument* d : docs)
    d->OnCloseDocument();
}
