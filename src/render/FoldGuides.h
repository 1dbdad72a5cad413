#pragma once

#include <QLine>
#include <QPoint>
#include <QRect>
#include <QString>

#include <vector>

class QPainter;

namespace quillmark::render {

// What a panel of a folded card becomes once the card is folded with its printed side out.
enum class PanelRole { Front, Back, Inside };
QString panelRoleText(PanelRole role);

struct FoldPanel
{
    QRect rect;                   // where the panel lies on the sheet
    PanelRole role = PanelRole::Front;
    bool upsideDown = false;      // it reads turned half a turn once folded
    friend bool operator==(const FoldPanel&, const FoldPanel&) = default;
};

// The folds of one or more cards and what each of their panels is. These are guides for the
// person designing: drawn over the canvas, the print-area selection and the preview, never into
// anything that is printed or exported.
struct FoldGuides
{
    std::vector<QLine> folds;
    std::vector<FoldPanel> panels;

    bool empty() const { return folds.empty(); }
    void append(const FoldGuides& other);
    friend bool operator==(const FoldGuides&, const FoldGuides&) = default;
};

// The guides of one card whose pixels are `card`, folded at column `fold.x()` when `columnFold`
// and at row `fold.y()` when `rowFold` (the fold's own pixels belong to neither panel). Only the
// printed side of the sheet is labelled, as it lies:
// - folded once down the middle: the right half is the front, the left half the back;
// - folded once across: the bottom half is the front, the top half the back, upside down, so that
//   it reads the right way round once turned over the fold;
// - folded twice: the bottom right quarter is the front, the bottom left the back, and the top
//   half, upside down, is the inside the card opens to.
// A single fold leaves the inside on the other side of the paper, so it gets no label here. A
// card too small for its folds to leave a pixel on both sides of each gives nothing.
FoldGuides cardFolds(const QRect& card, QPoint fold, bool rowFold, bool columnFold);

// Draws the folds as dotted lines and each panel's name at its top as it reads, turned with it.
// The dots and the names carry a white ground, so that they show on any picture.
void paintFoldGuides(QPainter& painter, const FoldGuides& guides);

} // namespace quillmark::render
