#pragma once

#include "foundation/db/Connection.h"
#include "foundation/ui/EditorHost.h"
#include "foundation/ui/MainHost.h"

#include <QStringList>
#include <QVariant>
#include <QWidget>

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

class FakeMainHost : public MainHost {
public:
    explicit FakeMainHost(const QString &connectionString);

    Connection &cnLic() override { return m_cn; }
    Connection &cnMain() override { return m_cn; }
    QString userName() const override { return QStringLiteral("rui"); }
    void Fill_Assist(int) override {}
    void Fill_Working() override {}
    QWidget *hostWindow() override { return &m_window; }

private:
    Connection m_cn;
    QWidget m_window;
};

// The request editor reduced to the controls the reports and letters read, under their names.
class FakeEditor : public QWidget, public EditorHost {
public:
    explicit FakeEditor(MainHost *main);

    MainHost *mainHost() override { return m_main; }
    QWidget *editorWindow() override { return this; }
    int assistId() const override { return assist; }
    int clienteMainId() const override { return cliente; }
    QComboBox *clienteBox() override { return FXCliente_Main_ID; }
    QComboBox *utilizadorBox() override { return FXUtilizador_ID; }
    bool singleUserLetters() const override { return singleUser; }
    void launchTerminal() override {}

    // Selects the entry with this id, adding it first; 0 clears the selection.
    void selectCustomer(int id, const QString &name);
    void selectUser(int id, const QString &name);

    int assist = 0;
    int cliente = 0;
    bool singleUser = false;

    QComboBox *FXTipo;
    QDateTimeEdit *FXDate_Reported;
    QComboBox *FXCliente_Main_ID;
    QComboBox *FXUtilizador_ID;
    QPlainTextEdit *FXDescrit;
    QPlainTextEdit *FXDescrit_Closed;
    QLineEdit *FXDuracao;
    QComboBox *FXTecnico;
    QCheckBox *FXTerceiros;
    QCheckBox *FXGarantia;

private:
    MainHost *m_main;
};

QVariant scalar(Connection &cn, const QString &sql);

// Collects the reports handed to the reporter while it lives.
struct ReportCatcher {
    ReportCatcher();
    ~ReportCatcher();
    QList<QStringList> reports;
};

} // namespace orvane::test
