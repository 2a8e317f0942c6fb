#pragma once

#include "foundation/db/Connection.h"
#include "foundation/ui/EditorHost.h"
#include "foundation/ui/MainHost.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class QComboBox;

namespace orvane::test {

// The main window reduced to what the record windows and editors need of it: live
// connections, the technician and a record of the refreshes asked for. Both connections
// are one database unless openMain() gives the main one its own.
class FakeMainHost : public MainHost {
public:
    FakeMainHost() = default;
    explicit FakeMainHost(const QString &connectionString, QString userName = QStringLiteral("tecnico"));

    void open(const QString &connectionString) { m_lic.open(connectionString); }
    void openMain(const QString &connectionString);

    Connection &cnLic() override { return m_lic; }
    Connection &cnMain() override { return m_mainApart ? m_main : m_lic; }
    QString userName() const override { return user; }
    void Fill_Assist(int assistId) override { fillAssist.append(assistId); }
    void Fill_Working() override;
    QWidget *hostWindow() override { return &window; }

    QString user = QStringLiteral("tecnico");
    QWidget window;
    QList<int> fillAssist;
    int fillWorking = 0;
    std::function<void()> onFillWorking; // runs on each Fill_Working, after the count

private:
    Connection m_lic;
    Connection m_main;
    bool m_mainApart = false;
};

// A request editor reduced to its customer and end-user boxes, under their names.
class FakeEditorHost : public QWidget, public EditorHost {
public:
    explicit FakeEditorHost(MainHost *main);

    MainHost *mainHost() override { return m_main; }
    QWidget *editorWindow() override { return this; }
    int assistId() const override { return assist; }
    int clienteMainId() const override { return cliente; }
    QComboBox *clienteBox() override { return FXCliente_Main_ID; }
    QComboBox *utilizadorBox() override { return FXUtilizador_ID; }
    bool singleUserLetters() const override { return singleUser; }
    void launchTerminal() override { ++terminalLaunches; }

    // Selects the entry with this id, adding it first; 0 clears the selection.
    void selectCustomer(int id, const QString &name);
    void selectUser(int id, const QString &name);

    int assist = 0;
    int cliente = 0;
    bool singleUser = false;
    int terminalLaunches = 0;

    QComboBox *FXCliente_Main_ID;
    QComboBox *FXUtilizador_ID;

private:
    MainHost *m_main;
};

} // namespace orvane::test
