#pragma once
// The outline engine's work file and its undo step.
//
// While a selection is present the engine traces only the selected pixels of
// its rectangle: before the trace it saves the rows of the rectangle grown by
// a margin to the work file and paints every unselected pixel with an index
// that occurs nowhere in the rectangle; after the trace it puts the rows back.
//
// Work file layout: no header; from offset 0 the rows of the grown rectangle,
// top row first, (right - left + 2 margin) bytes a row, one palette index a
// pixel, 255 where the grown rectangle lies outside the layer.
#include "platform/core/Types.h"

#include <cstdio>
#include <string>
#include <utility>

class COutlineEngine;

// The work file: made only by Create, new and private (mode 0600, never an
// existing file or link) in the program's temporary folder, and removed when
// it is closed or the object goes, on every path.
class COutlineWorkFile
{
public:
  COutlineWorkFile() = default;
  // Takes over an open stream; path (may be empty) is removed on Close.
  COutlineWorkFile(FILE* file, std::string path) : m_pFile(file), m_strPath(std::move(path)) {}
  ~COutlineWorkFile() { Close(); }
  COutlineWorkFile(const COutlineWorkFile&) = delete;
  COutlineWorkFile& operator=(const COutlineWorkFile&) = delete;

  // FALSE when no file could be made.
  BOOL Create();
  void Close();
  FILE* Get() const { return m_pFile; }
  const std::string& Path() const { return m_strPath; }

private:
  FILE* m_pFile = nullptr;
  std::string m_strPath;
};

// Without a selection: 10000, the file and the layer untouched. Otherwise
// saves the grown rectangle's rows, then paints the unselected pixels of the
// rectangle with the highest index the rectangle does not use (their marks
// 0) and returns it; 10000 when every index is used (nothing painted). A
// save that fails reports "Disk overflow" and returns -1 before any pixel is
// painted.
int SaveRectToUndoFile(COutlineEngine& engine, int left, int top, int right, int bottom, int margin,
                       COutlineWorkFile& file);
// Without a selection nothing is written. Otherwise clears the marks of the
// unselected pixels and puts the saved rows back; a row that cannot be read
// whole is not written, and the restore stops there with "Data error" and
// -1. The file is closed and removed in every case.
int RestoreRectFromUndoFile(COutlineEngine& engine, int left, int top, int right, int bottom, int margin,
                            COutlineWorkFile& file);
// One undo step over rows top..bottom - 1 and columns left..right - 1
// (clipped to the layer), one record, that holds them as they look with the marked pixels
// (value 319) in colour; the layer is the same afterwards.
void SaveRefillUndo(COutlineEngine& engine, int flag, int colour, int left, int top, int right, int bottom);
