#pragma once
// CChildFrame: the document window of both templates. It holds a dynamic
// splitter of up to 2 x 2 views and writes the caption: for a design, the
// active layer's size, memory, zoom, bit depth, repeat and resolution.
#include "platform/gui/Frame.h"

#include <optional>
#include <string>

class CSplitterWnd;
class CTiledImage;

// Captions longer than this are cut (at a character boundary).
constexpr size_t MAX_CAPTION = 1023;

// The caption of a frame whose document has the title (with the window
// number appended when above 0). A print-job title ("Job..." or ending in
// ".pjf" / ".ptf") stays plain, as does a design whose active slot holds no
// image (layer nullptr). std::nullopt: the caption stays as it is (a design
// without active layer).
std::optional<std::string> FormatFrameCaption(const std::string& title, int nWindow, bool hasActiveLayer,
                                              const CTiledImage* layer, int zoom);

class CChildFrame : public CMDIChildWnd
{
public:
  CChildFrame();
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL OnCreateClient(CCreateContext* pContext) override;
  void OnUpdateFrameTitle(BOOL bAddToTitle) override;

  CSplitterWnd* m_wndSplitter = nullptr;
};
