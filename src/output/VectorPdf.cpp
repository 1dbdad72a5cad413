#include "output/VectorPdf.h"

#include "document/itemList.h"
#include "output/Bleed.h"
#include "output/SheetMarks.h"
#include "render/OutputRender.h"
#include "render/PaintPipeline.h"
#include "render/VectorOutput.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace quillmark::output {

namespace {

// The items drawn so far against the items a sheet draws, for the progress callback.
class ItemProgress
{
public:
    ItemProgress(const SheetProgress& progress, std::int64_t total)
        : m_progress(progress), m_total(std::max<std::int64_t>(1, total))
    {
    }

    bool report() const
    {
        return !m_progress || m_progress(static_cast<std::int32_t>(std::min<std::int64_t>(m_done, INT32_MAX)),
                                          static_cast<std::int32_t>(std::min<std::int64_t>(m_total, INT32_MAX)));
    }
    // Called before each item. Asking after every item would let a progress dialog cost more
    // than the drawing.
    bool step() { return m_done++ % 32 != 0 || report(); }
    std::function<bool()> keepGoing() { return [this] { return step(); }; }
    bool finish()
    {
        m_done = m_total;
        return report();
    }

private:
    const SheetProgress& m_progress;
    std::int64_t m_total;
    std::int64_t m_done = 0;
};

// Every card of a card design but the first, in the order the sheet picture copies them (columns
// outer, rows inner), so that overlapping bleeds end alike: visit(shift from the first card as
// drawn, unrounded, selected) until it returns false. Cards that start beyond the picture are
// left out, as the sheet picture leaves them.
template <class Visit>
void forEachOtherCard(const SheetLayout& l, const QString& selection, Visit&& visit)
{
    if (!l.copiesCards() || (l.cardsDown <= 1 && l.cardsAcross <= 1))
        return;
    const QRect source = l.cardSource();
    for (std::int32_t i = 1; i <= l.cardsAcross; ++i) {
        if (source.left() + l.cardShift(1, i).x() >= l.picture.width())
            return;
        for (std::int32_t j = 1; j <= l.cardsDown; ++j) {
            if (i == 1 && j == 1)
                continue;
            if (source.top() + l.cardShift(j, i).y() >= l.picture.height())
                break;
            if (!visit(l.exactCardShift(j, i), isCardSelected(j, i, selection, l.cardsAcross)))
                return;
        }
    }
}

// The crop marks, drawn last as the sheet picture draws them: bars of whole pixels over
// everything, so that no card's design hides where to cut it.
void drawCropMarks(QPainter& painter, const SheetMarks& marks)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::black, std::max(1.0, std::round(marks.lineWidth)), Qt::SolidLine, Qt::FlatCap));
    for (const QLineF& mark : marks.cropMarks)
        painter.drawLine(mark);
    painter.restore();
}

} // namespace

VectorPdf::VectorPdf(const document::itemList_t& design, const SheetLayout& layout, QString selection,
                     render::ItemEffects* effects, std::int64_t pictureLimit, const document::ScreenMetrics& metrics)
    : m_design(design),
      m_layout(layout),
      m_selection(std::move(selection)),
      m_effects(effects),
      m_pictureLimit(pictureLimit),
      m_metrics(metrics)
{
}

VectorPdf::~VectorPdf() = default;

