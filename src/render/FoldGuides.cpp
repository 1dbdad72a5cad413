#include "render/FoldGuides.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace quillmark::render {

namespace {

const QColor kInk(96, 96, 96);
const QColor kGround(255, 255, 255);
// Small enough to leave the design readable around it, large enough to read at a glance.
constexpr int kLabelPixels = 11;
constexpr int kLabelMargin = 4;

QFont labelFont()
{
    QFont font;
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(kLabelPixels);
    return font;
}

void paintLabel(QPainter& painter, const FoldPanel& panel, const QFont& font)
{
    const QString text = panelRoleText(panel.role);
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(text);
    const int height = metrics.height();
    if (panel.rect.width() < width + 2 * kLabelMargin || panel.rect.height() < height + 2 * kLabelMargin)
        return;
    // Laid out about the panel's centre, so that half a turn keeps it on the panel, at the top
    // of the panel as it will be read.
    const QRectF r(panel.rect);
    painter.save();
    painter.translate(r.center());
    if (panel.upsideDown)
        painter.rotate(180);
    QPainterPath path;
    path.addText(-width / 2.0, -r.height() / 2.0 + kLabelMargin + metrics.ascent(), font, text);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.strokePath(path, QPen(kGround, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.fillPath(path, kInk);
    painter.restore();
}

} // namespace

QString panelRoleText(PanelRole role)
{
    switch (role) {
    case PanelRole::Front: return QStringLiteral("Front");
    case PanelRole::Back: return QStringLiteral("Back");
    case PanelRole::Inside: return QStringLiteral("Inside");
    }
    return {};
}

void FoldGuides::append(const FoldGuides& other)
{
    folds.insert(folds.end(), other.folds.begin(), other.folds.end());
    panels.insert(panels.end(), other.panels.begin(), other.panels.end());
}

FoldGuides cardFolds(const QRect& card, QPoint fold, bool rowFold, bool columnFold)
{
    FoldGuides g;
    if ((!rowFold && !columnFold) || card.isEmpty())
        return g;
    if ((columnFold && (fold.x() <= card.left() || fold.x() >= card.right()))
        || (rowFold && (fold.y() <= card.top() || fold.y() >= card.bottom())))
        return g;
    const QRect left(card.topLeft(), QPoint(fold.x() - 1, card.bottom()));
    const QRect right(QPoint(fold.x() + 1, card.top()), card.bottomRight());
    const QRect top(card.topLeft(), QPoint(card.right(), fold.y() - 1));
    const QRect bottom(QPoint(card.left(), fold.y() + 1), card.bottomRight());
    if (columnFold)
        g.folds.emplace_back(QPoint(fold.x(), card.top()), QPoint(fold.x(), card.bottom()));
    if (rowFold)
        g.folds.emplace_back(QPoint(card.left(), fold.y()), QPoint(card.right(), fold.y()));

    if (columnFold && rowFold) {
        // The top half folds behind the bottom one, then the left half behind the right: the top
        // quarters face each other inside, turned half a turn by the first fold.
        g.panels.push_back({top & left, PanelRole::Inside, true});
        g.panels.push_back({top & right, PanelRole::Inside, true});
        g.panels.push_back({bottom & left, PanelRole::Back, false});
        g.panels.push_back({bottom & right, PanelRole::Front, false});
    } else if (columnFold) {
        g.panels.push_back({left, PanelRole::Back, false});
        g.panels.push_back({right, PanelRole::Front, false});
    } else {
        g.panels.push_back({top, PanelRole::Back, true});
        g.panels.push_back({bottom, PanelRole::Front, false});
    }
    return g;
}

void paintFoldGuides(QPainter& painter, const FoldGuides& guides)
{
    if (guides.empty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Grey dots on white: the fold shows over a dark fill as well as over the paper.
    QPen pen(kInk, 0);
    pen.setDashPattern({1.0, 1.0});
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(kGround);
    for (const QLine& fold : guides.folds)
        painter.drawLine(fold);
    painter.setBackgroundMode(Qt::TransparentMode);
    const QFont font = labelFont();
    for (const FoldPanel& panel : guides.panels)
        paintLabel(painter, panel, font);
    painter.restore();
}

} // namespace quillmark::render
