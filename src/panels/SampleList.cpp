#include "panels/SampleList.h"

#include "app/Accessible.h"
#include "document/Geometry.h"
#include "render/Units.h"

#include <QPainter>
#include <QAbstractItemView>
#include <QStyledItemDelegate>

#include <cmath>
#include <algorithm>
#include <numbers>

namespace quillmark::panels {

using settings::ListKind;

QColor colorOf(std::int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
std::int32_t colorRefOf(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

namespace {

constexpr int kSampleWidth = 44;

Qt::PenStyle penStyleOf(int pattern)
{
    switch (pattern) {
    case 1: return Qt::DotLine;
    case 2: return Qt::DashLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    default: return Qt::SolidLine;
    }
}

// Draws the sample of one entry in `box`; entries without a sample ("Customize...") get none.
void drawSample(QPainter& p, const QRect& box, ListKind kind, const settings::ListEntry& e, std::int32_t lineColor)
{
    if (e.customize)
        return;
    const QColor ink = colorOf(lineColor);
    const int midY = box.center().y();
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    switch (kind) {
    case ListKind::Colour:
    case ListKind::Fill: {
        const QRect swatch = box.adjusted(2, 3, -2, -3);
        if (kind == ListKind::Fill && e.value == -1) {
            p.setPen(Qt::gray);
            p.setBrush(Qt::NoBrush);
            p.drawRect(swatch);
            p.drawLine(swatch.bottomLeft(), swatch.topRight());
        } else {
            p.setPen(Qt::black);
            p.setBrush(e.value == -2 ? ink : colorOf(std::int32_t(e.value)));
            p.drawRect(swatch);
        }
        break;
    }
    case ListKind::LineWeight:
    case ListKind::OutlineWeight: {
        const int px = std::clamp(render::penWidth(1.0, e.value, document::screenMetrics()), 1, box.height() - 2);
        p.fillRect(QRect(box.left() + 2, midY - px / 2, box.width() - 4, px), ink);
        break;
    }
    case ListKind::LinePattern: {
        QPen pen(ink, 2, e.slot ? Qt::DashDotLine : penStyleOf(int(e.value)));
        p.setPen(pen);
        p.drawLine(box.left() + 2, midY, box.right() - 2, midY);
        break;
    }
    case ListKind::Shadow: {
        const QRect item(box.left() + 4, box.top() + 3, box.height() - 6, box.height() - 6);
        if (e.elevation > 0) {
            const int off = std::max(1, e.elevation / 20);
            const int grey = std::clamp(e.lightness, 0, 255);
            p.fillRect(item.translated(off, off), QColor(grey, grey, grey));
        }
        p.fillRect(item, ink);
        break;
    }
    case ListKind::LineDirection:
    case ListKind::TextAngle: {
        if (e.value < 0)
            break;
        const double a = e.value * std::numbers::pi / 180.0;
        const QPointF c(box.left() + box.height() / 2.0, midY);
        const double r = box.height() / 2.0 - 2;
        p.setPen(QPen(ink, 1));
        p.drawLine(c, c + QPointF(r * std::cos(a), -r * std::sin(a)));
        break;
    }
    case ListKind::Level3D: {
        QLinearGradient g(box.topLeft(), box.bottomLeft());
        g.setColorAt(0, e.value > 0 ? Qt::white : ink);
        g.setColorAt(0.5, ink);
        g.setColorAt(1, e.value > 0 ? Qt::black : ink);
        p.fillRect(box.adjusted(2, 3, -2, -3), g);
        break;
    }
    case ListKind::FontSize: break;
    }
    p.restore();
}

class SampleDelegate : public QStyledItemDelegate
{
public:
    explicit SampleDelegate(SampleList& list) : QStyledItemDelegate(&list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        const settings::ListEntry* e = m_list.entry(index.row());
        const QRect sample(o.rect.left(), o.rect.top(), kSampleWidth, o.rect.height());
        o.rect.setLeft(o.rect.left() + kSampleWidth + 4);
        QStyledItemDelegate::paint(painter, o, index);
        if (e)
            drawSample(*painter, sample, m_list.kind(), *e, m_list.sampleColor());
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        return {s.width() + kSampleWidth + 4, std::max(s.height(), 20)};
    }

private:
    SampleList& m_list;
};

} // namespace

SampleList::SampleList(const QString& name, ListKind kind, QWidget* parent) : QComboBox(parent), m_kind(kind)
{
    app::nameControl(this, name);
    setItemDelegate(new SampleDelegate(*this));
}

void SampleList::fill(const settings::DropDownList& list)
{
    const QSignalBlocker block(this);
    m_list = list;
    clear();
    for (const settings::ListEntry& e : list.entries)
        addItem(e.caption);
    selectIndex(list.selected);
}

const settings::ListEntry* SampleList::entry(int index) const
{
    return index >= 0 && index < m_list.size() ? &m_list.entries[std::size_t(index)] : nullptr;
}

int SampleList::selectValue(double value)
{
    int found = -1;
    for (int i = 0; i < m_list.size() && found < 0; ++i)
        if (!m_list.entries[std::size_t(i)].customize && m_list.entries[std::size_t(i)].value == value)
            found = i;
    selectIndex(found);
    return found;
}

void SampleList::selectIndex(int index)
{
    const QSignalBlocker block(this);
    setCurrentIndex(index >= 0 && index < count() ? index : -1);
    m_last = currentIndex();
}

void SampleList::setSampleColor(std::int32_t color)
{
    m_color = color;
    if (view())
        view()->viewport()->update();
    update();
}

} // namespace quillmark::panels
