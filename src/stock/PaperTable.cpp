#include "stock/PaperTable.h"

#include "settings/Codes.h"

#include <QPageSize>
#include <QSizeF>

namespace quillmark::stock {

namespace {

QString folded(const QString& id) { return id.toCaseFolded(); }

} // namespace

void PaperTable::add(const StockPaper& paper)
{
    const QString key = folded(paper.id);
    if (!m_papers.contains(key))
        m_papers.insert(key, paper);
}

std::optional<StockPaper> PaperTable::find(const QString& id) const
{
    const auto it = m_papers.constFind(folded(id));
    if (it != m_papers.constEnd())
        return *it;
    // The standard page sizes know "A4" and "Letter"; the database writes US sizes "US-Letter".
    QString key = id;
    if (key.startsWith(u"US-", Qt::CaseInsensitive))
        key = key.mid(3);
    for (int i = 0; i <= int(QPageSize::LastPageSize); ++i) {
        const auto sizeId = QPageSize::PageSizeId(i);
        if (sizeId == QPageSize::Custom || QPageSize::key(sizeId).compare(key, Qt::CaseInsensitive) != 0)
            continue;
        const QSizeF pt = QPageSize(sizeId).size(QPageSize::Point);
        const std::int32_t units = QPageSize::definitionUnits(sizeId) == QPageSize::Inch ? settings::units::kInches
                                                                                        : settings::units::kMillimeters;
        return StockPaper{id, QPageSize::name(sizeId), pt.width(), pt.height(), units};
    }
    return std::nullopt;
}

} // namespace quillmark::stock
