#pragma once
// CTaggedTextReader: the small line and token reader of the program's tagged
// text files (the ink definition file, the colour-block information file).
// It reads lines from a C stream into the caller's buffer, cuts comments and
// trailing tabs, and splits lines into tokens in place.
#include <cstdio>

class CTaggedTextReader
{
public:
  // Space, tab, carriage return and line feed separate tokens; no comment
  // characters.
  CTaggedTextReader();

  // Append n characters while the set holds fewer than 50 (the rest are
  // dropped); return the set's new size.
  int AddSeparators(const char* chars, int n);
  int AddCommentChars(const char* chars, int n);

  int IsSeparator(char c) const;

  // Reads up to a line feed or carriage return that follows at least one
  // character, up to size - 1 characters, or to the end of the file. Line ends
  // before the first character are skipped, so empty lines never come back.
  // Returns the number of characters stored (0 at the end of the file).
  int ReadLine(std::FILE* f, char* buf, int size);
  // Cuts the line at its first comment character, then drops trailing tabs.
  void StripComment(char* buf, int* len) const;
  // ReadLine followed by StripComment; returns the remaining length.
  int ReadCleanLine(std::FILE* f, char* buf, int size);
  // Turns every separator of buf[0..len) into a terminator and records where
  // each token starts. At most capacity positions are recorded; later tokens
  // of an overlong line are dropped, so the caller's array never overflows.
  void Tokenize(char* buf, int len, int* starts, int* count, int capacity = 100) const;

  static constexpr int MAX_CHARS = 50;

private:
  static int AddTo(char* set, int* size, const char* chars, int n);

  char m_szSeparators[MAX_CHARS];
  int m_nSeparators = 0;
  char m_szComments[MAX_CHARS];
  int m_nComments = 0;
};
