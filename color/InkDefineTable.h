#pragma once
// CInkDefineTable: the inks known to the program, read once at start-up from
// the ink definition file "InkDefine.dat" and never changed afterwards.
//
// File layout (text; GBK for the title):
//   line 1      the title 墨水定义文件 (GBK bytes C4 AB CB AE B6 A8 D2 E5 CE C4 BC FE)
//   [DEFINE]    opens a block (any case, whole line after comment and tab removal)
//   name id kind [L a b]    one ink per row; more tokens are ignored
//   [/OPTION]   closes the block; lines outside blocks are ignored
// ';' starts a comment; tabs at the end of a line are dropped, spaces kept.
// L is stored as L x 2.55 truncated, a and b as value + 128, each modulo 256.
#include "color/TaggedTextReader.h"
#include "platform/core/Types.h"

#include <string>

struct InkDefineEntry
{
  int nKind = 0;  // 1 marks the inks the lookups use
  int nId = 0;    // the id images and colour files carry
  BYTE L = 0;     // lightness x 2.55
  BYTE a = 0;     // a + 128
  BYTE b = 0;     // b + 128
  char szName[13] = {};
};

class CInkDefineTable
{
public:
  static constexpr int MAX_INKS = 100;
  static constexpr int MAX_NAME = 12;
  static constexpr const char* FILE_NAME = "InkDefine.dat";

  CInkDefineTable() = default;

  // Reads the file; FALSE (after showing "Invalidate InkDefinition file!")
  // when it cannot be opened or its first line is not the title. Rows beyond
  // MAX_INKS are ignored and names are cut to MAX_NAME characters, so a long
  // file still starts the program with its first hundred inks.
  BOOL Load(const std::string& path = FILE_NAME);

  // Name of the first kind-1 ink with this id, or nullptr.
  const char* FindInkName(int id) const;
  int GetKind1Count() const { return m_nKind1Count; }
  const InkDefineEntry* GetKind1Inks() const { return m_aKind1Inks; }

  // The table of all inks; only tests read it.
  int GetInkCount() const { return m_nInkCount; }
  const InkDefineEntry* GetInks() const { return m_aInks; }

  // Where the failure message goes; the application installs a message box.
  // Without a handler the message is written to stderr.
  using MessageHandler = void (*)(const char* text);
  static MessageHandler SetMessageHandler(MessageHandler handler);

private:
  BOOL ReadDefineBlock(std::FILE* f, char* buf, int size);
  void AddRow(char* line, int len);
  static void Report();

  InkDefineEntry m_aInks[MAX_INKS];
  int m_nInkCount = 0;
  InkDefineEntry m_aKind1Inks[MAX_INKS];
  int m_nKind1Count = 0;
  CTaggedTextReader m_reader;
};
