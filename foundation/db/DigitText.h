#pragma once

#include <QString>

namespace orvane {

// The value of count ASCII digits of s from position from, or -1 when any is not a digit.
// Stored dates are read with it cell by cell, where a format parser costs too much.
inline int digitsAt(const QString &s, qsizetype from, qsizetype count)
{
    int v = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = s.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

} // namespace orvane
