/*
 * Formats a value by a picture string. The picture is split into ';'-separated sections of
 * characters marked literal or not. A first section with date letters and no '#' or '0' formats
 * the value as a date; otherwise the value is read as a decimal and laid out by the first section,
 * or by the second for negatives. A value that does not read as the picture's kind comes back as
 * its plain valueText, and null as "".
 */
#include "foundation/sqltext/SqlText.h"

#include "foundation/sqltext/ValueText.h"

#include <QDateTime>

namespace orvane {

namespace {

// One character of a picture: quoted text and "\x" escapes are always literal.
struct PictureChar {
    QChar c;
    bool literal = false;
};

QList<QList<PictureChar>> pictureSections(const QString &picture)
{
    // Starts with one empty section, so a picture without ';' still has one and a leading ';'
    // gives an empty first section.
    QList<QList<PictureChar>> sections(1);
    bool quoted = false;
    for (qsizetype i = 0; i < picture.size(); ++i) {
        const QChar c = picture.at(i);
        if (c == u'"') {
            quoted = !quoted;
        } else if (quoted) {
            sections.last().append({c, true});
        } else if (c == u'\\' && i + 1 < picture.size()) {
            sections.last().append({picture.at(++i), true});
        } else if (c == u';') {
            sections.append(QList<PictureChar>());
        } else {
            sections.last().append({c, false});
        }
    }
    return sections;
}

bool isDatePicture(const QList<PictureChar> &section)
{
    bool dateLetter = false;
    for (const PictureChar &pc : section) {
        if (pc.literal)
            continue;
        // Any digit placeholder makes it a number picture, so "0.00 days" formats a number though
        // it holds date letters.
        if (pc.c == u'#' || pc.c == u'0')
            return false;
        if (QStringLiteral("dmyhns").contains(pc.c.toLower()))
            dateLetter = true;
    }
    return dateLetter;
}

QString formatDate(const QDateTime &dt, const QList<PictureChar> &picture)
{
    QString out;
    for (qsizetype i = 0; i < picture.size();) {
        const PictureChar pc = picture.at(i);
        const QChar letter = pc.c.toLower();
        if (pc.literal || !QStringLiteral("dmyhns").contains(letter)) {
            out += pc.c;
            ++i;
            continue;
        }
        // The run ignores case: in "Hh:Nn:Ss" each pair is one run of two, so every part gets two
        // digits.
        qsizetype run = 0;
        while (i + run < picture.size() && !picture.at(i + run).literal &&
               picture.at(i + run).c.toLower() == letter)
            ++run;
        i += run;
        const int width = run >= 2 ? 2 : 1;
        auto digits = [&](int n, int w) { return QString::number(n).rightJustified(w, u'0'); };
        switch (letter.unicode()) {
        case 'd':
            out += digits(dt.date().day(), width);
            break;
        case 'm':
            out += digits(dt.date().month(), width);
            break;
        case 'y':
            // Four or more letters give the year padded to four digits; one to three give its last
            // two, so 2023 shows "23".
            out += run >= 4 ? digits(dt.date().year(), 4) : digits(dt.date().year() % 100, 2);
            break;
        case 'h':
            out += digits(dt.time().hour(), width);
            break;
        case 'n':
            out += digits(dt.time().minute(), width);
            break;
        case 's':
            out += digits(dt.time().second(), width);
            break;
        }
    }
    return out;
}

// The digit layout of one number section: literals before and after one run of
// "#", "0", "," and ".".
struct NumberLayout {
    QString prefix;
    QString suffix;
    int minWhole = 0;    // "0" placeholders before the point
    int decimals = 0;    // placeholders after the point
    int minDecimals = 0; // "0" placeholders after the point
    bool grouping = false;
    bool percent = false;
};

bool isNumberChar(const PictureChar &pc)
{
    return !pc.literal && (pc.c == u'#' || pc.c == u'0' || pc.c == u',' || pc.c == u'.');
}

NumberLayout numberLayout(const QList<PictureChar> &section)
{
    NumberLayout layout;
    qsizetype i = 0;
    auto literal = [&](QString &into) {
        const PictureChar &pc = section.at(i);
        if (!pc.literal && pc.c == u'%')
            layout.percent = true;
        into += pc.c;
    };
    // The number starts at its first digit placeholder (or a point right before one); a
    // "," or "." ahead of it is text.
    auto placeholder = [&](qsizetype at) {
        return at < section.size() && !section.at(at).literal &&
               (section.at(at).c == u'#' || section.at(at).c == u'0');
    };
    // In "$ #,##0.00" the prefix is "$ "; in ",#" the comma is text, while in ".00" the point
    // starts the number.
    while (i < section.size() && !placeholder(i) &&
           !(!section.at(i).literal && section.at(i).c == u'.' && placeholder(i + 1))) {
        literal(layout.prefix);
        ++i;
    }
    bool afterPoint = false;
    bool pendingComma = false;
    for (; i < section.size() && isNumberChar(section.at(i)); ++i) {
        const QChar c = section.at(i).c;
        if (c == u'.') {
            afterPoint = true;
        } else if (c == u',') {
            // A comma after the point does nothing; before it, it only waits for the next
            // whole-part placeholder, so "#,##0" groups but "#," does not.
            pendingComma = !afterPoint;
        } else if (afterPoint) {
            ++layout.decimals;
            if (c == u'0')
                ++layout.minDecimals;
        } else {
            // A comma counts as grouping only between digit placeholders.
            if (pendingComma)
                layout.grouping = true;
            pendingComma = false;
            if (c == u'0')
                ++layout.minWhole;
        }
    }
    // Everything after the run is suffix text, later placeholders included; an unescaped '%' in
    // it, as in "0.00 %", sets percent.
    for (; i < section.size(); ++i)
        literal(layout.suffix);
    return layout;
}

QString formatNumber(const DecimalText &magnitude, const NumberLayout &layout)
{
    // Percent shifts two places: 0.125 by "0.0 %" becomes 12.5 and shows as 12, the locale's
    // decimal separator, 5, then " %".
    DecimalText v = layout.percent ? magnitude.shifted(2) : magnitude;
    v = v.rounded(layout.decimals);

    QString whole = v.whole;
    if (whole.size() < layout.minWhole)
        whole = QString(layout.minWhole - whole.size(), u'0') + whole;
    if (layout.grouping) {
        const QString group = groupSeparator();
        for (qsizetype pos = whole.size() - 3; pos > 0; pos -= 3)
            whole.insert(pos, group);
    }

    // Pads to the placeholder count, then drops trailing zeros down to the '0' count: 2.5 by
    // "0.0#" gives "2.5", by "0.00" gives "2.50".
    QString fraction = v.fraction.leftJustified(layout.decimals, u'0');
    while (fraction.size() > layout.minDecimals && fraction.endsWith(u'0'))
        fraction.chop(1);

    QString out = layout.prefix + whole;
    if (!fraction.isEmpty())
        out += DecimalSeparator() + fraction;
    return out + layout.suffix;
}

QString formatNumber(const DecimalText &value, const QList<QList<PictureChar>> &sections)
{
    const NumberLayout positive = numberLayout(sections.at(0));
    DecimalText magnitude = value;
    magnitude.negative = false;
    // A negative that shows as zero is shown as zero, without a sign.
    if (!value.negative || magnitude.shifted(positive.percent ? 2 : 0).rounded(positive.decimals).isZero())
        return formatNumber(magnitude, positive);
    // The negative section carries its own sign, if any.
    if (sections.size() > 1 && !sections.at(1).isEmpty())
        return formatNumber(magnitude, numberLayout(sections.at(1)));
    // No second section, or an empty one as in "0.00;", puts a bare '-' before the whole positive
    // layout, prefix included.
    return u'-' + formatNumber(magnitude, positive);
}

} // namespace

QString FormatValue(const QVariant &value, const QString &picture)
{
    if (isNullValue(value))
        return {};
    if (picture.isEmpty())
        return valueText(value);
    const auto sections = pictureSections(picture);
    if (isDatePicture(sections.at(0))) {
        const auto dt = dateValue(value);
        return dt ? formatDate(*dt, sections.at(0)) : valueText(value);
    }
    const auto number = decimalValue(value);
    if (!number)
        return valueText(value);
    return formatNumber(*number, sections);
}

} // namespace orvane
