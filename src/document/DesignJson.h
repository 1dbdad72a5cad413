#pragma once

#include "document/itemList.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace quillmark::document {

// A design as JSON, for scripts and for inspecting files: every record with its block as hex,
// its text, points, gridlines and picture. dumpDesign() gives the picture's size and SHA-256,
// and its bytes as "pictureBase64", which is what buildDesign() takes.
QByteArray dumpDesign(const itemList_t& design);

// Builds records from JSON of the dump's shape into an empty list. Returns the reason when the
// JSON does not describe a design.
std::optional<QString> buildDesign(const QByteArray& json, itemList_t& design);

} // namespace quillmark::document
