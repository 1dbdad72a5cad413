#pragma once

#include "document/Geometry.h"
#include "render/FoldGuides.h"

#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace quillmark::document {
struct itemRec_t;
class itemList_t;
}
namespace quillmark::render {
class ItemEffects;
}

namespace quillmark::output {

// The sheet as the print-area selection draws it, in screen pixels of the design.
struct SelectionSheet
{
    std::int32_t sheetPxW = 0;
    std::int32_t sheetPxH = 0;
    std::int32_t cardsDown = 1;           // printed cards: a folded pair counts once
    std::int32_t cardsAcross = 1;
    bool rowFold = false;                 // a folded card: its two cells, one above the other
    bool columnFold = false;              // side by side

    // Where the cards lie, unrounded, in screen pixels: the first card's corner, its size (a
    // folded card is two cells), the step to the next card across and down (card plus gap), and
    // the corners of the cards of the stock's further grids, after the grid's cards. Each card
    // is placed from these, rounded once, so that the rows do not drift apart as the sheet is
    // scaled to the window.
    QPointF firstCardPx;
    QSizeF cardSizePx;
    QSizeF stepPx;
    std::vector<QPointF> extraCardsPx;
    // The stock's label in millimetres of the card, while the card is still that label: its
    // outline and safe area are drawn in every card as guides.
    QPainterPath labelOutline;
    QPainterPath labelSafeArea;
    QSizeF labelSizeMm;

    std::int64_t cardCount() const { return std::int64_t(cardsDown) * cardsAcross + std::int64_t(extraCardsPx.size()); }
};

// The sheet of a design; without a header a single card of `background`'s size.
SelectionSheet selectionSheet(const document::itemRec_t* header, QSize background);

// The print-area selection: the sheet's cards drawn as outlines at a scale that fits the window,
// and the print selection being edited (one character per card, row by row, "x" leaves a card
// out; a selection too short to reach a card prints it).
class PrintSelection
{
public:
    // Every card selected, then the stored selection (which may be empty or short) in its place.
    PrintSelection(const SelectionSheet& sheet, const QString& stored);

    // Scales the sheet to 0.9 of the area's shorter side.
    void fitTo(QSize area);
    double viewScale() const { return m_viewScale; }
    // The picture: the scaled sheet plus one pixel per card and axis for the spacing.
    QSize pictureSize() const;
    // Card rectangles in picture pixels, row by row, both edges included; then the cards of the
    // further grids.
    std::vector<QRect> cardRects() const;
    // The index (from 1) of the first card whose rectangle holds `point`.
    std::optional<std::int32_t> cardAt(QPoint point) const;

    // Includes or excludes the card under `point`; false when the point is in no card.
    bool toggleAt(QPoint point);
    void selectAll();
    void selectNone();

    const QString& selection() const { return m_selection; }
    bool isSelected(std::int32_t index) const;
    const SelectionSheet& sheet() const { return m_sheet; }

    // The folds of the cards that are printed, and what each of their panels becomes.
    render::FoldGuides foldGuides() const;
    // The design's card (setCardPicture) drawn small in every card, faded in those left out;
    // selected cards outlined in red with their folds, excluded ones in grey and crossed out; the
    // stock's label outline and safe area inside each card in the guide colour; white around.
    QImage picture() const;
    // What each card shows: a picture of the design's card at any size (selectionCardPicture),
    // or a null image for empty outlines.
    void setCardPicture(QImage card) { m_cardPicture = std::move(card); }

private:
    SelectionSheet m_sheet;
    double m_viewScale = 0.0;
    QString m_selection;
    QImage m_cardPicture;
};

// The card of a design as print draws it (the front, with its effects), `longestSide` pixels on
// its longer side, for the cards of the selection's picture: the card area is the canvas, a
// folded card's panels together. A null image without a header or a usable card size.
QImage selectionCardPicture(const document::itemList_t& design, render::ItemEffects* effects,
                            std::int32_t longestSide = 480,
                            const document::ScreenMetrics& metrics = document::screenMetrics());

} // namespace quillmark::output
