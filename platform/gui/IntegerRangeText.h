#pragma once
// The framework's prompt for an integer field whose value lies outside its
// bounds, filled in with the bounds, in the current string language. Each
// dialog shows it in a box of its own choosing.
#include <string>

constexpr int AFX_IDP_PARSE_INT_RANGE = 61715; // "Please enter an integer between %1 and %2."

// The prompt with %1 and %2 replaced by low and high, written as plain
// decimal numbers.
std::string IntegerRangeText(int low, int high);
