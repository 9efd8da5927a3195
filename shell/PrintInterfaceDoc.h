#pragma once
// CPrintInterfaceDoc: the print-job document. It shares the design
// document's storage; the job itself comes with the print-job workspace.
#include "shell/OstrelDoc.h"

class CPrintInterfaceDoc : public COstrelDoc
{
};
