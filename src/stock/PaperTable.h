#pragma once

#include "stock/StockTemplate.h"

#include <QHash>
#include <QString>

#include <cstddef>
#include <optional>

namespace quillmark::stock {

// Paper sizes by id, as the database's paper-size file lists them. An id it does not list is
// looked up among the standard page sizes, so that "A4" and "US-Letter" work without the file.
class PaperTable
{
public:
    // The first definition of an id wins: the user's own folder is read before the system's.
    void add(const StockPaper& paper);
    std::optional<StockPaper> find(const QString& id) const;
    std::size_t size() const { return std::size_t(m_papers.size()); }

private:
    QHash<QString, StockPaper> m_papers;       // by id folded to lower case
};

} // namespace quillmark::stock
