/*
 * A combo box whose delegate paints a small picture left of each entry's caption. Swatches, lines,
 * shadows and surfaces come from sample(), which renders each entry once per size into a mutable
 * cache, while directions are drawn straight onto the row as a ray. fill, setSampleColor and
 * setCustomPatterns drop that cache, because the pictures depend on the entries, the colour and
 * the patterns. Selections are made with signals blocked and record the index that restoreLast
 * goes back to.
 */
#include "panels/SampleList.h"

#include "shell/Accessible.h"
#include "document/Geometry.h"
#include "panels/ItemSample.h"

#include <QPainter>
#include <QAbstractItemView>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quillmark::panels {

using settings::ListKind;

// Example: 0x0000FF gives red 255, green 0, blue 0; colorRefOf packs the three bytes back the same
// way.
QColor colorOf(std::int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
std::int32_t colorRefOf(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

namespace {

constexpr int kSampleWidth = 44;

// Directions have no item to draw: a ray from the middle of the sample's left square.
void drawDirection(QPainter& p, const QRect& box, double degrees, std::int32_t lineColor)
{
    if (degrees < 0)
        return;
    // Degrees count counter-clockwise from the right, so the y offset is negated for screen
    // coordinates; in a box 20 px high the ray starts 10 px in and is 8 px long.
    const double a = degrees * std::numbers::pi / 180.0;
    const QPointF c(box.left() + box.height() / 2.0, box.center().y());
    const double r = box.height() / 2.0 - 2;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(colorOf(lineColor), 1));
    p.drawLine(c, c + QPointF(r * std::cos(a), -r * std::sin(a)));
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
        // The left kSampleWidth pixels of the row hold the sample; the caption is painted 4 px
        // further right.
        const QRect sample(o.rect.left(), o.rect.top(), kSampleWidth, o.rect.height());
        o.rect.setLeft(o.rect.left() + kSampleWidth + 4);
        QStyledItemDelegate::paint(painter, o, index);
        // Customize entries and rows without an entry show only their caption.
        if (!e || e->customize)
            return;
        const ListKind kind = m_list.kind();
        if (kind == ListKind::LineDirection || kind == ListKind::TextAngle)
            drawDirection(*painter, sample, e->value, m_list.sampleColor());
        else if (const QImage image = m_list.sample(index.row(), sample.size().shrunkBy(QMargins(0, 1, 0, 1)));
                 !image.isNull())
            painter->drawImage(sample.topLeft() + QPoint(0, 1), image);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        // Room for the sample and its gap, and rows at least 20 px high.
        return {s.width() + kSampleWidth + 4, std::max(s.height(), 20)};
    }

private:
    SampleList& m_list;
};

} // namespace

SampleList::SampleList(const QString& name, ListKind kind, QWidget* parent) : QComboBox(parent), m_kind(kind)
{
    shell::nameControl(this, name);
    setItemDelegate(new SampleDelegate(*this));
}

void SampleList::fill(const settings::DropDownList& list)
{
    // Blocked so that clear() and addItem emit no index change; selectIndex then also records
    // m_last.
    const QSignalBlocker block(this);
    m_list = list;
    dropSamples();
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
    // The first non-customize entry whose value is exactly equal wins; with none, found stays -1
    // and the selection is cleared.
    for (int i = 0; i < m_list.size() && found < 0; ++i)
        if (!m_list.entries[std::size_t(i)].customize && m_list.entries[std::size_t(i)].value == value)
            found = i;
    selectIndex(found);
    return found;
}

void SampleList::selectIndex(int index)
{
    const QSignalBlocker block(this);
    // Out-of-range indices become -1; m_last follows, so restoreLast returns to this choice.
    setCurrentIndex(index >= 0 && index < count() ? index : -1);
    m_last = currentIndex();
}

void SampleList::setSampleColor(std::int32_t color)
{
    m_color = color;
    dropSamples();
    // Both the open popup's rows and the closed box are repainted, so they pick up new samples.
    if (view())
        view()->viewport()->update();
    update();
}

void SampleList::setCustomPatterns(const std::array<settings::custPatternRec_t, settings::kSlotCount>& patterns)
{
    m_patterns = patterns;
    dropSamples();
}

void SampleList::dropSamples()
{
    m_samples.clear();
}

QImage SampleList::sample(int index, QSize size) const
{
    const settings::ListEntry* e = entry(index);
    if (!e || e->customize || size.isEmpty())
        return {};
    if (size != m_sampleSize) {
        m_samples.clear();
        m_sampleSize = size;
    }
    // Grows or shrinks to the entry count, keeping pictures already made; a null image means not
    // drawn yet, and for kinds drawn without a picture it stays null.
    m_samples.resize(std::size_t(m_list.size()));
    QImage& image = m_samples[std::size_t(index)];
    if (!image.isNull())
        return image;

    const document::ScreenMetrics& metrics = document::screenMetrics();
    switch (m_kind) {
    case ListKind::Colour:
        // A colour entry passes its own value twice, where a fill passes the sample colour as the
        // second colour.
        image = swatchSample(size, std::int32_t(e->value), std::int32_t(e->value), metrics);
        break;
    case ListKind::Fill:
        image = swatchSample(size, std::int32_t(e->value), m_color, metrics);
        break;
    case ListKind::LineWeight:
    case ListKind::OutlineWeight:
        image = lineSample(size, e->value, 0, {}, m_color, metrics);
        break;
    case ListKind::LinePattern: {
        // A custom entry draws its own dashes; the weight is thin enough that a dot stays a dot.
        constexpr double kPatternWeightMm = 0.5;
        // Slots 1..kSlotCount name a custom pattern in m_patterns (slot 1 is index 0); its segment
        // count is clamped to 0..12, so a count of 20 draws the first 12 lengths. Other entries
        // pass their value as the pattern.
        if (e->slot >= 1 && e->slot <= settings::kSlotCount) {
            const settings::custPatternRec_t& custom = m_patterns[std::size_t(e->slot - 1)];
            const int count = std::clamp(custom.segmentCount, 0, 12);
            image = lineSample(size, kPatternWeightMm, -1, std::span(custom.segmentMm).first(std::size_t(count)),
                               m_color, metrics);
        } else {
            image = lineSample(size, kPatternWeightMm, std::int32_t(e->value), {}, m_color, metrics);
        }
        break;
    }
    case ListKind::Shadow:
        image = shadowBoxSample(size, e->elevation, e->fade, e->lightness, 0, m_color, metrics);
        break;
    case ListKind::Level3D:
        image = surfaceSample(size, std::int32_t(e->value), m_color, metrics);
        break;
    case ListKind::LineDirection:
    // No picture: the delegate draws the two direction kinds itself, and a font size shows its
    // caption only.
    case ListKind::TextAngle:
    case ListKind::FontSize:
        break;
    }
    return image;
}

} // namespace quillmark::panels