PaintOutcome VectorPdf::paint(QPainter& painter, const SheetProgress& progress, bool paintedAgain)
{
    const SheetLayout& l = m_layout;
    if (!l.problem.isEmpty())
        return PaintOutcome::CannotDraw;
    const QRect picture(QPoint(0, 0), l.picture);
    if (!m_output || m_painter != &painter) {
        m_painter = &painter;
        m_bleedOutput.reset();
        m_output = std::make_unique<render::VectorOutput>(
            painter, m_design, render::CanvasMapping::output(l.deviceScaleX, l.deviceScaleY, l.originX, l.originY),
            picture, m_effects, m_pictureLimit, m_metrics);
        m_output->setVectorPictures(m_vectorPictures);
    }

    if (l.extendsBleed && l.copiesCards())
        return paintWithBleed(painter, progress, paintedAgain);
    if (m_cards)
        return paintOwnCards(painter, progress, paintedAgain);

    // The design is drawn for the first card's rounded place; every card, the first too, goes
    // to its own place unrounded by moving the painter.
    const QPointF firstShift = l.copiesCards() ? l.exactCardShift(1, 1) : QPointF();
    const QRectF source = QRectF(l.cardSource()).translated(firstShift);
    const QRectF sourceOnPicture = source & QRectF(picture);
    std::int64_t copies = 0;
    forEachOtherCard(l, m_selection, [&](QPointF, bool selected) {
        copies += selected && !sourceOnPicture.isEmpty();
        return true;
    });

    const QRectF card(l.originX, l.originY, l.cardPxW, l.cardPxH);
    const std::int64_t gridCards = std::int64_t(l.cardsAcross) * l.cardsDown;
    std::int64_t extraCopies = 0;
    if (l.copiesCards())
        for (std::size_t k = 0; k < l.extraCards.size(); ++k)
            extraCopies += isCardSelected(gridCards + std::int64_t(k) + 1, m_selection);
    copies += extraCopies;
    const std::int64_t items = static_cast<std::int64_t>(render::paintOrder(m_design).size());
    ItemProgress counted(progress, items * (1 + copies));
    const std::function<bool()> keepGoing = counted.keepGoing();

    // Pictures are kept only while the design is to be drawn again.
    m_output->keepPictures(paintedAgain || copies > 0);
    const QColor white(Qt::white);
    painter.save();
    painter.setClipRect(picture);
    bool finished = true;
    if (l.copiesCards() && !isCardSelected(1, 1, m_selection, l.cardsAcross)) {
        // A card left out is not in the file at all, not even under white.
    } else if (firstShift.isNull()) {
        // A page keeps every move it is given: a first card in its place is drawn as it was.
        finished = m_output->drawDesign(keepGoing);
    } else {
        painter.save();
        painter.translate(firstShift);
        finished = m_output->drawDesign(keepGoing);
        painter.restore();
    }
    // A left-out card whitens what an earlier card's bleed left on it; a copy covers what lies
    // under its own place, bleed included, as the sheet picture's copies of pixels do.
    if (finished)
        forEachOtherCard(l, m_selection, [&](QPointF shift, bool selected) {
            const QRectF at = QRectF(l.cardSource()).translated(shift);
            if (!selected) {
                painter.fillRect(at & QRectF(picture), white);
                return true;
            }
            if (sourceOnPicture.isEmpty())
                return true;
            const QRectF place = (QRectF(l.cardSource() & picture).translated(shift)) & QRectF(picture);
            painter.fillRect(place, white);
            painter.save();
            painter.setClipRect(place, Qt::IntersectClip);
            painter.translate(shift);
            finished = m_output->drawDesign(keepGoing);
            painter.restore();
            return finished;
        });
    if (finished && l.copiesCards()) {
        if (!isCardSelected(1, 1, m_selection, l.cardsAcross))
            painter.fillRect(QRectF(QPointF(0, 0), source.bottomRight()) & QRectF(picture), white);
        // Nothing of the design shows left of or above the first card.
        painter.fillRect(QRectF(0, 0, l.originX + firstShift.x(), l.picture.height()) & QRectF(picture), white);
        painter.fillRect(QRectF(0, 0, l.picture.width(), l.originY + firstShift.y()) & QRectF(picture), white);
        // The stock's further grids lie anywhere, so they come after the blanking; their
        // neighbours are not the grid's, so no bleed goes with them.
        for (std::size_t k = 0; k < l.extraCards.size() && finished; ++k) {
            const QRectF place = card.translated(l.extraCardsExact[k]) & QRectF(picture);
            painter.fillRect(place, white);
            if (!isCardSelected(gridCards + std::int64_t(k) + 1, m_selection) || place.isEmpty())
                continue;
            painter.save();
            painter.setClipRect(place, Qt::IntersectClip);
            painter.translate(l.extraCardsExact[k]);
            finished = m_output->drawDesign(keepGoing);
            painter.restore();
        }
        if (finished && l.cropMarks)
            drawCropMarks(painter, sheetMarks(l, m_selection));
    }
    painter.restore();
    m_output->keepPictures(paintedAgain);
    if (!finished)
        return PaintOutcome::Cancelled;
    return counted.finish() ? PaintOutcome::Done : PaintOutcome::Cancelled;
}

