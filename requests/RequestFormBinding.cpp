/*
 * Copies values both ways between the request editor's controls and the EditorForm held by
 * RequestEditor. The constructor connects each editable control's change signal to read(), which
 * rewrites the whole form from the controls. show() writes the form back into the controls and
 * sets the labels, visibility and locks the form describes. The m_showing flag is set only during
 * show() and makes read() return at once, so the signals show() itself fires cannot overwrite form
 * fields not yet shown; show() then ends with one read().
 */
#include "requests/RequestFormBinding.h"

#include "foundation/ui/InputLock.h"
#include "requests/RequestEditor.h"
#include "requests/RequestEditorForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace orvane {

namespace {

// Rebuilds the value from its date and time parts, the same parts showDate writes, so the
// comparison there matches what read() stored.
QDateTime pickerRaw(const QDateTimeEdit *picker)
{
    return QDateTime(picker->date(), picker->time());
}

// Copies the palette colour of role into Base, the field's fill colour; with QPalette::Button the
// field takes the button face colour.
void setBackground(QWidget *control, QPalette::ColorRole role)
{
    QPalette pal = control->palette();
    pal.setColor(QPalette::Base, control->palette().color(role));
    control->setPalette(pal);
}

// No selection gives an empty choice; a selected entry without data keeps its text with an empty
// string id.
ListChoice choiceOf(const QComboBox *c)
{
    if (c->currentIndex() < 0)
        return {};
    const QVariant id = c->currentData();
    return {id.isValid() ? id : QVariant(QString()), c->currentText()};
}

// Selects the entry of the choice, adding it when the list does not hold it.
void choose(QComboBox *c, const ListChoice &v)
{
    if (!v.chosen()) {
        c->setCurrentIndex(-1);
        return;
    }
    // Ids compare as strings, so a number id 5 and the text "5" match; an entry that is already
    // selected returns early and emits no change signal.
    const QString id = v.id.toString();
    if (c->currentIndex() >= 0 && c->currentData().toString() == id)
        return;
    for (int i = 0; i < c->count(); ++i) {
        if (c->itemData(i).toString() == id) {
            c->setCurrentIndex(i);
            return;
        }
    }
    // The record's value shows even before the list is filled, as one appended entry;
    // RequestEditorLists::customers treats a single entry as not yet the whole list.
    c->addItem(v.text, v.id);
    c->setCurrentIndex(c->count() - 1);
}

void showDate(QDateTimeEdit *p, const QDateTime &v)
{
    if (pickerRaw(p) == v)
        return;
    // Date and time apart, so no time zone moves the day.
    p->setDate(v.date());
    p->setTime(v.time());
}

void showText(QPlainTextEdit *e, const QString &v)
{
    // Writing only on a change keeps the undo history, which setPlainText clears.
    if (e->toPlainText() != v)
        e->setPlainText(v);
}

} // namespace

RequestFormBinding::RequestFormBinding(RequestEditor &editor, RequestEditorForm &controls, QObject *parent)
    : QObject(parent), m_editor(editor), m_c(controls)
{
    const auto read = [this] { this->read(); };
    // Each change of each editable control rewrites the whole form through read(); FXTecnico also
    // listens to edited text, since typing a name that is not in the list changes no index.
    for (QComboBox *combo : {m_c.FXTipo, m_c.FXCliente_Main_ID, m_c.FXUtilizador_ID, m_c.FXTipo_ID,
                             m_c.FXPrioridade_ID, m_c.FXTecnico})
        connect(combo, &QComboBox::currentIndexChanged, this, read);
    connect(m_c.FXTecnico, &QComboBox::editTextChanged, this, read);
    for (QDateTimeEdit *picker :
         {m_c.FXDate_Reported, m_c.FXDate_Agendado, m_c.FXDate_For_Close, m_c.FXDate_Closed})
        connect(picker, &QDateTimeEdit::dateTimeChanged, this, read);
    for (QPlainTextEdit *edit : {m_c.FXDescrit, m_c.FXDescrit_Closed})
        connect(edit, &QPlainTextEdit::textChanged, this, read);
    connect(m_c.FXDuracao, &QLineEdit::textChanged, this, read);
    for (QCheckBox *box : {m_c.FXClosed, m_c.FXTerceiros, m_c.FXGarantia, m_c.FXActivo})
        connect(box, &QCheckBox::toggled, this, read);
}

