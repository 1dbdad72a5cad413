#pragma once

#include <QImage>
#include <QSize>

namespace quillmark::stock {

struct StockTemplate;

// A sheet drawn small, for people to see that it is theirs: the paper in white with a grey edge
// and every label of every grid as its real outline (a disc with its hole, rounded corners),
// scaled to fit `area` with a margin around it. A null image for an area too small to show it.
QImage stockSheetPicture(const StockTemplate& sheet, QSize area);

} // namespace quillmark::stock
