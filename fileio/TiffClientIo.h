#pragma once
// libtiff over the program's own files: the client I/O procedures that put a
// TIFF handle on a CImageFile's open file, or on a file of its own opened
// read-only. libtiff reports nothing to the user: its error and warning
// handlers are silent, and failures come back only as return values.
#include <tiffio.h>

#include <cstdint>

class CImageFile;

// A TIFF handle reading (and, with a write mode, writing) through file's open
// file, named name for libtiff; nullptr when libtiff refuses the file.
// Closing the handle leaves the file open.
TIFF* TiffOpenOnImageFile(CImageFile* file, const char* name, const char* mode);
// The same, named "TIFFDATA IMAGE".
TIFF* TiffOpenImageFile(CImageFile* file, const char* mode);
// Opens path read-only and puts a handle on it; nullptr when either fails.
// TIFFClose closes the file too.
TIFF* TiffOpenReadOnly(const char* path, const char* mode);

// Whether strip or tile strile of the open directory can decode to
// decodedBytes: its stored bytes lie in the file and are at least what the
// most compressible data of the directory's compression takes for that
// many bytes. Readers ask before they size a buffer by what a header
// claims, so that a small file cannot make them allocate for a large image
// its bytes could never fill.
bool TiffStrileCanHold(TIFF* tif, std::uint32_t strile, std::uint64_t decodedBytes);
