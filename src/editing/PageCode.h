#pragma once

#include <cstdint>

namespace quillmark::document {
struct itemRec_t;
}

namespace quillmark::editing {

// Pages of the main window's left column, as the editing layer asks for them. The numbers are
// the page codes that the main window, its page history and the settings share.
enum class PageCode : std::int32_t {
    Pointer = 20,
    Mixed = 59,                // items of different kinds, or splines or curves of different closedness
    LineTool = 98,
    SelectedLine = 99,
    TriangleTool = 100,
    SquareTool = 101,
    RectangleTool = 102,
    CircleTool = 103,
    EllipseTool = 104,
    StarTool = 105,
    PieTool = 107,
    ArcTool = 108,
    SplineTool = 109,
    SolidTool = 110,
    CurveTool = 111,
    OblongTool = 112,
    PolygonTool = 199,
    SelectedTriangle = 200,
    SelectedSquare = 201,
    SelectedRectangle = 202,
    SelectedCircle = 203,
    SelectedEllipse = 204,
    SelectedStar = 206,
    SelectedPie = 207,
    SelectedArc = 208,
    SelectedSpline = 209,      // open or closed
    SelectedSolid = 210,
    SelectedCurve = 211,       // open or closed
    SelectedOblong = 212,
    SelectedPolygon = 299,
    TextTool = 300,
    SelectedText = 301,
    InsertPicture = 400,
    SelectedClip = 401,
    BarcodeTool = 402,
    SelectedBarcode = 403,
    FirstHint = 1024,          // the hint pages run from here...
    LastHint = 1080,           // ...to here
};

// The number of a page, where tables and ranges of page numbers need it.
constexpr std::int32_t code(PageCode page) { return static_cast<std::int32_t>(page); }

// The page that shows one item. `byFill` tells a solid from a spline and an oblong from a
// curve; without it every spline and curve shows the spline or curve page. Kinds without a
// page of their own give the mixed page.
PageCode pageOfItem(const document::itemRec_t& item, bool byFill);

} // namespace quillmark::editing
