#include "output/SheetSides.h"

#include "document/Geometry.h"

#include <algorithm>
#include <cstdlib>

namespace quillmark::output {

MirrorAxis mirrorAxis(TurnEdge turn, const SheetDevice& device)
{
    const bool portrait = device.sheetHeight >= device.sheetWidth;
    return (turn == TurnEdge::Long) == portrait ? MirrorAxis::Columns : MirrorAxis::Rows;
}

bool hasBack(const document::itemList_t& design)
{
    const document::itemList_t* back =
        design.shownSide() == document::Side::Back ? &design : design.otherSide();
    if (!back)
        return false;
    return std::any_of(back->begin(), back->end(), [](const document::itemRec_t& r) {
        return r.isClass0() && r.isLive() && document::kind::isItem(r.item.kind);
    });
}

std::int64_t cardBehind(std::int64_t index, const SheetLayout& l, MirrorAxis axis)
{
    const std::int64_t across = l.cardsAcross, down = l.cardsDown;
    if (index < 1 || index > across * down || across < 1)
        return index;
    const std::int64_t row = (index - 1) / across + 1, column = (index - 1) % across + 1;
    if (axis == MirrorAxis::Columns)
        return (across + 1 - column) + across * (row - 1);
    return column + across * (down - row);
}

SheetCards SheetFace::cards(const SheetCards& front) const
{
    if (side == document::Side::Front || !layout.copiesCards())
        return front;
    SheetCards back;
    for (const auto& [index, standIns] : front.cards)
        back.cards.emplace_back(cardBehind(index, layout, axis), standIns);
    std::sort(back.cards.begin(), back.cards.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return back;
}

namespace {

std::int32_t clamp32(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN / 2, INT32_MAX / 2));
}

} // namespace

SheetFace backFace(const SheetLayout& front, const SheetDevice& device, const QString& selection, TurnEdge turn)
{
    SheetFace face;
    face.side = document::Side::Back;
    face.axis = mirrorAxis(turn, device);
    face.layout = front;
    if (!front.copiesCards() || !front.problem.isEmpty()) {
        face.selection = selection;
        return face;
    }
    SheetLayout& l = face.layout;
    const bool columns = face.axis == MirrorAxis::Columns;
    // The back's cards lie behind the front's, along the mirrored axis, on the physical sheet:
    // the back's first card starts where the front's last one ends, mirrored.
    const std::int32_t count = columns ? l.cardsAcross : l.cardsDown;
    const std::int32_t card = columns ? l.cardPxW : l.cardPxH;
    const std::int32_t offset = columns ? device.offsetX : device.offsetY;
    const std::int32_t sheet = columns ? device.sheetWidth : device.sheetHeight;
    double& start = columns ? l.startX : l.startY;
    const double step = columns ? l.stepX : l.stepY;
    std::int32_t& origin = columns ? l.originX : l.originY;
    const std::int32_t frontOrigin = origin;
    if (count > 1)
        start += double(count - 1) * step;
    start = double(sheet) - start - card;
    origin = clamp32(std::int64_t(document::roundToInt(start)) - offset);
    // A further grid's card lands behind its front card too: mirrored on the sheet, then taken
    // from the back's first card.
    const std::int64_t mirror = std::int64_t(sheet) - 2 * std::int64_t(offset) - frontOrigin - card - origin;
    for (std::size_t k = 0; k < l.extraCards.size(); ++k) {
        if (columns) {
            l.extraCards[k].setX(clamp32(mirror - l.extraCards[k].x()));
            l.extraCardsExact[k].setX(double(mirror) - l.extraCardsExact[k].x());
        } else {
            l.extraCards[k].setY(clamp32(mirror - l.extraCards[k].y()));
            l.extraCardsExact[k].setY(double(mirror) - l.extraCardsExact[k].y());
        }
    }
    // The band copied around the first card keeps to what lies before it, as the front's does.
    if (!l.extendsBleed) {
        if (columns)
            l.bleedX = l.gapPxX > 0 ? std::min(std::abs(l.originX), l.gapPxX / 2) : 0;
        else
            l.bleedY = l.gapPxY > 0 ? std::min(std::abs(l.originY), l.gapPxY / 2) : 0;
    } else if (columns) {
        std::swap(l.bleedLeft, l.bleedRight);   // the front's last column is the back's first
    } else {
        std::swap(l.bleedTop, l.bleedBottom);
    }
    // Each back card is left out where the front card it lies behind is.
    // An empty selection prints every card on both sides.
    if (!selection.isEmpty())
        face.selection.fill(QLatin1Char(' '), qsizetype(std::min<std::int64_t>(l.cardCount(), 1 << 24)));
    for (std::int64_t i = 1; i <= std::int64_t(face.selection.size()); ++i)
        face.selection[qsizetype(i - 1)] = isCardSelected(cardBehind(i, l, face.axis), selection) ? QLatin1Char(' ')
                                                                                                  : QLatin1Char('x');
    return face;
}

std::vector<SheetFace> sheetFaces(const SheetLayout& front, const SheetDevice& device, const QString& selection,
                                  const SidesChoice& choice)
{
    std::vector<SheetFace> faces;
    if (choice.sides != PrintedSides::Back)
        faces.push_back(SheetFace{document::Side::Front, front, selection});
    if (choice.sides != PrintedSides::Front)
        faces.push_back(backFace(front, device, selection, choice.turn));
    return faces;
}

} // namespace quillmark::output
