#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

class QIODevice;

namespace quillmark::merge {

// Address-book cards (vCard 2.1, 3.0 and 4.0) read as records, a card at a time: the fields of
// fieldNames(), each from the first property of its kind (the name from FN, or put together
// from N; the address parts from the first ADR; the first EMAIL, the first TEL). Folded lines
// are unfolded, quoted-printable values and their CHARSET decoded, escapes taken off. Only the
// properties that give a field are kept: a photo of any size is read past. A value a field
// cannot hold, or text that is neither UTF-8 nor in its stated character set, stops the reading
// with problem() naming the line.
class VCardReader
{
public:
    explicit VCardReader(QIODevice& device);

    static QStringList fieldNames();
    // The next card's values, in the order of fieldNames(); false at the end or on a problem.
    bool next(std::vector<QString>& values);
    const std::optional<QString>& problem() const { return m_problem; }

    // A physical line longer than this is read past; a kept property's value holds at most the
    // merge's field bound.
    static constexpr std::int64_t kMaxLineBytes = std::int64_t(1) << 20;

private:
    bool physicalLine(QByteArray& line, bool& cut);
    bool logicalLine(QByteArray& line, std::int64_t& lineNumber, bool& cut);
    bool fill();
    void take(const QByteArray& line, std::int64_t lineNumber, std::vector<QString>& values, std::vector<bool>& seen,
              QStringList& nameParts);

    QIODevice& m_device;
    QByteArray m_buffer;
    qsizetype m_at = 0;
    bool m_eof = false;
    std::int64_t m_line = 0;                   // physical lines read
    std::optional<QByteArray> m_pending;       // a physical line read ahead
    bool m_pendingCut = false;
    std::int64_t m_pendingNumber = 0;
    std::optional<QString> m_problem;
};

} // namespace quillmark::merge
