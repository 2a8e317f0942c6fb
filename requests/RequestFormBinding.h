#pragma once

#include <QObject>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace orvane {

class RequestEditor;

// Keeps the request editor's controls and the form of its RequestEditor in step: a change
// of a control reaches the form at once (the draft timer reads it), and what the editor
// changed is shown.
class RequestFormBinding : public QObject {
    Q_OBJECT

public:
    struct Controls {
        QComboBox *FXTipo, *FXCliente_Main_ID, *FXUtilizador_ID, *FXTipo_ID, *FXPrioridade_ID, *FXTecnico;
        QDateTimeEdit *FXDate_Reported, *FXDate_Agendado, *FXDate_For_Close, *FXDate_Closed;
        QPlainTextEdit *FXDescrit, *FXDescrit_Closed;
        QLineEdit *FXDuracao;
        QCheckBox *FXClosed, *FXTerceiros, *FXGarantia, *FXActivo;
        QLabel *FXContacto, *FXAssist_ID, *FXDate_Created, *Label2, *Image1, *Image2;
        QPushButton *Command4;
    };
    RequestFormBinding(RequestEditor &editor, const Controls &controls, QObject *parent);

    void read(); // the controls into the form
    void show(); // the form into the controls

private:
    RequestEditor &m_editor;
    Controls m_c;
    bool m_showing = false;
};

} // namespace orvane
