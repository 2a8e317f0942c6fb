/*
 * Builds the error whose what() text is the description in UTF-8, and converts a variant to an int
 * as a typed assignment would, failing with 13 or 6.
 */
#include "foundation/errors/OrvaneError.h"

#include <cmath>
#include <limits>

namespace orvane {

OrvaneError::OrvaneError(int number, QString description)
    : m_number(number), m_description(std::move(description)), m_what(m_description.toUtf8())
{
}

int wholeNumber(const QVariant &value)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok)
        throw OrvaneError(13, QStringLiteral("Type mismatch"));
    // std::round takes halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    const double rounded = std::round(number);
    if (rounded < std::numeric_limits<int>::min() || rounded > std::numeric_limits<int>::max())
        throw OrvaneError(6, QStringLiteral("Overflow"));
    return int(rounded);
}

} // namespace orvane
