/*
 * Maps one item's kind to the left-column page that shows it. Only splines and curves look at
 * their shapeState, and only when byFill is set.
 */
#include "editing/PageCode.h"

#include "document/itemRec.h"

namespace quillmark::editing {

namespace kind = document::kind;

PageCode pageOfItem(const document::itemRec_t& item, bool byFill)
{
    // Only shapeState 2 counts as filled, so a spline that is closed but not filled (state 1)
    // still gets the spline page.
    const bool filled = byFill && item.item.shapeState == 2;
    switch (item.item.kind) {
    case kind::kText: return PageCode::SelectedText;
    case kind::kLine: return PageCode::SelectedLine;
    case kind::kTriangle: return PageCode::SelectedTriangle;
    case kind::kSquare: return PageCode::SelectedSquare;
    case kind::kRectangle: return PageCode::SelectedRectangle;
    case kind::kCircle: return PageCode::SelectedCircle;
    case kind::kEllipse: return PageCode::SelectedEllipse;
    case kind::kPolygon: return PageCode::SelectedPolygon;
    case kind::kStar: return PageCode::SelectedStar;
    case kind::kPie: return PageCode::SelectedPie;
    case kind::kArc: return PageCode::SelectedArc;
    case kind::kSpline: return filled ? PageCode::SelectedSolid : PageCode::SelectedSpline;
    case kind::kCurve: return filled ? PageCode::SelectedOblong : PageCode::SelectedCurve;
    case kind::kPictureClip: return PageCode::SelectedClip;
    case kind::kBarcode: return PageCode::SelectedBarcode;
    // Any kind not listed above falls to the mixed page.
    default: return PageCode::Mixed;
    }
}

} // namespace quillmark::editing
