/*
 * Loads the prompt; each arg call then fills the lowest-numbered marker left.
 */
#include "platform/gui/IntegerRangeText.h"

#include "platform/core/StringTable.h"

#include <QString>

std::string IntegerRangeText(int low, int high)
{
  return QString::fromStdString(LoadString(AFX_IDP_PARSE_INT_RANGE)).arg(low).arg(high).toStdString();
}
