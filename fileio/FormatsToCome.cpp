// The formats the dispatch already names whose readers and writers are not in
// this build yet: TIFF (own strip reader and writer, colour-managed reading),
// JPEG, the tiled layer format (.zuf), the raw cache (.zut), the ink-channel
// TIFF (.zus), PostScript/EPS/PDF import and Photoshop files.
//
// Every entry point here refuses with IDS_NOT_SUPPORT_FORMAT. Each format
// that arrives takes its functions out of this file into a file of its own.
#include "fileio/ImageFile.h"

#include "platform/core/StringIds.h"

namespace {

[[noreturn]] void RefuseFormatNotBuilt()
{
  throw IDS_NOT_SUPPORT_FORMAT;
}

} // namespace

void CImageFile::ReadTiffInfo(const char*) { RefuseFormatNotBuilt(); }
void CImageFile::LoadTiff(const char*, CTiledImage*) { RefuseFormatNotBuilt(); }
void CImageFile::SaveTiff(const char*, CTiledImage*) { RefuseFormatNotBuilt(); }
void CImageFile::ReadJpegInfo(const char*) { RefuseFormatNotBuilt(); }
void CImageFile::LoadJpeg(const char*, CTiledImage*) { RefuseFormatNotBuilt(); }
void CImageFile::ReadZufInfo(const char*) { RefuseFormatNotBuilt(); }
void CImageFile::LoadZuf(const char*, CTiledImage*) { RefuseFormatNotBuilt(); }
void CImageFile::SaveZuf(const char*, CTiledImage*, int) { RefuseFormatNotBuilt(); }
void CImageFile::ReadZutInfo(const char*) { RefuseFormatNotBuilt(); }
void CImageFile::ReadZusInfo(const char*) { RefuseFormatNotBuilt(); }
void CImageFile::LoadZus(const char*, CTiledImage*) { RefuseFormatNotBuilt(); }
void CImageFile::SaveZus(const char*, CTiledImage*) { RefuseFormatNotBuilt(); }
void CImageFile::LoadPostScript(const char*, CTiledImage*) { RefuseFormatNotBuilt(); }
void CImageFile::LoadPsd(const char*, CTiledImage*) { RefuseFormatNotBuilt(); }
