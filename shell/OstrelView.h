#pragma once
// COstrelView: the view of a design. Here it keeps the zoom the caption
// shows, tells the application which view is active, and draws the hair
// cross; composing and showing the layers comes with the design view itself.
#include "platform/gui/View.h"

#include <QPoint>

#include <list>

class COstrelDoc;

class COstrelView : public CView
{
public:
  COstrelView();
  ~COstrelView() override;

  COstrelDoc* GetDocument() const;
  void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
  // An XOR cross through a screen point in the rubber-band colour; drawing
  // it again at the same point removes it.
  void DrawHairCross(QPoint screenPoint);

  // 1 = 1:1, n >= 2 enlarges n:1, -n reduces 1:n.
  int m_nZoom = 1;
  // Indexes of the document's layers this view shows; only membership counts.
  std::list<int> m_visibleLayers;
};
