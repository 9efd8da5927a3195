#pragma once
// The library's registration: the runners of Image Metric (20099), Page
// Setup (20077) and Print Marks Set (20167), and the Align and Interval
// panel's builder; and the program's length unit as the layout dialogs
// show it.
#include <QString>

void RegisterJobsGui();

// The unit text ("mm", "cm", "inch") of CAppState::m_nUnits.
QString LayoutUnitText(int nUnits);
// The program's unit setting (cm, the layout's own unit, when there is no
// application).
int LayoutUnits();