PaintOutcome VectorPdf::paintOwnCards(QPainter& painter, const SheetProgress& progress, bool paintedAgain)
{
    const SheetLayout& l = m_layout;
    const QRect picture(QPoint(0, 0), l.picture);
    const QRectF onPicture(picture);
    const QRect source = l.cardSource();
    const QRect sourceOnPicture = source & picture;
    const QRect card(l.originX, l.originY, l.cardPxW, l.cardPxH);

    // Every card in the order the sheet picture places them: grid cards with their bleed, then
    // the further grids' cards without; each at its own place, unrounded.
    struct Place
    {
        render::StandIns* standIns;      // null: white
        QRectF area;                     // on the picture
        QPointF shift;
    };
    std::vector<Place> places;
    if (!l.copiesCards()) {
        places.push_back(Place{m_cards->at(1), onPicture, QPointF(0, 0)});
    } else {
        for (std::int32_t i = 1; i <= l.cardsAcross && source.left() + l.cardShift(1, i).x() < l.picture.width(); ++i)
            for (std::int32_t j = 1; j <= l.cardsDown; ++j) {
                if (source.top() + l.cardShift(j, i).y() >= l.picture.height())
                    break;
                const QPointF shift = l.exactCardShift(j, i);
                const std::int64_t index = i + std::int64_t(l.cardsAcross) * (j - 1);
                render::StandIns* s = isCardSelected(index, m_selection) ? m_cards->at(index) : nullptr;
                places.push_back(Place{s, QRectF(s ? sourceOnPicture : source).translated(shift) & onPicture, shift});
            }
        const std::int64_t gridCards = std::int64_t(l.cardsAcross) * l.cardsDown;
        for (std::size_t k = 0; k < l.extraCards.size(); ++k) {
            const std::int64_t index = gridCards + std::int64_t(k) + 1;
            render::StandIns* s = isCardSelected(index, m_selection) ? m_cards->at(index) : nullptr;
            places.push_back(Place{s, QRectF(card).translated(l.extraCardsExact[k]) & onPicture, l.extraCardsExact[k]});
        }
    }

    std::int64_t drawn = 0;
    for (const Place& p : places)
        drawn += p.standIns && !p.area.isEmpty();
    const std::int64_t items = static_cast<std::int64_t>(render::paintOrder(m_design).size());
    ItemProgress counted(progress, items * drawn);
    const std::function<bool()> keepGoing = counted.keepGoing();

    const QPointF firstShift = l.copiesCards() ? l.exactCardShift(1, 1) : QPointF();
    const auto blankBeforeFirst = [&] {
        painter.fillRect(QRectF(0, 0, l.originX + firstShift.x(), l.picture.height()) & onPicture, Qt::white);
        painter.fillRect(QRectF(0, 0, l.picture.width(), l.originY + firstShift.y()) & onPicture, Qt::white);
    };

    m_output->keepPictures(true);
    const QColor white(Qt::white);
    painter.save();
    painter.setClipRect(picture);
    bool finished = true;
    const std::size_t gridPlaces = l.copiesCards() ? places.size() - l.extraCards.size() : places.size();
    for (std::size_t k = 0; k < places.size() && finished; ++k) {
        const Place& p = places[k];
        if (k == gridPlaces) {
            // Nothing of the grid's cards shows left of or above the first card but a chosen
            // bleed; the further grids may lie there.
            blankBeforeFirst();
        }
        if (p.area.isEmpty())
            continue;
        painter.fillRect(p.area, white);
        if (!p.standIns)
            continue;
        painter.save();
        painter.setClipRect(p.area, Qt::IntersectClip);
        painter.translate(p.shift);
        m_output->setStandIns(p.standIns);
        finished = m_output->drawDesign(keepGoing);
        m_output->setStandIns(nullptr);
        painter.restore();
    }
    if (finished && l.copiesCards() && gridPlaces == places.size())
        blankBeforeFirst();
    if (finished && l.copiesCards() && l.cropMarks)
        drawCropMarks(painter, sheetMarks(l, m_selection));
    painter.restore();
    m_output->keepPictures(paintedAgain);
    if (!finished)
        return PaintOutcome::Cancelled;
    return counted.finish() ? PaintOutcome::Done : PaintOutcome::Cancelled;
}

