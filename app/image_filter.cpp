// SPDX-License-Identifier: MIT
#include "app/image_filter.h"

#include <QRegularExpression>
#include <QStringList>

namespace tavrin {

namespace {

// Cuts the classic filter at each '|', takes the parts in pairs and rebuilds each pair for Qt. A
// description's own parentheses are split by the same function as the pattern part, so the two
// lists compare equal whatever separators each uses.
QStringList PatternsOf(const QString& text) {
    static const QRegularExpression separators(QStringLiteral("[;, ]+"));
    return text.split(separators, Qt::SkipEmptyParts);
}

// The description without a trailing "(patterns)" that lists its patterns,
// as written (`classic`) or as Qt takes them (`patterns`): Qt's dialog adds
// the patterns in parentheses itself.
QString WithoutOwnPatterns(const QString& description, const QStringList& classic, const QStringList& patterns) {
    static const QRegularExpression trailing(QStringLiteral("^(.*?)\\s*\\(([^()]*)\\)$"));
    const QRegularExpressionMatch match = trailing.match(description);
    if (match.hasMatch()) {
        const QStringList own = PatternsOf(match.captured(2));
        // Order counts: "(*.bin *.zpr)" before "*.zpr;*.bin" is no match and stays.
        if (own == classic || own == patterns)
            return match.captured(1);
    }
    return description;
}

}  // namespace

QString QtFileFilter(const QString& classicFilter) {
    const QStringList parts = classicFilter.split(QLatin1Char('|'));
    QStringList filters;
    // "Images|*.zpr|" splits into three parts, the last empty; the loop stops before it.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QStringList classic = PatternsOf(parts[i + 1]);
        QStringList patterns;
        for (QString pattern : classic) {
            if (pattern == QLatin1String("*.*"))
                pattern = QStringLiteral("*");
            // "*;*.*" gives a single "*".
            if (!patterns.contains(pattern))
                patterns << pattern;
        }
        // A pair without patterns is dropped, description included.
        if (patterns.isEmpty())
            continue;
        const QString description = WithoutOwnPatterns(parts[i].trimmed(), classic, patterns);
        const QString shown = QLatin1Char('(') + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
        filters << (description.isEmpty() ? shown : description + QLatin1Char(' ') + shown);
    }
    return filters.join(QStringLiteral(";;"));
}

}  // namespace tavrin
