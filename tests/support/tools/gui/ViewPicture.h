#pragma once
// A picture of the harness view for looking at by eye: the composed layers
// where the view shows them, and the tool's feedback lines over them in XOR,
// as the screen would show them now.
#include "tests/support/tools/ToolHarness.h"

#include <QImage>
#include <QSize>

QImage ViewPicture(CToolBench& bench, QSize size);
