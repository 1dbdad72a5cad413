#pragma once

#include "document/Geometry.h"
#include "document/itemList.h"

#include "merge/MergeRun.h"

#include <QString>

#include <memory>

namespace quillmark::bench {

// The pieces the benchmarks build their designs from. The designs must stay the same from run to
// run and from one version of these helpers to the next, or the figures stop comparing with
// earlier ones: change what a helper writes only together with every benchmark's baseline.

// A new design whose units are the screen's pixels (scale 1, origin 0) on a card of the given
// size in pixels.
void buildPixelDesign(document::itemList_t& design, const document::ScreenMetrics& screen, int cardWidth,
                      int cardHeight);

// Appends a point with its anchor (refX, refY) left at 0.
void addPoint(document::itemRec_t* r, int x, int y);
// Appends a point anchored where it lies, as the editing tools leave a point between changes;
// handles and transforms read the anchor.
void addAnchoredPoint(document::itemRec_t* r, int x, int y);

// Sets the item's box (minX ... maxY) to the extent of its points.
void fitPointBox(document::itemRec_t* r);

// Address labels of 30 to a Letter sheet (3 across, 10 down, 2 5/8 x 1 inches), with a name, a
// street, a town and a number on each as merge tokens; false when the page setup is refused.
bool makeAddressLabels(document::itemList_t& design, const document::ScreenMetrics& screen);
// A new design of business cards, 3.5 x 2 inches, 10 to a Letter sheet (the preset); false when
// the page setup is refused.
bool makeBusinessCards(document::itemList_t& design, const document::ScreenMetrics& screen);
// A data file of `records` addresses for them, at `path`.
QString writeAddressData(const QString& path, int records);

// A merge of `source` into `design` planned for its sheet as exported at `dpi`; null with
// `problem` set when it cannot be planned.
std::unique_ptr<merge::MergeRun> planMerge(document::itemList_t& design, merge::MergeSource& source,
                                           const document::ScreenMetrics& screen, int dpi, QString& problem);

} // namespace quillmark::bench
