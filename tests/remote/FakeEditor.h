#pragma once

#include "foundation/db/Connection.h"
#include "foundation/ui/EditorHost.h"
#include "foundation/ui/MainHost.h"

#include <QComboBox>
#include <QWidget>

namespace orvane::test {

// The main window as the remote windows see it: one live cnLic and the technician.
class FakeMainHost : public MainHost {
public:
    explicit FakeMainHost(const QString &connectionString, QString user = QStringLiteral("tecnico"));
    Connection &cnLic() override { return m_cn; }
    Connection &cnMain() override { return m_cn; }
    QString userName() const override { return m_user; }
    void Fill_Assist(int) override {}
    void Fill_Working() override {}
    QWidget *hostWindow() override { return nullptr; }

    QString m_user;

private:
    Connection m_cn;
};

// A request editor with its customer and end-user boxes.
class FakeEditor : public QWidget, public EditorHost {
public:
    FakeEditor(MainHost *host, int clienteMainId, int utilizadorId,
               const QString &userText = QStringLiteral("Utilizador"));
    MainHost *mainHost() override { return m_host; }
    QWidget *editorWindow() override { return this; }
    int assistId() const override { return 1; }
    int clienteMainId() const override { return m_cliente; }
    QComboBox *clienteBox() override { return m_clientes; }
    QComboBox *utilizadorBox() override { return m_utilizadores; }
    bool singleUserLetters() const override { return false; }
    void launchTerminal() override { ++terminalLaunches; }

    int terminalLaunches = 0;

private:
    MainHost *m_host;
    int m_cliente;
    QComboBox *m_clientes;
    QComboBox *m_utilizadores;
};

} // namespace orvane::test
