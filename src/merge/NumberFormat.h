#pragma once

#include <QString>

namespace quillmark::merge {

// The text a spreadsheet shows for a number in a cell with a number format code ("00000",
// "0.00", "#,##0", "0%", "dd.mm.yyyy", "[$-409]mmmm d, yyyy;@"): the format's first section, or
// its second for a negative number, with literal text, zeros and grouping as written. Dates and
// times count days from the workbook's epoch (the 1900 system, with its 29 February 1900, or the
// 1904 one). Fractions and the conditions of a section are not drawn; "General", an empty code
// and those show the number as the shortest text that reads back to it.
QString formatNumber(double value, const QString& code, bool date1904 = false);

// The code of a format the workbook does not spell out (built-in numbers 0 to 49), or empty.
QString builtInNumberFormat(int id);

// The shortest text that reads back to the same number, without an exponent for everyday
// magnitudes: 0.1 stays 0.1, 1e21 is 1E+21, as a spreadsheet shows it in a wide enough column.
QString plainNumber(double value);

} // namespace quillmark::merge
