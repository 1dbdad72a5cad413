#pragma once

#include "document/Geometry.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace quillmark::settings {

class SettingsStore;

// Every user list has twelve slots, A to L; lists number them 1..12.
inline constexpr int kSlotCount = 12;
QChar slotLetter(int slot);

// One custom line weight.
struct custThicknessRec_t
{
    double weightMm = 0;
    std::int32_t weightPx = 0;               // round(weightMm × horizontal pixels per mm)
    std::int32_t units = 3;                  // unit it was typed in: 1 pixels, 2 mm, 3 inches
    QString name;
    QString valueText = QStringLiteral("0"); // as typed
    std::uint8_t inUse = 0;                  // offered in the lists
    std::uint8_t justCreated = 0;            // select it the next time a list is filled
};

// One custom line pattern: dash, gap, dash, ... lengths.
struct custPatternRec_t
{
    std::int32_t units = 3;
    std::int32_t segmentCount = 0;           // leading segments with a non-zero length
    QString name;
    std::array<QString, 12> segmentTexts;    // as typed
    std::array<double, 12> segmentMm{};
    std::array<std::int32_t, 12> segmentPx{};
    std::uint8_t inUse = 0;
    std::uint8_t justCreated = 0;

    // The drawn and skipped lengths in use, in millimetres (a count out of range is clamped).
    std::vector<double> segmentsInUseMm() const;
};

// One custom shadow. Shadows are always kept and saved; showInMenu decides whether the lists
// offer them.
struct custShadowRec_t
{
    QString name;
    std::int32_t elevation = 85;             // 0..255 each
    std::int32_t fade = 85;
    std::int32_t lightness = 85;
    std::uint8_t reserved[2] = {0, 0};
    std::uint8_t showInMenu = 0;
};

// One custom line direction or text angle (degrees), or font size (points).
struct custDirectionRec_t
{
    double value = 0;
    std::int32_t units = 1;                  // angles: 1 degrees, 2 radians
    QString name;
    QString valueText;
    std::uint8_t inUse = 0;
    std::uint8_t justCreated = 0;
};

// The user's lists and the colour dialog's sixteen custom colours (texts as the dialog gives
// them; empty = unused).
struct CustomLists
{
    std::array<custThicknessRec_t, kSlotCount> weights;
    std::array<custPatternRec_t, kSlotCount> patterns;
    std::array<custShadowRec_t, kSlotCount> shadows;
    std::array<custDirectionRec_t, kSlotCount> directions;   // line directions
    std::array<custDirectionRec_t, kSlotCount> angles;       // text angles
    std::array<custDirectionRec_t, kSlotCount> sizes;        // font sizes
    std::array<QString, 16> dialogColors;
};

// The slots before anything is loaded: named "Weight A", "Pattern B", ..., none in use; weights
// and patterns in the application unit, angles and sizes in the angle unit.
CustomLists defaultCustomLists(std::int32_t applicationUnits, std::int32_t angleUnits);

// Each validation reads the typed text (fraction-aware: "1/2", "1/2\"", "0,5") and fills the
// converted values; false means the entry must not be offered.
//
// Weight: non-zero; the absolute value in the record's unit, within kLineWeightMm.
bool validateWeight(custThicknessRec_t& weight, const document::ScreenMetrics& metrics);
// Pattern: a non-zero first dash and a gap, no length beyond kPatternSegmentMm; segments that do
// not parse are left out.
bool validatePattern(custPatternRec_t& pattern, const document::ScreenMetrics& metrics);
// Angle: degrees or radians by the record's unit, within kAngleDegrees, brought into 0..360.
bool validateAngle(custDirectionRec_t& angle);
// Size: points, its absolute value within kFontSizePt; the unit is ignored.
bool validateSize(custDirectionRec_t& size);

// Taking a slot as the customization dialogs leave it: name and value trimmed, the entry
// validated, inUse set when it is valid and justCreated when it is the slot being edited.
// A double-quote anywhere in a weight (in a pattern's first dash) means inches: the marks are
// removed and the unit becomes inches. A size is a whole number of points; its sign is dropped.
bool acceptEditedWeight(custThicknessRec_t& weight, bool edited, const document::ScreenMetrics& metrics);
bool acceptEditedPattern(custPatternRec_t& pattern, bool edited, const document::ScreenMetrics& metrics);
bool acceptEditedAngle(custDirectionRec_t& angle, bool edited);
bool acceptEditedSize(custDirectionRec_t& size, bool edited);

// Why a slot as a customization dialog leaves it cannot be saved, in words for the user; empty
// when it can. An entry that will be offered needs a name (every shadow does, as all twelve are
// kept), and a value that reads as a number must lie in its range (settings/ValueRanges.h). The
// ways of removing an entry (a zero weight or first dash, an empty angle or size) and text that is
// no number at all are no problem: such an entry is simply not offered, as before.
QString editedWeightProblem(const custThicknessRec_t& weight, const document::ScreenMetrics& metrics);
QString editedPatternProblem(const custPatternRec_t& pattern, const document::ScreenMetrics& metrics);
QString editedAngleProblem(const custDirectionRec_t& angle);
QString editedSizeProblem(const custDirectionRec_t& size);
QString editedShadowProblem(const custShadowRec_t& shadow);

// The unit of the slots that are not in use follows the application's unit, as new slots take it
// when the lists are loaded; an entry in use keeps the unit it was typed in.
void useUnitInUnusedSlots(CustomLists& lists, std::int32_t applicationUnits);

// Reads the lists from their keys into `lists`, which holds the default slots. A slot that is
// absent, unreadable or invalid keeps its default. Returns false when a key could not be read.
bool loadCustomLists(CustomLists& lists, SettingsStore& store, const document::ScreenMetrics& metrics);
// Writes the slots in use (every shadow slot) over what the keys held. Returns false when some
// key could not be written; the other keys are still written.
bool saveCustomLists(const CustomLists& lists, SettingsStore& store);

} // namespace quillmark::settings
