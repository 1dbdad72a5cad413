#pragma once

#include "settings/DropDownLists.h"

#include <QComboBox>

#include <QImage>

#include <array>
#include <cstdint>
#include <vector>

namespace quillmark::panels {

// A drop-down list of a panel whose entries show their sample: a colour swatch, a line in the
// weight or pattern, a shadow, the 3-D surface (drawn by the design's renderer), a direction. It keeps the index last chosen, so that a refused
// change ("Customize...", a cancelled colour dialog) can go back to it.
class SampleList : public QComboBox
{
public:
    SampleList(const QString& name, settings::ListKind kind, QWidget* parent);

    settings::ListKind kind() const { return m_kind; }
    // Fills the list; selects what the list selected (nothing for -1). Emits nothing.
    void fill(const settings::DropDownList& list);
    const settings::DropDownList& list() const { return m_list; }
    const settings::ListEntry* entry(int index) const;

    // Selects the entry with this value (nothing when none has it); returns the index.
    int selectValue(double value);
    void selectIndex(int index);          // -1: nothing
    void restoreLast() { selectIndex(m_last); }
    void keepChoice() { m_last = currentIndex(); }   // the change was made: this is the entry to go back to
    int lastIndex() const { return m_last; }

    // Line samples are drawn in the colour the panel uses (COLORREF).
    void setSampleColor(std::int32_t color);
    std::int32_t sampleColor() const { return m_color; }
    // Custom pattern entries are drawn from these (the lists the entries were made from).
    void setCustomPatterns(const std::array<settings::custPatternRec_t, settings::kSlotCount>& patterns);

    // The picture of an entry at a size; null for entries drawn without one. Kept until the
    // entries, the colour or the size change.
    QImage sample(int index, QSize size) const;

private:
    settings::ListKind m_kind;
    settings::DropDownList m_list;
    int m_last = -1;
    std::int32_t m_color = 0;
    std::array<settings::custPatternRec_t, settings::kSlotCount> m_patterns{};
    mutable std::vector<QImage> m_samples;
    mutable QSize m_sampleSize;
    void dropSamples();
};

// A COLORREF (red in the low byte) as a QColor.
QColor colorOf(std::int32_t colorRef);
std::int32_t colorRefOf(const QColor& color);

} // namespace quillmark::panels
