#pragma once

#include "foundation/ui/EditorHost.h"

#include <QDialog>
#include <QHash>

class QAction;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolBar;

namespace orvane {

class Connection;
class MainHost;
struct RequestForm;

// The request editor: loads one request (or prepares a new one), saves, closes and
// deletes it. Several may be open at once, each modeless and owned by the main window.
class frmPedido : public QDialog, public EditorHost {
    Q_OBJECT

public:
    explicit frmPedido(QWidget *owner = nullptr);
    ~frmPedido() override;

    // Set by the opener before Load.
    int Assist_ID = 0;
    int Cliente_Main_ID = 0;
    MainHost *Main = nullptr;

    // Window load: Fill and the priority list's drop-down. False when the chooser of a
    // new request was cancelled; the editor has then discarded itself.
    bool Load();

    void Fill();
    void FillContacto(int clienteId);
    void PaintClosed();
    void PaintDuracao();
    void FXClosed_Click();

    // Event handlers, public so that tests can run them as the events would.
    void Command1_Click(); // "OK"
    void Command2_Click(); // "&Cancelar"
    void Command4_Click(); // "Apagar"
    void FXActivo_Click();
    void FXCliente_Main_ID_Click();
    void FXCliente_Main_ID_GotFocus();
    void FXUtilizador_ID_GotFocus();
    void FXTipo_ID_GotFocus();
    void FXTecnico_GotFocus();
    bool FXDate_Closed_Validate(); // false when the date was refused
    void FXDate_Agendado_DblClick();
    void FXDate_Closed_DblClick();
    void Command10_Click();
    void Command11_Click();
    void Toolbar5_ButtonClick(const QString &key);
    void Command9_Click(int index);

    void reject() override; // Escape: as "&Cancelar"

    // EditorHost
    MainHost *mainHost() override { return Main; }
    QWidget *editorWindow() override { return this; }
    int assistId() const override { return Assist_ID; }
    int clienteMainId() const override { return Cliente_Main_ID; }
    QComboBox *clienteBox() override { return FXCliente_Main_ID; }
    QComboBox *utilizadorBox() override { return FXUtilizador_ID; }
    bool singleUserLetters() const override { return m_singleUserLetters; }
    void launchTerminal() override;

    // Controls, named as the record's columns.
    QLabel *FXAssist_ID = nullptr;
    QLabel *FXDate_Created = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *Image2 = nullptr;
    QComboBox *FXTipo = nullptr;
    QComboBox *FXPrioridade_ID = nullptr;
    QComboBox *FXTipo_ID = nullptr;
    QDateTimeEdit *FXDate_Agendado = nullptr;
    QDateTimeEdit *FXDate_Reported = nullptr;
    QDateTimeEdit *FXDate_For_Close = nullptr;
    QComboBox *FXCliente_Main_ID = nullptr;
    QLabel *FXContacto = nullptr;
    QCheckBox *FXTerceiros = nullptr;
    QComboBox *FXUtilizador_ID = nullptr;
    QToolBar *Toolbar5 = nullptr;
    QPlainTextEdit *FXDescrit = nullptr;
    QPushButton *Command10 = nullptr;
    QComboBox *FXTecnico = nullptr;
    QPlainTextEdit *FXDescrit_Closed = nullptr;
    QPushButton *Command11 = nullptr;
    QDateTimeEdit *FXDate_Closed = nullptr;
    QCheckBox *FXClosed = nullptr;
    QLineEdit *FXDuracao = nullptr;
    QCheckBox *FXActivo = nullptr;
    QCheckBox *FXGarantia = nullptr;
    QPushButton *Command9[3] = {};
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;
    QPushButton *Command4 = nullptr;
    // Hidden buttons the toolbar reaches.
    QPushButton *Command3 = nullptr;
    QPushButton *Command14 = nullptr;
    QPushButton *Command12 = nullptr;
    QPushButton *Command13 = nullptr;
    QPushButton *Command6 = nullptr;
    QPushButton *Command7 = nullptr;

    QAction *toolbarAction(const QString &key) const { return m_toolbar.value(key); }
    // Enables the keys and report buttons whose actions are registered now.
    void refreshActions();
    // The combo boxes PaintClosed made read-only.
    static bool isLocked(const QWidget *control);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildUi();
    void buildToolbar();
    Connection &cn();
    RequestForm readForm() const;
    void save();
    void discard();
    void focusIfVisible(QWidget *control);
    void lockControl(QWidget *control);
    void runAction(const QString &key);
    bool requireCustomer();

    QHash<QString, QAction *> m_toolbar;
    bool m_singleUserLetters = false;
    bool m_discarded = false;
};

} // namespace orvane
