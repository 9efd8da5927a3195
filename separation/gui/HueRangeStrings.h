#pragma once
// String-table ids of the hue-band dialog (268) and the colour-range dialog
// (308): captions, control texts and messages. The texts live in
// resources/strings/*.txt in each language.

// The colour-range dialog.
constexpr int IDS_RANGE_CAPTION = 62400;       // "Color Range"
constexpr int IDS_RANGE_HUE = 62401;           // "Hue"
constexpr int IDS_RANGE_SATURATION = 62402;    // "Saturation"
constexpr int IDS_RANGE_LIGHTNESS = 62403;     // "Lightness"
constexpr int IDS_RANGE_PREVIEW = 62404;       // "Preview" (both dialogs)
constexpr int IDS_RANGE_GRAY_DISPLAY = 62405;  // "Grayscale Display"
constexpr int IDS_RANGE_BLACK_PLATE = 62406;   // "Get Black Plate"
constexpr int IDS_RANGE_SAVE = 62407;          // "Save"
constexpr int IDS_RANGE_LOAD = 62408;          // "Load"
constexpr int IDS_RANGE_OK = 62409;            // "Ok"
constexpr int IDS_RANGE_CANCEL = 62410;        // "Cancel" (both dialogs)
constexpr int IDS_RANGE_SPX_FILTER = 62411;    // "Color separation data files (*.spx)"

// The hue-band dialog.
constexpr int IDS_HUEBAND_CAPTION = 62420;     // the dialog's title
constexpr int IDS_HUEBAND_SAVE_TO_FILE = 62421; // "Save To File"
constexpr int IDS_HUEBAND_BROWSE = 62422;      // "Browse"
constexpr int IDS_HUEBAND_CURVE = 62423;       // "Curve"
constexpr int IDS_HUEBAND_RESET = 62424;       // "Reset"
constexpr int IDS_HUEBAND_OK = 62425;          // "OK"
constexpr int IDS_HUEBAND_DEST_TITLE = 62426;  // "Select Dest File"
constexpr int IDS_HUEBAND_NO_DIRECTORY = 62427; // "Directory cannot be empty"
constexpr int IDS_HUEBAND_NO = 62428;          // "No"
constexpr int IDS_HUEBAND_TOTAL = 62429;       // "Total"
