#pragma once

#include "document/Geometry.h"
#include "output/PdfFinish.h"

#include <QString>

#include <optional>

namespace quillmark::document {
class itemList_t;
struct itemRec_t;
} // namespace quillmark::document

namespace quillmark::output {

// The bleed a print shop asks for unless told otherwise: 1/8 inch for a design in inches, else
// 3 mm.
double defaultPrintShopBleedMm(const document::itemRec_t& header);

// The widest bleed a print-shop page takes.
inline constexpr double kMaxPrintShopBleedMm = 6.0;

// Room outside the bleed for the crop marks: a millimetre clear of the bleed, then the mark.
inline constexpr double kPrintShopMarksRoomMm = 6.5;

// A card design made into a print shop's page: one card a page, the page the card with its bleed
// on every side (and the marks' room outside that when asked), the design carried on into the
// bleed (Bleed.h).
// Makes `out` a copy of `design` (both sides, the shown one shown) laid out as a print-shop page,
// and `boxes` its PDF boxes: MediaBox the page, TrimBox the card, BleedBox the card with its
// bleed, in points from the lower left corner of the page Qt's writer makes of it (a little
// larger, since its pages are whole points: the finishing cuts it to the MediaBox). A merge is
// planned on `out`, one label a page. An empty string on success, else why it cannot be made: a
// design that is no card (a whole sheet, a digital image), a page in pixels, a bleed outside
// 0 .. kMaxPrintShopBleedMm.
QString printShopDesign(const document::itemList_t& design, double bleedMm, bool cropMarks,
                        document::itemList_t& out, PdfPageBoxes& boxes);

} // namespace quillmark::output