void RequestFormBinding::read()
{
    // Skipped while show() is setting controls: each set fires a signal, and reading then would
    // copy controls not yet shown back over the form.
    if (m_showing)
        return;
    EditorForm &f = m_editor.form();
    f.kind = m_c.FXTipo->currentIndex();
    f.cliente = choiceOf(m_c.FXCliente_Main_ID);
    f.utilizador = choiceOf(m_c.FXUtilizador_ID);
    f.tipo = choiceOf(m_c.FXTipo_ID);
    f.prioridade = choiceOf(m_c.FXPrioridade_ID);
    f.dateReported = pickerRaw(m_c.FXDate_Reported);
    f.dateAgendado = pickerRaw(m_c.FXDate_Agendado);
    f.dateForClose = pickerRaw(m_c.FXDate_For_Close);
    f.dateClosed = pickerRaw(m_c.FXDate_Closed);
    f.descrit = m_c.FXDescrit->toPlainText();
    f.descritClosed = m_c.FXDescrit_Closed->toPlainText();
    // On the editable list currentText is the typed text, so a name that is not among the
    // technicians is kept.
    f.tecnico = m_c.FXTecnico->currentText();
    f.duracao = m_c.FXDuracao->text();
    f.closed = m_c.FXClosed->isChecked();
    f.terceiros = m_c.FXTerceiros->isChecked();
    f.garantia = m_c.FXGarantia->isChecked();
    f.activo = m_c.FXActivo->isChecked();
}

void RequestFormBinding::show()
{
    const EditorForm &f = m_editor.form();
    m_showing = true;
    if (m_c.FXTipo->currentIndex() != f.kind)
        m_c.FXTipo->setCurrentIndex(f.kind);
    choose(m_c.FXCliente_Main_ID, f.cliente);
    choose(m_c.FXUtilizador_ID, f.utilizador);
    choose(m_c.FXTipo_ID, f.tipo);
    choose(m_c.FXPrioridade_ID, f.prioridade);
    showDate(m_c.FXDate_Reported, f.dateReported);
    showDate(m_c.FXDate_Agendado, f.dateAgendado);
    showDate(m_c.FXDate_For_Close, f.dateForClose);
    showDate(m_c.FXDate_Closed, f.dateClosed);
    showText(m_c.FXDescrit, f.descrit);
    showText(m_c.FXDescrit_Closed, f.descritClosed);
    if (m_c.FXTecnico->currentText() != f.tecnico)
        m_c.FXTecnico->setEditText(f.tecnico);
    if (m_c.FXDuracao->text() != f.duracao)
        m_c.FXDuracao->setText(f.duracao);
    m_c.FXClosed->setChecked(f.closed);
    m_c.FXTerceiros->setChecked(f.terceiros);
    m_c.FXGarantia->setChecked(f.garantia);
    m_c.FXActivo->setChecked(f.activo);

    m_c.FXContacto->setText(f.contacto);
    m_c.FXContacto->setVisible(f.contactoShown);
    m_c.FXAssist_ID->setText(f.header);
    m_c.FXDate_Created->setText(f.created);
    m_c.Label2->setText(f.banner);
    m_c.Image1->setVisible(f.picturesShown);
    m_c.Image2->setVisible(f.picturesShown);
    m_c.Command4->setVisible(f.canDelete);
    // Runs only while FXDuracao is not input-locked; nothing in show() enables or unlocks these
    // controls again if locked later turns false.
    if (f.locked && !isInputLocked(m_c.FXDuracao)) {
        for (QWidget *w :
             {static_cast<QWidget *>(m_c.FXDate_Reported), static_cast<QWidget *>(m_c.FXDate_Closed),
              static_cast<QWidget *>(m_c.FXClosed), static_cast<QWidget *>(m_c.FXGarantia)})
            w->setEnabled(false);
        for (QWidget *w :
             {static_cast<QWidget *>(m_c.FXCliente_Main_ID), static_cast<QWidget *>(m_c.FXUtilizador_ID),
              static_cast<QWidget *>(m_c.FXDuracao)}) {
            lockInput(w);
            setBackground(w, QPalette::Button);
        }
    }
    m_c.FXActivo->setEnabled(f.activoEnabled && !f.locked);
    // The counter or the period lock holds the duration.
    const bool readOnly = f.activo || isInputLocked(m_c.FXDuracao);
    m_c.FXDuracao->setReadOnly(readOnly);
    setBackground(m_c.FXDuracao, readOnly ? QPalette::Button : QPalette::Base);
    // A writable duration drops the colour set earlier by returning to the default palette.
    if (!readOnly)
        m_c.FXDuracao->setPalette(QPalette());
    m_showing = false;
    // The controls have the last word on how they hold a value (line breaks, seconds).
    read();
}

} // namespace orvane
