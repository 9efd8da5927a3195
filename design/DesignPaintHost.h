#pragma once
// The design workspace as the paint engine sees it (CPaintHost): views,
// documents, layers, the status bar, cursors and message boxes. The first
// design view installs it as AppState().m_pPaintHost; the views register
// themselves so that a tool holding a view pointer can ask whether its
// window still exists.
#include "imaging/PaintHost.h"

class CAppState;

// Installs the host into state when no other host is installed.
void InstallDesignPaintHost(CAppState& state);
CPaintHost& DesignPaintHost();

// Live design views (the view constructor and destructor call these).
void RegisterDesignView(COstrelView* view);
void UnregisterDesignView(COstrelView* view);
BOOL IsLiveDesignView(const COstrelView* view);
