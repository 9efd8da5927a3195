#include "shell/ErrorBoxes.h"

#include "platform/core/StringIds.h"
#include "platform/core/StringTable.h"
#include "platform/gui/MessageBox.h"

void ShowSystemError()
{
  AfxMessageBox(IDS_SYSTEM_ERROR, MB_OK);
}

void ShowErrorMessage(int nIDString)
{
  AfxMessageBox(nIDString, MB_OK);
}

void ShowMessage(const char* text)
{
  AfxMessageBox(std::string(text ? text : ""), MB_OK);
}

void ShowExceptionMessage(const CException* e)
{
  std::string text = e ? e->GetErrorMessage() : std::string();
  if (text.empty())
  {
    ShowSystemError();
    return;
  }
  if (text.size() > MAX_EXCEPTION_TEXT)
  {
    text.resize(MAX_EXCEPTION_TEXT);
    // Never end inside a UTF-8 sequence.
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80)
      text.pop_back();
    if (!text.empty() && (static_cast<unsigned char>(text.back()) & 0x80))
      text.pop_back();
  }
  AfxMessageBox(text, MB_OK);
}

void ShowMemoryError(const CMemoryException*)
{
  AfxMessageBox(IDS_OUT_OF_MEMORY, MB_OK);
}

int FileErrorStringId(int cause)
{
  return cause >= 0 && cause <= 14 ? IDS_FILE_CAUSE_FIRST + cause : IDS_FILE_ERROR;
}

void ShowFileError(const CFileException* e)
{
  AfxMessageBox(FileErrorStringId(e ? e->m_cause : -1), MB_OK);
}
