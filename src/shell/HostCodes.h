#pragma once

namespace quillmark::shell {

enum class HostId { X, Y };   // TFormX, TFormY

// The panels a host window shows, by the code the host and its panel factories know them by.
enum class HostPanel : int {
    LineWeights = 9,
    LinePatterns = 10,
    Alignments = 11,
    GridSnapCurrent = 26,
    GridSnapNew = 27,
    TextAngles = 40,
    FontSizes = 41,
    InsertPicture = 51,
    PageSetup = 54,
    Preview = 57,
    FirstTimeSetup = 60,
    Shadows = 63,
    Speed = 64,
    PrintSelection = 66,     // print afterwards
    PreviewSelection = 67,   // preview afterwards
    PdfOptions = 68,
    PrintColours = 69,
    EditClip = 503,          // the clip editor on a clip of the design
    MultiplyClips = 510,     // the clip editor making copies of a clip
};
constexpr int code(HostPanel panel) { return static_cast<int>(panel); }

inline constexpr int kFirstTimeSetupCode = code(HostPanel::FirstTimeSetup);
inline constexpr int kInsertPictureCode = code(HostPanel::InsertPicture);
// The value that asks Page Setup for the active design; any other value is for new files. The
// caption alone cannot tell them apart: a design may be saved as "New Files".
inline constexpr int kPageSetupOfActiveDesign = 1;

} // namespace quillmark::shell
