#pragma once
// The colour code's view of Little CMS. The code was written against the
// library's first interface; Little CMS 2 keeps most of its calls under the
// same names, and this wrapper supplies what changed:
//
//  - pixel formats: the first interface's 16-bit Lab (TYPE_Lab_16, 0xA001A)
//    is the version-2 encoding (L 0..100 as 0..65280, a and b -128..127.996
//    as 0..65535); Little CMS 2 reads the same word as the version-4
//    encoding. MapFormat turns the old word into the format Little CMS 2
//    needs for the same bytes.
//  - transforms built with CreateTransform / CreateProofingTransform take
//    the old formats and flags (the flag values are the same in both
//    versions) and a null profile for the built-in Lab profile of the
//    connection space, as the first interface did.
//  - TakeProductName: the first interface's product name rule.
//  - BuildGamma: the first interface's 16-bit gamma table.
//  - errors: nothing of the library's text reaches the user; failed calls
//    return null (SilenceLittleCms installs a handler that does nothing).
//
// Transforms built here are shared read-only: any number of threads may run
// DoTransform on one transform at once.
#include <lcms2.h>

#include <cstdint>
#include <string>
#include <vector>

namespace lcms1 {

// The first interface's 16-bit Lab pixel word (version-2 encoding).
constexpr cmsUInt32Number TYPE_Lab_16_V1 = 0xA001A;

// Installs the silent error handler once per process.
void SilenceLittleCms();

// The Little CMS 2 format for the bytes an old-interface format word
// describes: 16-bit Lab becomes the version-2 Lab encoding; every other
// word is the same in both versions.
cmsUInt32Number MapFormat(cmsUInt32Number format);

// A transform from input to output in old-interface formats. A null
// profile on either side stands for the built-in Lab profile (D50). Null
// when Little CMS refuses.
cmsHTRANSFORM CreateTransform(cmsHPROFILE input, cmsUInt32Number inputFormat, cmsHPROFILE output,
                              cmsUInt32Number outputFormat, int intent, cmsUInt32Number flags);
cmsHTRANSFORM CreateProofingTransform(cmsHPROFILE input, cmsUInt32Number inputFormat, cmsHPROFILE output,
                                      cmsUInt32Number outputFormat, cmsHPROFILE proofing, int intent,
                                      int proofingIntent, cmsUInt32Number flags);

// The first interface's product name: manufacturer and model descriptions
// combined ("Model - Manufacturer", or the model alone when the
// manufacturer is missing, the model starts with the manufacturer's first
// eight characters or is longer than 30), else the profile description,
// else "{no name}". Empty for a null profile.
std::string TakeProductName(cmsHPROFILE profile);

// The first interface's gamma table: entries values of
// floor(pow(i / (entries - 1), gamma) x 65535 + 0.5). Empty when entries is
// below 2 or above 65530, or gamma is not positive.
std::vector<std::uint16_t> BuildGamma(int entries, double gamma);

} // namespace lcms1
