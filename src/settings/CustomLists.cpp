/*
 * Loads, checks, edits and saves the user's custom lists: line weights, dash patterns, shadows,
 * directions, angles, font sizes and dialog colours, each held in kSlotCount slots lettered from
 * A. Loading reads each slot's name, value and unit entries from the SettingsStore. Only a slot
 * that validates is copied in and marked inUse, and validation also fills the derived millimetres,
 * pixels, degrees or points. Edits go through the acceptEdited functions, which trim, may switch
 * to inches on a '"', validate and set inUse and justCreated. The edited...Problem functions rerun
 * this on a copy to find a message. Saving clears a key's slot entries and writes only slots in
 * use; shadows and colours are written in full.
 */
#include "settings/CustomLists.h"

#include "settings/Codes.h"
#include "settings/NumberText.h"
#include "settings/SettingsStore.h"
#include "settings/ValueRanges.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace quillmark::settings {

// The count is clamped to the array, so a negative count gives no segments and a count that is too
// large gives all of them.
std::vector<double> custPatternRec_t::segmentsInUseMm() const
{
    const int count = std::clamp(segmentCount, 0, int(segmentMm.size()));
    return {segmentMm.begin(), segmentMm.begin() + count};
}


using document::roundToInt;
using document::ScreenMetrics;

QChar slotLetter(int slot)
{
    // Slots are 1-based: slot 1 gives 'A', slot 2 gives 'B'.
    return QChar(u'A' + (slot - 1));
}

namespace {

QString slotName(const char16_t* word, int slot)
{
    return QString::fromUtf16(word) + u' ' + slotLetter(slot);
}

QString nameOf(const char* field, int slot)
{
    return QString::fromLatin1(field) + slotLetter(slot);
}

QString segmentName(int slot, int segment)
{
    // The segment number follows the letter: slot 2, segment 10 gives "valueB10".
    return nameOf("value", slot) + QString::number(segment);
}

// A length typed in a unit, as millimetres and whole screen pixels. In pixels the pixel count is
// what the user asked for, so it is rounded first and the millimetres follow from it.
void convertLength(double typed, std::int32_t unitCode, const ScreenMetrics& metrics, double& mm,
                   std::int32_t& px)
{
    // With 4 pixels per millimetre, 2.6 typed pixels become 3 px and 0.75 mm, and 0.5 inch becomes
    // 12.7 mm and round(50.8) = 51 px. Any unit code other than pixels or inches is taken as
    // millimetres.
    const double perMm = metrics.pixelsPerMmX();
    if (unitCode == units::kPixels) {
        px = roundToInt(typed);
        mm = px / perMm;
        return;
    }
    mm = unitCode == units::kInches ? typed * 25.4 : typed;
    px = roundToInt(mm * perMm);
}

// The slot's name, value text and unit, when all three read and the unit is in range.
struct SlotTexts
{
    QString name;
    QString value;
    std::int32_t units = -1;
};

std::optional<SlotTexts> readSlot(SettingsStore& store, const QString& key, int slot,
                                  std::int32_t highestUnit)
{
    const auto n = readText(store, key, nameOf("name", slot));
    const auto v = readText(store, key, nameOf("value", slot));
    if (!n || !v)
        return std::nullopt;
    // Units start at -1, so a slot without a unit entry fails the range test below.
    SlotTexts s{n->trimmed(), v->trimmed(), -1};
    // A unit of the wrong kind makes the slot unreadable; an absent one is -1, out of range.
    if (store.value(key, nameOf("units", slot))) {
        const auto u = readInteger(store, key, nameOf("units", slot));
        if (!u)
            return std::nullopt;
        s.units = *u;
    }
    // highestUnit is kInches for lengths and kRadians for directions, angles and sizes. A name or
    // value that is empty after trimming rejects the slot.
    if (s.name.isEmpty() || s.value.isEmpty() || s.units < 1 || s.units > highestUnit)
        return std::nullopt;
    return s;
}

void loadWeights(CustomLists& lists, SettingsStore& store, const ScreenMetrics& metrics)
{
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        const auto s = readSlot(store, storeKey::kWidths, slot, units::kInches);
        if (!s)
            continue;
        // The slot is edited on a copy, so a rejected entry leaves the record already in the list
        // (such as a default) as it was.
        custThicknessRec_t w = lists.weights[slot - 1];
        w.name = s->name;
        w.valueText = s->value;
        w.units = s->units;
        if (!validateWeight(w, metrics))
            continue;
        w.inUse = 1;
        lists.weights[slot - 1] = w;
    }
}

