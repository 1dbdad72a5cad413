#pragma once

#include "document/Geometry.h"
#include "settings/Codes.h"
#include "settings/CustomLists.h"
#include "settings/PageSetupRecord.h"
#include "settings/PrinterCalibration.h"

#include <QString>

#include <array>
#include <cstdint>

namespace quillmark::settings {

// A default card area of new designs in one unit: origin x, origin y, width, height, each as
// the text the user gave and as the number last read from it.
struct strRect_t
{
    std::array<QString, 4> text;
    std::array<double, 4> value{};
};

// The grid densities and default card area of one unit.
struct defaultsRec_t
{
    QString gridXText;
    QString gridYText;
    double gridX = 0;
    double gridY = 0;
    strRect_t canvas;
};

// The bits of the `grid` setting. A "horizontal" grid is made of vertical gridlines.
namespace gridBit {
inline constexpr std::int32_t kVerticalSnap = 1 << 0;
inline constexpr std::int32_t kVerticalAnchors = 1 << 1;
inline constexpr std::int32_t kVerticalGridlines = 1 << 2;
inline constexpr std::int32_t kHorizontalSnap = 1 << 3;
inline constexpr std::int32_t kHorizontalAnchors = 1 << 4;
inline constexpr std::int32_t kHorizontalGridlines = 1 << 5;
inline constexpr std::int32_t kAll = 0x3F;
} // namespace gridBit

// The design header keeps the same six switches in the opposite order: horizontal gridlines,
// anchors, snap, then vertical gridlines, anchors, snap.
std::array<std::uint8_t, 6> gridFlagsFromSetting(std::int32_t grid);
std::int32_t gridSettingFromFlags(const std::uint8_t (&flags)[6]);

// The settings that group per unit.
struct defaults_t
{
    std::int32_t units = units::kInches;      // the application's unit
    double scaleX = 96.0;                     // canvas pixels per unit of `units`
    double scaleY = 96.0;
    std::int32_t angles = angleUnits::kDegrees;
    std::int32_t grid = gridBit::kHorizontalAnchors | gridBit::kVerticalAnchors;
    std::array<defaultsRec_t, 3> perUnit;     // by unit code 1..3: use forUnit()

    defaultsRec_t& forUnit(std::int32_t unitCode);
    const defaultsRec_t& forUnit(std::int32_t unitCode) const;
};

// The grid and default canvas texts of every unit become numbers. A text that does not parse
// keeps the number it had, and so does a density outside its range (gridDensityRange): a step
// that rounds to no pixel would put every gridline in one place and leave snapping with nothing
// to divide by.
void parseUnitDefaults(defaults_t& defaults);

// A shadow setting of new items: elevation, fade, lightness, 0..255 each.
struct shadowSetting_t
{
    std::uint8_t elevation = 0;
    std::uint8_t fade = 0;
    std::uint8_t lightness = 0;
    friend bool operator==(const shadowSetting_t&, const shadowSetting_t&) = default;
};

inline constexpr int kHintCount = 42;
inline constexpr int kReopenCount = 16;
// The longest time between two recovery copies of a design that goes on being edited.
inline constexpr std::int32_t kDefaultRecoveryMinutes = 3;
inline constexpr std::int32_t kMinRecoveryMinutes = 1;
inline constexpr std::int32_t kMaxRecoveryMinutes = 60;

// The application's parameters: every setting the program remembers between runs, held in
// memory while it runs. A new TParams holds the defaults; loadSettings() replaces them with what
// the store holds. Fields keep the names they are stored under.
struct TParams
{
    explicit TParams(const document::ScreenMetrics& metrics = document::screenMetrics());

    // Sets the application unit with its scales, the unit of every design type's page setup
    // except Digital Images, which stay in pixels, and of the custom slots not in use.
    void setApplicationUnits(std::int32_t unitCode);

    document::ScreenMetrics metrics;
    defaults_t defaults;

    // Line tool.
    std::int32_t lineColor = 0;
    double lineWidth = 0;                     // millimetres
    std::int32_t lineWidthTab = 0;
    std::int32_t linePattern = 0;
    std::int32_t linePatternTab = 0;          // slot 1..12 of a custom pattern, else 0
    std::int32_t lineFill = -2;
    double lineOutline = 0;                   // millimetres
    std::int32_t lineOutlineTab = 0;
    double lineDirection = -1;                // degrees, negative: any direction
    std::int32_t lineDirectionTab = 0;
    std::int32_t liplas = 0;

    // Text tool.
    std::int32_t tcolor = 0;
    QString tfont = QStringLiteral("Arial");
    std::int32_t tcharset = 0;
    std::int32_t tsize = 12;
    std::int32_t tsizetab = 4;
    std::int32_t tbold = 400;
    std::int32_t toptions = 16777216;         // italic, underline, strike-out, 4th byte = 1
    std::int32_t tangle = -10;                // tenths of a degree, negative: no fixed angle
    std::int32_t tangletab = 0;
    std::int32_t tdir = -1;                   // whole degrees, negative: follows the mouse
    std::int32_t txplas = 0;

    // Shape tools.
    std::int32_t polycolor = 0;
    std::int32_t polyfill = -1;
    double polywidth = 0;                     // millimetres
    std::int32_t polytab = 0;
    std::int32_t polysides = 5;
    std::int32_t polyshape = 0;
    std::int32_t polystate = 0;
    std::int32_t bpolyshape = 0;
    std::int32_t bpolystate = 0;
    std::int32_t poplas = 0;

    // Picture clips.
    std::int32_t clframe = 0;
    std::int32_t clshadw = 0;
    std::int32_t frcolor = 0;
    double frwidth = 0;                       // millimetres
    std::int32_t frplas = 0;

    shadowSetting_t shpict;
    shadowSetting_t shtext;
    shadowSetting_t shpoly;
    std::int32_t lgtdir = 0;                  // light from 0 top left .. 3 bottom right

    // Smart guides while items are moved or stretched: 1 on, 0 off.
    std::int32_t smartguides = 1;

    // Recovery copies of designs with unsaved changes: 1 on, 0 off, and the longest time in
    // minutes between two copies while the user goes on editing.
    std::int32_t recovery = 1;
    std::int32_t recoverymin = kDefaultRecoveryMinutes;

    // Files, folders and hints.
    std::array<QString, kReopenCount> reopen;
    QString docdir;
    QString picidr;
    std::int32_t picndx = 1;
    QString expdir;
    std::int32_t expndx = 1;                  // export type: 1 JPEG, 2 bitmap, 3 PNG, 4 PDF
    std::int32_t pdfkind = 1;                 // PDF: 1 every item as what it is, 2 one picture
    std::int32_t pdfpix = 40;                 // vector PDF: megapixels a picture keeps at most
    QString pressprofile;                     // CMYK profile of a PDF for the press; empty: the system's
    std::array<bool, kHintCount> hints;

    // Page setups.
    std::int32_t pspage = kDefaultRememberedDesignType;
    pagesetArr_t pageSetups;

    // How far each printer's prints are moved (prncal1 .. prncal16, the most recent first).
    PrinterCalibration calibration;

    // Start-up: whether the first-time setup was completed, and the number of the last failed
    // step of the file-type registration (0 when it succeeded).
    std::int32_t setupdone = 0;
    std::int32_t ddeins = 0;

    CustomLists custom;
};

} // namespace quillmark::settings
