#include "foundation/errors/OrvaneError.h"

namespace orvane {

OrvaneError::OrvaneError(int number, QString description)
    : m_number(number), m_description(std::move(description)), m_what(m_description.toUtf8())
{
}

} // namespace orvane