void loadPatterns(CustomLists& lists, SettingsStore& store, const ScreenMetrics& metrics)
{
    const QString& key = storeKey::kPatterns;
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        const auto n = readText(store, key, nameOf("name", slot));
        // Unlike readSlot, a pattern's unit must be present and read as an integer, or the slot is
        // skipped.
        const auto u = readInteger(store, key, nameOf("units", slot));
        if (!n || !u)
            continue;
        custPatternRec_t p = lists.patterns[slot - 1];
        p.name = n->trimmed();
        p.units = *u;
        bool readableSlot = true;
        for (int k = 1; k <= 12; ++k) {
            const QString segment = segmentName(slot, k);
            // A missing segment only clears its text. A segment that is present but does not read
            // as text rejects the whole slot.
            if (!store.value(key, segment)) {
                p.segmentTexts[k - 1].clear();
                continue;
            }
            const auto text = readText(store, key, segment);
            if (!text) {
                readableSlot = false;
                break;
            }
            p.segmentTexts[k - 1] = text->trimmed();
        }
        if (!readableSlot || p.name.isEmpty() || p.segmentTexts[0].isEmpty()
            || !units::isValid(p.units) || !validatePattern(p, metrics))
            continue;
        p.inUse = 1;
        lists.patterns[slot - 1] = p;
    }
}

void loadShadows(CustomLists& lists, SettingsStore& store)
{
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        const auto n = readText(store, storeKey::kShadows, nameOf("name", slot));
        const auto v = readInteger(store, storeKey::kShadows, nameOf("value", slot));
        if (!n || !v)
            continue;
        // One integer packs four bytes: elevation in bits 0–7, fade in 8–15, lightness in 16–23,
        // and the menu flag in the top byte, which counts only when it is exactly 1. Casting to
        // unsigned keeps a negative stored value's bit pattern. Shadows are taken without
        // validation and without setting inUse.
        const auto bits = static_cast<std::uint32_t>(*v);
        custShadowRec_t& s = lists.shadows[slot - 1];
        s.name = *n;
        s.elevation = bits & 0xFF;
        s.fade = (bits >> 8) & 0xFF;
        s.lightness = (bits >> 16) & 0xFF;
        s.showInMenu = ((bits >> 24) & 0xFF) == 1 ? 1 : 0;
    }
}

void loadDirections(std::array<custDirectionRec_t, kSlotCount>& records, const QString& key,
                    SettingsStore& store, bool sizes)
{
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        const auto s = readSlot(store, key, slot, angleUnits::kRadians);
        if (!s)
            continue;
        custDirectionRec_t d = records[slot - 1];
        d.name = s->name;
        d.valueText = s->value;
        d.units = s->units;
        // The sizes flag picks the point-size check instead of the angle check; both read units up
        // to radians.
        if (!(sizes ? validateSize(d) : validateAngle(d)))
            continue;
        d.inUse = 1;
        records[slot - 1] = d;
    }
}

void clearSlotValues(SettingsStore& store, const QString& key, bool segments)
{
    // Removes every slot's entries, used or not, so a slot taken out of use leaves no old name or
    // value behind.
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        store.remove(key, nameOf("name", slot));
        store.remove(key, nameOf("value", slot));
        store.remove(key, nameOf("units", slot));
        if (segments) {
            for (int k = 1; k <= 12; ++k)
                store.remove(key, segmentName(slot, k));
        }
    }
}

