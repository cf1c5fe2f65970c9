#pragma once

#include <QRegularExpression>
#include <QString>

namespace tarvonix::test {

// Whether an error's place `where` names the file `path`, the row `row` and the column `column`
// (a name or a number), each as a value of its own, whatever words join them. The path goes first,
// so that its digits are not taken for the row or the column.
inline bool NamesPlace(QString where, const QString& path, qint64 row, const QString& column) {
    if (!where.contains(path))
        return false;
    where.remove(path);
    for (const QString& value : {QString::number(row), column}) {
        const QRegularExpression alone(
            QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(value)));
        const QRegularExpressionMatch match = alone.match(where);
        if (!match.hasMatch())
            return false;
        where.remove(match.capturedStart(), match.capturedLength());  // a row 2 in column 2 too
    }
    return true;
}

}  // namespace tarvonix::test
