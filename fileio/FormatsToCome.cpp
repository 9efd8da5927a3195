// The formats the dispatch already names whose readers are not in this build
// yet: PostScript/EPS/PDF import.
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

void CImageFile::LoadPostScript(const char*, CTiledImage*) { RefuseFormatNotBuilt(); }