template<typename Records>
bool saveValueSlots(const Records& records, const QString& key, SettingsStore& store)
{
    // An unwritable key leaves the store untouched and reports false.
    if (!store.writable(key))
        return false;
    clearSlotValues(store, key, false);
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        const auto& s = records[slot - 1];
        if (!s.inUse)
            continue;
        store.setValue(key, nameOf("name", slot), s.name);
        store.setValue(key, nameOf("value", slot), s.valueText);
        store.setValue(key, nameOf("units", slot), s.units);
    }
    return true;
}

} // namespace

CustomLists defaultCustomLists(std::int32_t applicationUnits, std::int32_t angleUnits)
{
    CustomLists lists;
    // A default pattern's first segment is "0", which validatePattern rejects, so a default
    // pattern is not in use until it is edited. Directions and angles share the name "Angle".
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        custThicknessRec_t& w = lists.weights[slot - 1];
        w.name = slotName(u"Weight", slot);
        w.units = applicationUnits;
        custPatternRec_t& p = lists.patterns[slot - 1];
        p.name = slotName(u"Pattern", slot);
        p.units = applicationUnits;
        p.segmentTexts[0] = QStringLiteral("0");
        lists.shadows[slot - 1].name = slotName(u"Shadow", slot);
        for (auto* records : {&lists.directions, &lists.angles}) {
            (*records)[slot - 1].name = slotName(u"Angle", slot);
            (*records)[slot - 1].units = angleUnits;
        }
        lists.sizes[slot - 1].name = slotName(u"Size", slot);
        lists.sizes[slot - 1].units = angleUnits;
    }
    return lists;
}

bool validateWeight(custThicknessRec_t& w, const ScreenMetrics& metrics)
{
    const auto typed = parseFractionNumber(w.valueText);
    // A value that does not parse, or is zero, rejects the weight. The sign is dropped, so -2
    // counts as 2.
    if (!typed || *typed == 0)
        return false;
    convertLength(std::abs(*typed), w.units, metrics, w.weightMm, w.weightPx);
    return kLineWeightMm.contains(w.weightMm);
}

bool validatePattern(custPatternRec_t& p, const ScreenMetrics& metrics)
{
    // The derived arrays are reset, so values from an earlier validation cannot linger in segments
    // that are now empty.
    p.segmentMm.fill(0);
    p.segmentPx.fill(0);
    p.segmentCount = 0;
    // `leading` counts segments up to the first empty, unparsable or zero one. Later segments are
    // still converted and range-checked but not counted: texts "3", "2", "", "1" convert segments
    // 1, 2 and 4 and give a count of 2.
    bool leading = true;
    for (int k = 0; k < 12; ++k) {
        const QString& text = p.segmentTexts[k];
        const auto typed = text.trimmed().isEmpty() ? std::nullopt : parseFractionNumber(text);
        if (!typed || *typed == 0)
            leading = false;
        if (!typed)
            continue;
        if (k == 0 && *typed == 0)
            return false;
        convertLength(std::abs(*typed), p.units, metrics, p.segmentMm[k], p.segmentPx[k]);
        if (!kPatternSegmentMm.contains(p.segmentMm[k]))
            return false;
        if (leading)
            ++p.segmentCount;
    }
    // A pattern needs a positive first dash and a positive first space, so one segment alone never
    // validates.
    return p.segmentMm[0] > 0 && p.segmentMm[1] > 0;
}

