#include "output/VectorPdf.h"

#include "document/itemList.h"
#include "render/PaintPipeline.h"
#include "render/VectorOutput.h"

#include <QPainter>

#include <utility>
#include <vector>

namespace quillmark::output {

namespace {

// Every card of a card design but the first, in the order the sheet picture copies them (columns
// outer, rows inner), so that overlapping bleeds end alike: visit(shift from the first card,
// selected) until it returns false. Cards that start beyond the picture are left out.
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
            const QPoint shift = l.cardShift(j, i);
            if (source.top() + shift.y() >= l.picture.height())
                break;
            if (!visit(shift, isCardSelected(j, i, selection, l.cardsAcross)))
                return;
        }
    }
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
        m_output = std::make_unique<render::VectorOutput>(
            painter, m_design, render::CanvasMapping::output(l.deviceScaleX, l.deviceScaleY, l.originX, l.originY),
            picture, m_effects, m_pictureLimit, m_metrics);
    }

    const QRect source = l.cardSource();
    const QRect sourceOnPicture = source & picture;
    std::int64_t copies = 0;
    forEachOtherCard(l, m_selection, [&](QPoint, bool selected) {
        copies += selected && !sourceOnPicture.isEmpty();
        return true;
    });

    const std::int64_t items = static_cast<std::int64_t>(render::paintOrder(m_design).size());
    const std::int64_t total = std::max<std::int64_t>(1, items * (1 + copies));
    std::int64_t done = 0;
    const auto report = [&]() {
        return !progress || progress(static_cast<std::int32_t>(std::min<std::int64_t>(done, INT32_MAX)),
                                     static_cast<std::int32_t>(std::min<std::int64_t>(total, INT32_MAX)));
    };
    const auto keepGoing = [&]() {
        // Asking after every item would let a progress dialog cost more than the drawing.
        if (done++ % 32 != 0)
            return true;
        return report();
    };

    // Pictures are kept only while the design is to be drawn again.
    m_output->keepPictures(paintedAgain || copies > 0);
    const QColor white(Qt::white);
    painter.save();
    painter.setClipRect(picture);
    bool finished = m_output->drawDesign(keepGoing);
    // A left-out card whitens what an earlier card's bleed left on it; a copy covers what lies
    // under its own place, bleed included, as the sheet picture's copies of pixels do.
    if (finished)
        forEachOtherCard(l, m_selection, [&](QPoint shift, bool selected) {
            if (!selected) {
                painter.fillRect(source.translated(shift) & picture, white);
                return true;
            }
            if (sourceOnPicture.isEmpty())
                return true;
            const QRect place = sourceOnPicture.translated(shift) & picture;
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
            painter.fillRect(QRect(QPoint(0, 0), QPoint(source.right(), source.bottom())) & picture, white);
        // Nothing of the design shows left of or above the first card.
        painter.fillRect(QRect(0, 0, l.originX, l.picture.height()) & picture, white);
        painter.fillRect(QRect(0, 0, l.picture.width(), l.originY) & picture, white);
    }
    painter.restore();
    m_output->keepPictures(paintedAgain);
    if (!finished)
        return PaintOutcome::Cancelled;
    done = total;
    return report() ? PaintOutcome::Done : PaintOutcome::Cancelled;
}

} // namespace quillmark::output
