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
        // The size as the standard defines it: Qt's sizes in points are whole points, and A4
        // would come out a tenth of a millimetre short.
        const QPageSize::Unit unit = QPageSize::definitionUnits(sizeId);
        const double perUnit = unit == QPageSize::Inch ? kPointsPerInch
                               : unit == QPageSize::Millimeter ? kPointsPerMm
                               : unit == QPageSize::Point      ? 1.0
                                                               : 0.0;
        const QSizeF pt = perUnit > 0 ? QPageSize::definitionSize(sizeId) * perUnit : QPageSize(sizeId).size(QPageSize::Point);
        return StockPaper{id, QPageSize::name(sizeId), pt.width(), pt.height(),
                          unit == QPageSize::Inch ? settings::units::kInches : settings::units::kMillimeters};
    }
    return std::nullopt;
}

} // namespace quillmark::stock
