#pragma once
// The tool test harness (being built).
