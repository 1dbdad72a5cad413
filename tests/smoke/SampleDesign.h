#pragma once

#include <QString>

namespace quillmark::test {

// Writes a small greeting card (a framed sky with a sun, hills, trees, a star, a greeting in two
// lines of text) as a design file: what the screenshots show.
void writeSampleCard(const QString& path);

} // namespace quillmark::test
