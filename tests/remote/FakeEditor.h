#pragma once

#include "tests/support/FakeHosts.h"

namespace orvane::test {

// A saved request (assist 1) of one customer; a negative end user leaves that box empty.
class FakeEditor : public FakeEditorHost {
public:
    FakeEditor(MainHost *host, int clienteMainId, int utilizadorId,
               const QString &userText = QStringLiteral("Utilizador"));
};

} // namespace orvane::test
