#pragma once
// COstrelDoc: the document of the design workspace; it owns the layers of a
// design and knows which one is active. What is here is what frames,
// captions and new designs need; the layer operations, the selection and
// opening and saving come with the design document itself.
#include "platform/gui/Document.h"

#include <vector>

class CTiledImage;

class COstrelDoc : public CDocument
{
public:
  COstrelDoc();
  ~COstrelDoc() override;

  // A new design: the application's new-image source when it has one,
  // otherwise a blank image of the new-image parameters.
  BOOL OnNewDocument() override;
  // One image file, loaded through the image-file subsystem.
  BOOL OnOpenDocument(const char* path) override;

  // Appends a layer the document then owns.
  void AddLayer(CTiledImage* layer, BOOL bMakeActive);
  int GetActiveLayerIndex() const { return m_nActiveLayer; }
  // Returns the previous active index; -1 means none.
  int SetActiveLayer(int index, BOOL bNotify);
  // The active layer's image, or nullptr.
  CTiledImage* GetActiveLayer() const;

  std::vector<CTiledImage*> m_aLayers; // owned
  int m_nLayerCount = 0;
  int m_nActiveLayer = -1;
};
