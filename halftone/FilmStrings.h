#pragma once
// String-table ids the film generators and the film catalogue throw or show.
// The texts live in resources/strings/*.txt.

constexpr int IDS_NOT_SEPARATED = 53;             // "Not Separated."
constexpr int IDS_FILM_SELECT_COLORS = 132;       // "Select Colors Please"
constexpr int IDS_FILM_UNSUPPORTED_REPEAT = 133;  // "Unsupport this repeat mode now"
constexpr int IDS_FILM_MASK_DEPTH = 134;          // "Only support 1 bit and 8 bits image masking now"
constexpr int IDS_FILM_NO_TD_MASK = 135;          // "Top-Down Masking does not exist"
constexpr int IDS_FILM_NO_LR_MASK = 136;          // "Left_Right Masking doesnot exist"
constexpr int IDS_FILM_OVERWRITE = 137;           // " File Already Exist, Overwrite it?"
constexpr int IDS_FILM_NO_DEST = 138;             // "No Dest File Specified"
constexpr int IDS_FILM_ONLY_PCX8 = 140;           // "Only Support Pcx Format 8-bit Color Image"
constexpr int IDS_FILM_ONLY_TIFF1 = 141;          // "Only Support Tiff Format 1-bit B/W Image"
constexpr int IDS_FILM_NO_SOURCE = 143;           // "Source File  must be specified"
constexpr int IDS_FILM_INCORRECT_DPI = 145;       // "Incorrect DPI"
constexpr int IDS_FILM_COVERAGE = 186;            // "Coverage : %d %%"
constexpr int IDS_FILM_LOADING = 194;             // "Loading  %s%s"
