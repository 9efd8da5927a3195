#include "tests/support/tools/ToolHarness.h"