bool validateAngle(custDirectionRec_t& a)
{
    if (a.valueText.trimmed().isEmpty())
        return false;
    const auto typed = parseFractionNumber(a.valueText);
    if (!typed)
        return false;
    // Radians are converted before the range check, so the range is always in degrees.
    double degrees = a.units == angleUnits::kRadians ? *typed * 180.0 / std::numbers::pi : *typed;
    if (!kAngleDegrees.contains(degrees))
        return false;
    // Into 0..360 the way repeated adding or subtracting of a full turn would bring it (so 720
    // stays a full turn, 360), without looping over a huge typed number.
    if (degrees < 0) {
        degrees = std::fmod(degrees, 360.0);
        degrees = degrees < 0 ? degrees + 360.0 : 0.0;
    } else if (degrees > 360) {
        degrees = std::fmod(degrees, 360.0);
        if (degrees == 0)
            degrees = 360.0;
    }
    if (!std::isfinite(degrees))
        return false;
    a.value = degrees;
    return true;
}

bool validateSize(custDirectionRec_t& s)
{
    if (s.valueText.trimmed().isEmpty())
        return false;
    const auto typed = parseFractionNumber(s.valueText);
    // Here a fractional size in points is accepted. acceptEditedSize, by contrast, takes only
    // whole numbers through parseInteger.
    if (!typed || !kFontSizePt.contains(std::abs(*typed)))
        return false;
    s.value = std::abs(*typed);
    return true;
}

namespace {

template<typename Record>
bool markAccepted(Record& r, bool valid, bool edited)
{
    // inUse follows validity, so a record edited into an invalid value leaves the lists.
    // justCreated is set only for a valid record from an edit.
    r.inUse = valid ? 1 : 0;
    r.justCreated = valid && edited ? 1 : 0;
    return valid;
}

} // namespace

bool acceptEditedWeight(custThicknessRec_t& w, bool edited, const ScreenMetrics& metrics)
{
    w.name = w.name.trimmed();
    w.valueText = w.valueText.trimmed();
    // A '"' anywhere in the value chooses inches: typing 0.5" stores 0.5 with the inch unit.
    if (w.valueText.contains(u'"')) {
        w.valueText.remove(u'"');
        w.units = units::kInches;
    }
    return markAccepted(w, validateWeight(w, metrics), edited);
}

bool acceptEditedPattern(custPatternRec_t& p, bool edited, const ScreenMetrics& metrics)
{
    p.name = p.name.trimmed();
    for (QString& text : p.segmentTexts)
        text = text.trimmed();
    if (p.segmentTexts[0].contains(u'"')) {
        p.segmentTexts[0].remove(u'"');
        p.units = units::kInches;
    }
    // An invalid unit rejects the pattern before its segments are converted.
    return markAccepted(p, units::isValid(p.units) && validatePattern(p, metrics), edited);
}

bool acceptEditedAngle(custDirectionRec_t& a, bool edited)
{
    a.name = a.name.trimmed();
    a.valueText = a.valueText.trimmed();
    return markAccepted(a, validateAngle(a), edited);
}

bool acceptEditedSize(custDirectionRec_t& s, bool edited)
{
    s.name = s.name.trimmed();
    s.valueText = s.valueText.trimmed();
    // Only whole numbers of points are accepted here; the sign is dropped.
    const auto points = parseInteger(s.valueText);
    const bool valid = points && kFontSizePt.contains(std::abs(double(*points)));
    if (valid)
        s.value = std::abs(double(*points));
    return markAccepted(s, valid, edited);
}

namespace {

// A length limit in the unit the user typed in, for a message: the unit's name in lower case.
QString lengthInUnit(double mm, std::int32_t unitCode, const ScreenMetrics& metrics)
{
    switch (unitCode) {
    // Pixels are shown with no decimals, the other units with rangeNumber's default formatting.
    case units::kPixels: return rangeNumber(mm * metrics.pixelsPerMmX(), 0) + QStringLiteral(" pixels");
    case units::kInches: return rangeNumber(mm / 25.4) + QStringLiteral(" inches");
    default: return rangeNumber(mm) + QStringLiteral(" millimeters");
    }
}

QString nameProblem(const QString& name)
{
    return name.trimmed().isEmpty() ? QStringLiteral("Enter a name for this entry: the lists show it by its name.")
                                    : QString();
}

} // namespace

