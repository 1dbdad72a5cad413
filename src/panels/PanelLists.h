#pragma once

#include <QStringList>

#include <cstdint>

namespace quillmark::settings {
struct TParams;
}

namespace quillmark::panels {

// The instructions of every item page that shows selected items.
QStringList selectionInstructions();

// The line tool's second instruction, and the shape tools' that share it, with the item's word:
// where to start before the first click, where to end after it.
QString startOrEndInstruction(const QString& word, bool firstClickMade);

// A colour that one of the colour lists offers: the sixteen standard colours or the colour
// dialog's custom colours.
bool isListedColour(const settings::TParams& params, std::int32_t color);

} // namespace quillmark::panels
