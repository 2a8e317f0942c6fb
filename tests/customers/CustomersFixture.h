#pragma once

#include "foundation/db/Connection.h"
#include "foundation/ui/EditorHost.h"
#include "foundation/ui/MainHost.h"
#include "tests/support/Probes.h"

#include <QStringList>
#include <QVariant>
#include <QWidget>

class QComboBox;

namespace orvane::test {

// Customer 1 "Farmácia" with events 1 "Telefonar", 2 "Actualizar antivírus", 3 "Visitar";
// end users 1 "Dona Rosa" (event 2, deactivated, computer 10 and account 20) and
// 2 "Sr. Alves" (nothing linked); computers 10 "PC-ROSA" 10.0.0.5, 11 "PC-CAIXA" without
// an IP, 12 with neither; accounts 20 rosa@ and 21 geral@. Customer 2 with its own
// computer 13, account 22 and user 3. Any update that writes the text 'FALHA' fails.
extern const char *const kCustomersFixtureSql;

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

// The request editor reduced to what the end-user window reads and refills.
class FakeEditor : public QWidget, public EditorHost {
public:
    explicit FakeEditor(MainHost *main);

    MainHost *mainHost() override { return m_main; }
    QWidget *editorWindow() override { return this; }
    int assistId() const override { return 0; }
    int clienteMainId() const override { return cliente; }
    QComboBox *clienteBox() override { return FXCliente_Main_ID; }
    QComboBox *utilizadorBox() override { return FXUtilizador_ID; }
    bool singleUserLetters() const override { return false; }
    void launchTerminal() override {}

    int cliente = 0;
    QComboBox *FXCliente_Main_ID;
    QComboBox *FXUtilizador_ID;

private:
    MainHost *m_main;
};

// (item data, text) of every entry, in order.
QStringList entries(const QComboBox *combo);

} // namespace orvane::test