QString editedWeightProblem(const custThicknessRec_t& weight, const ScreenMetrics& metrics)
{
    custThicknessRec_t w = weight;
    // Works on a copy, so the caller's record is not changed. When the value is accepted, the only
    // message left is for an empty name. A value that does not parse, or is zero, gets no message.
    if (acceptEditedWeight(w, false, metrics))
        return nameProblem(w.name);
    const auto typed = parseFractionNumber(w.valueText);
    if (!typed || *typed == 0)
        return {};
    return QStringLiteral("The thickness must be at most %1. Enter 0 to remove it from the lists.")
        .arg(lengthInUnit(kLineWeightMm.highest, w.units, metrics));
}

QString editedPatternProblem(const custPatternRec_t& pattern, const ScreenMetrics& metrics)
{
    custPatternRec_t p = pattern;
    if (acceptEditedPattern(p, false, metrics))
        return nameProblem(p.name);
    const auto first = parseFractionNumber(p.segmentTexts[0]);
    // No message when the first segment does not parse, is zero, or the unit is invalid.
    if (!first || *first == 0 || !units::isValid(p.units))
        return {};
    // Checks each segment in turn. A segment that is empty or does not parse is checked as 0 mm,
    // and the first one out of range gives the message.
    for (const QString& text : p.segmentTexts) {
        const auto typed = text.isEmpty() ? std::nullopt : parseFractionNumber(text);
        double mm = 0;
        std::int32_t px = 0;
        if (typed)
            convertLength(std::abs(*typed), p.units, metrics, mm, px);
        if (!kPatternSegmentMm.contains(mm))
            return QStringLiteral("A dash or space must be at most %1. Make the first dash 0 to remove the "
                                  "pattern from the lists.")
                .arg(lengthInUnit(kPatternSegmentMm.highest, p.units, metrics));
    }
    return {};
}

QString editedAngleProblem(const custDirectionRec_t& angle)
{
    custDirectionRec_t a = angle;
    if (acceptEditedAngle(a, false))
        return nameProblem(a.name);
    // A value that is empty or does not parse gets no message; only a parsed angle that is out of
    // range gets one.
    if (a.valueText.isEmpty() || !parseFractionNumber(a.valueText))
        return {};
    if (a.units == angleUnits::kRadians)
        return QStringLiteral("The angle must be from -%1 to %1 radians. Leave it empty to remove it from the lists.")
            .arg(rangeNumber(kAngleDegrees.highest * std::numbers::pi / 180.0));
    return QStringLiteral("The angle must be from %1 to %2 degrees. Leave it empty to remove it from the lists.")
        .arg(rangeNumber(kAngleDegrees.lowest), rangeNumber(kAngleDegrees.highest));
}

QString editedSizeProblem(const custDirectionRec_t& size)
{
    custDirectionRec_t s = size;
    if (acceptEditedSize(s, false))
        return nameProblem(s.name);
    if (!parseInteger(s.valueText))
        return {};
    return QStringLiteral("The font size must be a whole number of points from %1 to %2. Leave it empty to remove "
                          "it from the lists.")
        .arg(rangeNumber(kFontSizePt.lowest), rangeNumber(kFontSizePt.highest));
}

QString editedShadowProblem(const custShadowRec_t& shadow) { return nameProblem(shadow.name); }

void useUnitInUnusedSlots(CustomLists& lists, std::int32_t applicationUnits)
{
    // An invalid unit code changes nothing, and slots in use always keep their own unit.
    if (!units::isValid(applicationUnits))
        return;
    for (custThicknessRec_t& w : lists.weights)
        if (!w.inUse)
            w.units = applicationUnits;
    for (custPatternRec_t& p : lists.patterns)
        if (!p.inUse)
            p.units = applicationUnits;
}

