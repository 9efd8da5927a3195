#pragma once
// CDocTemplate: ties a document class to its child frame and view classes and
// to its resources (menu, document strings). It creates documents with their
// frame and view, names new ones ("<doc name><n>") and keeps the list of its
// open documents.
#include "platform/core/Types.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CDocument;
class CView;
class CMDIChildWnd;
class CFrameWnd;

struct CCreateContext
{
  CDocument* m_pCurrentDoc = nullptr;
  class CDocTemplate* m_pNewDocTemplate = nullptr;
  std::function<CView*()> m_pNewViewClass;
  CFrameWnd* m_pCurrentFrame = nullptr;
};

class CDocTemplate
{
public:
  enum DocStringIndex
  {
    windowTitle,
    docName,
    fileNewName,
    filterName,
    filterExt,
    regFileTypeId,
    regFileTypeName,
  };

  using DocFactory = std::function<CDocument*()>;
  using FrameFactory = std::function<CMDIChildWnd*()>;
  using ViewFactory = std::function<CView*()>;

  // The document string is string nIDResource of the string table,
  // "\n"-separated in the order of DocStringIndex; the menu shown while one of
  // its frames is active is menu nIDResource.
  CDocTemplate(UINT nIDResource, DocFactory doc, FrameFactory frame, ViewFactory view);
  virtual ~CDocTemplate();
  CDocTemplate(const CDocTemplate&) = delete;
  CDocTemplate& operator=(const CDocTemplate&) = delete;

  UINT GetResourceID() const { return m_nIDResource; }
  std::string GetDocString(DocStringIndex index) const;

  // A new document (path nullptr) or the file at path, in a new frame; the
  // document's path is the file's full path. nullptr when creation,
  // OnNewDocument or OnOpenDocument fails. The application's
  // OpenDocumentFile looks for the file among the open documents first.
  virtual CDocument* OpenDocumentFile(const char* path, BOOL bMakeVisible = TRUE);
  // The open document whose path names the same file as path, or nullptr.
  CDocument* FindOpenDocument(const std::string& path) const;
  CDocument* CreateNewDocument();
  // A further frame on the document (Window > New Window).
  CMDIChildWnd* CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther);
  void InitialUpdateFrame(CMDIChildWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible = TRUE);
  virtual void SetDefaultTitle(CDocument* pDocument);

  const std::vector<CDocument*>& GetDocuments() const { return m_docs; }
  void AddDocument(CDocument* pDoc);
  void RemoveDocument(CDocument* pDoc);
  BOOL SaveAllModified();
  void CloseAllDocuments(BOOL bEndSession);

  const ViewFactory& GetViewFactory() const { return m_newView; }

private:
  UINT m_nIDResource;
  DocFactory m_newDoc;
  FrameFactory m_newFrame;
  ViewFactory m_newView;
  std::vector<CDocument*> m_docs;
  UINT m_nUntitledCount = 0;
};

using CMultiDocTemplate = CDocTemplate;

// The full path of a file name: absolute, without "." and ".." parts.
std::string FullPath(const std::string& path);
// Both names reach one file: their full paths agree once links are
// resolved, or they are the same existing file. Empty names match nothing.
bool SameFilePath(const std::string& a, const std::string& b);
