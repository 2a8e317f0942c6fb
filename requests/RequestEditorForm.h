#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <utility>

class QAction;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QDialog;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolBar;

namespace orvane {

// The request editor's controls, named as the record's columns: built into the window,
// laid out, captioned for screen readers and put in tab order. No behaviour lives here;
// the window wires the controls to its editor.
class RequestEditorForm {
public:
    explicit RequestEditorForm(QDialog *window);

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
    const QHash<QString, QAction *> &toolbarActions() const { return m_toolbar; }
    // The hidden buttons with the toolbar key each one runs.
    const QList<std::pair<QPushButton *, QString>> &keyButtons() const { return m_keyButtons; }
    // Enables the keys and report buttons whose actions are registered now.
    void refreshActions();
    // The priority and kind lists, as a window opens.
    void fillFixedLists();

private:
    void buildToolbar(QDialog *window);

    QHash<QString, QAction *> m_toolbar;
    QList<std::pair<QPushButton *, QString>> m_keyButtons;
};

} // namespace orvane
