#pragma once
// A combo box's texts as the settings keys take them.
#include <QComboBox>

#include <string>
#include <vector>

// The selected entry's text.
inline std::string ComboText(const QComboBox* list)
{
  return list->currentText().toStdString();
}

// Every entry's text, in list order.
inline std::vector<std::string> ComboEntries(const QComboBox* list)
{
  std::vector<std::string> entries;
  for (int i = 0; i < list->count(); ++i)
    entries.push_back(list->itemText(i).toStdString());
  return entries;
}
