/*
 * Gives a new or opened document its first layer and tracks which layer is active. Both entry
 * points run the base class's handler first and end in AddLayer, which takes ownership of the raw
 * pointer; the destructor deletes the layers. SetActiveLayer stores -1 for an index outside the
 * list, and GetActiveLayer answers that with nullptr.
 */
#include "shell/OstrelDoc.h"

#include "imaging/TiledImage.h"
#include "shell/ErrorBoxes.h"
#include "shell/OstrelApp.h"

#include <memory>

COstrelDoc::COstrelDoc() = default;

COstrelDoc::~COstrelDoc()
{
  for (CTiledImage* layer : m_aLayers)
    delete layer;
}

BOOL COstrelDoc::OnNewDocument()
{
  if (!CDocument::OnNewDocument())
    return FALSE;
  COstrelApp& app = theApp();
  app.m_pNewDocument = this;
  if (CTiledImage* source = app.m_pNewImageSource)
  {
    // Cleared because this document is about to own the image; a second new document taking it too
    // would lead to a double delete.
    app.m_pNewImageSource = nullptr;
    source->m_bModified = TRUE;
    AddLayer(source, TRUE);
    return TRUE;
  }
  return RunCommand([&] {
    auto image = std::make_unique<CTiledImage>();
    // A 1-bit image is filled with 0, the other depths with 0xFFFFFF.
    image->Create(app.m_nNewWidth, app.m_nNewHeight, app.m_nNewBits, app.m_nNewBits == 1 ? 0 : 0xFFFFFF);
    image->m_nDpi = app.m_nNewResolution;
    AddLayer(image.release(), TRUE);
  });
}

BOOL COstrelDoc::OnOpenDocument(const char* path)
{
  if (!CDocument::OnOpenDocument(path))
    return FALSE;
  return RunCommand([&] {
    auto image = std::make_unique<CTiledImage>();
    image->LoadFile(path);
    AddLayer(image.release(), TRUE);
  });
}

void COstrelDoc::AddLayer(CTiledImage* layer, BOOL bMakeActive)
{
  if (!layer)
    return;
  m_aLayers.push_back(layer);
  m_nLayerCount = static_cast<int>(m_aLayers.size());
  if (bMakeActive)
    SetActiveLayer(m_nLayerCount - 1, TRUE);
}

int COstrelDoc::SetActiveLayer(int index, BOOL)
{
  int old = m_nActiveLayer;
  m_nActiveLayer = index >= 0 && index < m_nLayerCount ? index : -1;
  return old;
}

CTiledImage* COstrelDoc::GetActiveLayer() const
{
  return m_nActiveLayer >= 0 && m_nActiveLayer < m_nLayerCount ? m_aLayers[m_nActiveLayer] : nullptr;
}