PaintOutcome VectorPdf::paintWithBleed(QPainter& painter, const SheetProgress& progress, bool paintedAgain)
{
    const SheetLayout& l = m_layout;
    const QRect picture(QPoint(0, 0), l.picture);
    const QRectF onPicture(picture);
    if (!m_bleedOutput) {
        m_bleedDesign = bleedDesign(m_design, l.cardOnCanvas(), l.bleedOnCanvas(m_metrics));
        m_bleedStandIns = std::make_unique<BleedStandIns>(m_design, m_bleedDesign);
        m_bleedOutput = std::make_unique<render::VectorOutput>(
            painter, m_bleedDesign, render::CanvasMapping::output(l.deviceScaleX, l.deviceScaleY, l.originX, l.originY),
            picture, m_effects, m_pictureLimit, m_metrics);
        m_bleedOutput->setVectorPictures(m_vectorPictures);
    }

    // Each selected card at its own place, unrounded, clipped to its exact size and the bleed its
    // sides have room for, so that cards that touch meet without a seam; the further grids' cards
    // without a bleed (their neighbours are not the grid's).
    struct Place
    {
        std::int64_t index;
        QRectF part;                     // about the first card as drawn
        QPointF shift;
    };
    const auto exactPart = [&](std::int32_t row, std::int32_t column) {
        const QRect part = l.cardPart(row, column);
        const double left = l.originX - part.left(), top = l.originY - part.top();
        const double right = part.right() + 1 - (l.originX + l.cardPxW), bottom = part.bottom() + 1 - (l.originY + l.cardPxH);
        return QRectF(l.originX - left, l.originY - top, l.exactCardW + left + right, l.exactCardH + top + bottom);
    };
    std::vector<Place> places;
    const QRect source = l.cardSource();
    for (std::int32_t i = 1; i <= l.cardsAcross && source.left() + l.cardShift(1, i).x() < l.picture.width(); ++i)
        for (std::int32_t j = 1; j <= l.cardsDown; ++j) {
            if (source.top() + l.cardShift(j, i).y() >= l.picture.height())
                break;
            const std::int64_t index = i + std::int64_t(l.cardsAcross) * (j - 1);
            if (isCardSelected(index, m_selection))
                places.push_back(Place{index, exactPart(j, i), l.exactCardShift(j, i)});
        }
    const std::int64_t gridCards = std::int64_t(l.cardsAcross) * l.cardsDown;
    const QRectF card(l.originX, l.originY, l.exactCardW, l.exactCardH);
    for (std::size_t k = 0; k < l.extraCards.size(); ++k)
        if (isCardSelected(gridCards + std::int64_t(k) + 1, m_selection))
            places.push_back(Place{gridCards + std::int64_t(k) + 1, card, l.extraCardsExact[k]});
    std::erase_if(places, [&](const Place& p) {
        return (p.part.translated(p.shift) & onPicture).isEmpty() || (m_cards && !m_cards->at(p.index));
    });

    const std::int64_t items = static_cast<std::int64_t>(render::paintOrder(m_bleedDesign).size());
    ItemProgress counted(progress, items * std::int64_t(places.size()));
    const std::function<bool()> keepGoing = counted.keepGoing();

    m_bleedOutput->keepPictures(true);
    painter.save();
    painter.setClipRect(picture);
    bool finished = true;
    for (std::size_t k = 0; k < places.size() && finished; ++k) {
        const Place& p = places[k];
        // A bleed that reaches the page's edge but for what the card's unrounded place leaves of a
        // pixel goes to the edge: no sliver of white at the cut of a print shop's page.
        QRectF clip = p.part.translated(p.shift);
        if (clip.left() < 1)
            clip.setLeft(-1);
        if (clip.top() < 1)
            clip.setTop(-1);
        if (clip.right() > l.picture.width() - 1)
            clip.setRight(l.picture.width() + 1);
        if (clip.bottom() > l.picture.height() - 1)
            clip.setBottom(l.picture.height() + 1);
        painter.save();
        painter.setClipRect(clip, Qt::IntersectClip);
        painter.translate(p.shift);
        m_bleedStandIns->setStandIns(m_cards ? m_cards->at(p.index) : nullptr);
        m_bleedOutput->setStandIns(m_cards ? m_bleedStandIns.get() : nullptr);
        finished = m_bleedOutput->drawDesign(keepGoing);
        m_bleedOutput->setStandIns(nullptr);
        painter.restore();
    }
    if (finished && l.cropMarks)
        drawCropMarks(painter, sheetMarks(l, m_selection));
    painter.restore();
    m_bleedOutput->keepPictures(paintedAgain);
    if (!finished)
        return PaintOutcome::Cancelled;
    return counted.finish() ? PaintOutcome::Done : PaintOutcome::Cancelled;
}

} // namespace quillmark::output