bool loadCustomLists(CustomLists& lists, SettingsStore& store, const ScreenMetrics& metrics)
{
    loadWeights(lists, store, metrics);
    loadShadows(lists, store);
    loadPatterns(lists, store, metrics);
    loadDirections(lists.directions, storeKey::kDirections, store, false);
    loadDirections(lists.angles, storeKey::kAngles, store, false);
    loadDirections(lists.sizes, storeKey::kSizes, store, true);
    lists.dialogColors.fill(QString());
    // Colours are read as "colorA" to "colorP". Missing or empty entries leave that colour as a
    // null string.
    for (int i = 0; i < 16; ++i) {
        const auto text = readText(store, storeKey::kDialogColors, QStringLiteral("color") + QChar(u'A' + i));
        if (text && !text->isEmpty())
            lists.dialogColors[i] = *text;
    }
    // Whatever could be read has already been loaded, even when the result is false because some
    // key is unreadable.
    for (const QString& key : {storeKey::kWidths, storeKey::kShadows, storeKey::kPatterns,
                               storeKey::kDirections, storeKey::kAngles, storeKey::kSizes,
                               storeKey::kDialogColors}) {
        if (!store.readable(key))
            return false;
    }
    return true;
}

bool saveCustomLists(const CustomLists& lists, SettingsStore& store)
{
    // `ok` collects the failures. Each later save is written as call && ok, so a failed key never
    // short-circuits the keys after it.
    bool ok = saveValueSlots(lists.weights, storeKey::kWidths, store);

    if (store.writable(storeKey::kPatterns)) {
        const QString& key = storeKey::kPatterns;
        // Patterns also clear all twelve segment entries, and every slot in use then writes all
        // twelve, empty ones included.
        clearSlotValues(store, key, true);
        for (int slot = 1; slot <= kSlotCount; ++slot) {
            const custPatternRec_t& p = lists.patterns[slot - 1];
            if (!p.inUse)
                continue;
            store.setValue(key, nameOf("name", slot), p.name);
            store.setValue(key, nameOf("units", slot), p.units);
            for (int k = 1; k <= 12; ++k)
                store.setValue(key, segmentName(slot, k), p.segmentTexts[k - 1]);
        }
    } else {
        ok = false;
    }

    if (store.writable(storeKey::kShadows)) {
        for (int slot = 1; slot <= kSlotCount; ++slot) {
            const custShadowRec_t& s = lists.shadows[slot - 1];
            // Packs the bytes in the layout loadShadows reads. Any nonzero showInMenu is stored as
            // 1 in the top byte.
            const std::uint32_t bits = std::uint32_t(s.elevation & 0xFF)
                                       | std::uint32_t(s.fade & 0xFF) << 8
                                       | std::uint32_t(s.lightness & 0xFF) << 16
                                       | (s.showInMenu ? 1u << 24 : 0u);
            store.setValue(storeKey::kShadows, nameOf("name", slot), s.name);
            store.setValue(storeKey::kShadows, nameOf("value", slot), static_cast<std::int32_t>(bits));
        }
    } else {
        ok = false;
    }

    ok = saveValueSlots(lists.directions, storeKey::kDirections, store) && ok;
    ok = saveValueSlots(lists.angles, storeKey::kAngles, store) && ok;
    ok = saveValueSlots(lists.sizes, storeKey::kSizes, store) && ok;

    if (store.writable(storeKey::kDialogColors)) {
        for (int i = 0; i < 16; ++i) {
            const QString colorName = QStringLiteral("color") + QChar(u'A' + i);
            // Each colour entry is removed before writing, so an empty colour leaves no entry at
            // all.
            store.remove(storeKey::kDialogColors, colorName);
            if (!lists.dialogColors[i].isEmpty())
                store.setValue(storeKey::kDialogColors, colorName, lists.dialogColors[i]);
        }
    } else {
        ok = false;
    }
    return ok;
}

} // namespace quillmark::settings
