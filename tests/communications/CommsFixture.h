#pragma once

#include "foundation/db/Connection.h"
#include "tests/support/FakeHosts.h"
#include "tests/support/Probes.h"

#include <QStringList>
#include <QVariant>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPlainTextEdit;

namespace orvane::test {

// Technician rui; customer 1 "Farmácia Central" with a general address, a running
// contract, a server in domain FARMACIA.LOCAL, a web-site login and end users 1 (address
// only in messenger_email), 2 (a tbEmails account) and 3 (no password); customer 2
// "Oficina" with one end user and no servers, login or address.
extern const char *const kCommsFixtureSql;

// The request editor reduced to the controls the reports and letters read, under their names.
class FakeEditor : public FakeEditorHost {
public:
    explicit FakeEditor(MainHost *main);

    QComboBox *FXTipo;
    QDateTimeEdit *FXDate_Reported;
    QPlainTextEdit *FXDescrit;
    QPlainTextEdit *FXDescrit_Closed;
    QLineEdit *FXDuracao;
    QComboBox *FXTecnico;
    QCheckBox *FXTerceiros;
    QCheckBox *FXGarantia;
};

} // namespace orvane::test
