#pragma once

#include <cstdint>

namespace quillmark::settings {

// Measuring units, as stored in settings, page setups and design headers.
namespace units {
inline constexpr std::int32_t kPixels = 1;
inline constexpr std::int32_t kMillimeters = 2;
inline constexpr std::int32_t kInches = 3;
constexpr bool isValid(std::int32_t u) { return u >= kPixels && u <= kInches; }
} // namespace units

// Design types. 6, 7 and 8 keep their codes and storage slots but are never offered; a design
// carrying one of them behaves like an illustration. 0 in a design means none chosen yet.
namespace designType {
inline constexpr std::int32_t kNone = 0;
inline constexpr std::int32_t kIllustrations = 1;
inline constexpr std::int32_t kPostcards = 2;
inline constexpr std::int32_t kGreetingCards = 3;
inline constexpr std::int32_t kBusinessCards = 4;
inline constexpr std::int32_t kLabels = 5;
inline constexpr std::int32_t kDiscLabels = 6;
inline constexpr std::int32_t kJewelCaseInserts = 7;
inline constexpr std::int32_t kDvdCaseInserts = 8;
inline constexpr std::int32_t kDigitalImages = 9;
inline constexpr std::int32_t kBrochures = 10;
inline constexpr std::int32_t kTentCards = 11;
inline constexpr std::int32_t kCount = 11;
constexpr bool isValid(std::int32_t t) { return t >= 1 && t <= kCount; }
} // namespace designType

namespace orientation {
inline constexpr std::int32_t kPortrait = 1;
inline constexpr std::int32_t kLandscape = 2;
} // namespace orientation

// Unit of angle entries.
namespace angleUnits {
inline constexpr std::int32_t kDegrees = 1;
inline constexpr std::int32_t kRadians = 2;
} // namespace angleUnits

} // namespace quillmark::settings
