/*
 * Drives one request form. load fills an EditorForm from RequestStore, or from the kind chooser
 * for a new request. The click handlers apply RequestRules to the form and emit formChanged, and
 * save writes it back. A snapshot taken after each load or save (m_loadedForm) is what
 * hasUnsavedChanges, the conflict check and the draft compare against. A timer, started by a
 * successful load, writes the draft while changes are pending; finish stops it. setConnection must
 * come before any step that reads the database.
 */
#include "requests/RequestEditor.h"

#include "foundation/db/Connection.h"
#include "foundation/errors/ErrorConvention.h"
#include "foundation/errors/OrvaneError.h"
#include "foundation/services/Clock.h"
#include "foundation/services/UiService.h"
#include "foundation/sqltext/SqlText.h"
#include "foundation/sqltext/ValueText.h"
#include "requests/RequestDraft.h"
#include "requests/RequestKinds.h"
#include "worktime/WorkCounter.h"

#include <QCoreApplication>
#include <QJsonValue>
#include <QLocale>
#include <QTimer>

namespace orvane {

const QString RequestEditor::kTitle = QStringLiteral("Pedido de Assistência");

namespace {

const QString kObject = QStringLiteral("frmPedido");
const QString kDateFormat = QStringLiteral("dd-MM-yyyy HH:mm");
// The same format both writes and reads the draft's dates, so they round-trip to the second.
const QString kDraftDate = QStringLiteral("yyyy-MM-ddTHH:mm:ss");

const ProcedureNames proc(kObject);

// Indexed by priority id minus one.
const char *const kPriorities[] = {"Prioridade Baixa", "Prioridade Média", "Prioridade Máxima (Urgente)"};

ListChoice priority(const QVariant &id)
{
    // The id must be a whole number from 1 to 3. For example, 2 gives {2, "Prioridade Média"},
    // while 2.5, 4 or null give the empty choice.
    const auto n = numberValue(id);
    if (!n || *n < 1 || *n > 3 || *n != qRound(*n))
        return {};
    return {qRound(*n), QString::fromUtf8(kPriorities[qRound(*n) - 1])};
}

// A list's own entry from the row: shown only when the row names it.
ListChoice ownEntry(const QVariant &id, const QVariant &name)
{
    // A null name or a null id gives the empty choice. Otherwise the id is kept as the row gave
    // it, and the name is turned into text.
    if (name.isNull() || isNullValue(id))
        return {};
    return {id, name.toString()};
}

// The item data as a literal, as a list gives it to a statement.
QString itemLiteral(const ListChoice &choice)
{
    // An unchosen or empty id becomes the SQL null. A numeric id is written as its decimal text,
    // and any other id as a quoted text literal.
    if (!choice.chosen() || isEmptyValue(choice.id))
        return QStringLiteral("null");
    if (const auto number = decimalValue(choice.id))
        return number->sqlText();
    return SqlValue(choice.id, SqlText);
}

// A text box shows every line break as a line feed.
QString shownText(const QVariant &value)
{
    if (isNullValue(value))
        return {};
    QString text = valueText(value);
    // CR LF is replaced before a lone CR, so that one break does not become two: "a\r\nb\rc" gives
    // "a\nb\nc".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// The records keep the carriage return and line feed they have always had.
QString storedText(QString text)
{
    // The reverse of shownText for the form's own text: "a\nb" is stored as "a\r\nb".
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

// The duration box shows minutes with grouping and two decimals.
QString durationText(const QVariant &minutes)
{
    if (isNullValue(minutes))
        return {};
    // The second section of the pattern formats negative totals with a leading "- ".
    return FormatValue(minutes, QStringLiteral("#,##0.00;- #,##0.00"));
}

QDateTime dateOrNone(const QVariant &value)
{
    const auto dt = dateValue(value);
    // A null or unreadable date shows as the no-date sentinel in the picker.
    return dt ? *dt : EditorForm::noDate();
}

// A picker's date, or none while it holds the no-date value.
QDateTime dateOrNull(const QDateTime &picker)
{
    // Only the date part is compared, so any time on the sentinel day counts as no date.
    if (picker.date() == EditorForm::noDate().date())
        return {};
    return picker;
}

bool flag(const QVariant &value)
{
    // Any non-zero number is true; null or non-numeric values are false.
    const auto n = numberValue(value);
    return n && *n != 0;
}

} // namespace

QDateTime EditorForm::noDate()
{
    // The sentinel the pickers hold when there is no date: the start of 1900-01-01.
    return QDateTime(QDate(1900, 1, 1), QTime(0, 0));
}

// Converts the form into what the store writes: lists become SQL literals, sentinel dates become
// null, and texts get stored line breaks. The snapshot goes through the same conversion, so the
// comparisons are made on equal terms.
RequestForm EditorForm::requestForm() const
{
    RequestForm f;
    f.cliente = itemLiteral(cliente);
    f.tipo = itemLiteral(tipo);
    f.utilizador = itemLiteral(utilizador);
    f.prioridade = itemLiteral(prioridade);
    f.dateReported = dateOrNull(dateReported);
    f.dateAgendado = dateOrNull(dateAgendado);
    f.dateForClose = dateOrNull(dateForClose);
    f.dateClosed = dateOrNull(dateClosed);
    f.descrit = storedText(descrit);
    f.descritClosed = storedText(descritClosed);
    f.tecnico = tecnico;
    f.duracao = duracao;
    f.closed = closed;
    f.terceiros = terceiros;
    f.garantia = garantia;
    f.kind = kind;
    return f;
}

RequestEditor::Questions::~Questions() = default;

RequestEditor::RequestEditor(Questions &questions, QObject *parent) : QObject(parent), m_questions(questions)
{
    // All four pickers start on the sentinel. The draft timer is wired here but only started by a
    // successful load.
    m_form.dateReported = m_form.dateAgendado = m_form.dateForClose = m_form.dateClosed =
        EditorForm::noDate();
    m_draftTimer = new QTimer(this);
    m_draftTimer->setObjectName(QStringLiteral("draftTimer"));
    m_draftTimer->setInterval(kDraftIntervalMs);
    connect(m_draftTimer, &QTimer::timeout, this, &RequestEditor::writeDraft);
}

// An editor that goes without being saved or discarded (the program ends, the main window
// closes) leaves its draft to be offered again.
RequestEditor::~RequestEditor() = default;

void RequestEditor::setConnection(Connection *cn, const QString &userName)
{
    m_cn = cn;
    m_user = userName;
}

Connection &RequestEditor::cn()
{
    // A missing connection raises error 91 rather than dereferencing null.
    if (!m_cn)
        throw OrvaneError(91, QStringLiteral("Object variable or With block variable not set"));
    return *m_cn;
}

void RequestEditor::adoptDraft(std::unique_ptr<RequestDraft> draft, const QJsonObject &content)
{
    m_draft = std::move(draft);
    // The content waits in m_pendingDraft until fill applies it after the snapshot, so the
    // recovered values count as unsaved changes; it also keeps fill from asking for the kind.
    m_pendingDraft = content;
}

void RequestEditor::changed()
{
    Q_EMIT formChanged();
}

void RequestEditor::finish()
{
    // Once finished, writeDraft, leave and hasUnsavedChanges stop treating the form as live.
    m_finished = true;
    m_draftTimer->stop();
    Q_EMIT finished();
}

bool RequestEditor::load(int assistId, int clienteMainId)
{
    m_assistId = assistId;
    // A zero customer keeps the one already set.
    if (clienteMainId != 0)
        m_clienteMainId = clienteMainId;
    fill();
    // fill calls finish when the kind chooser is cancelled, so the load reports failure and the
    // timer stays off.
    if (m_finished)
        return false;
    m_draftTimer->start();
    return true;
}

void RequestEditor::fill()
{
    guarded(proc("Fill"), [&] {
        // Priority and kind are cleared before every fill, so a reload does not keep stale values.
        m_form.prioridade = {};
        m_form.kind = 0;

        if (m_assistId != 0) {
            m_loaded = RequestStore(cn()).readRow(m_assistId);
            if (m_loaded.found) {
                const RequestRow &row = m_loaded;
                const auto field = [&](const char *name) { return row.value(QString::fromLatin1(name)); };
                m_form.cliente = ownEntry(field("cliente_main_id"), field("cliente"));
                // The contact is looked up only when the row names a customer.
                if (!field("cliente").isNull())
                    fillContacto(field("cliente_main_id").toInt());
                m_form.utilizador = ownEntry(field("utilizador_id"), field("utilizador"));
                m_form.tipo = ownEntry(field("tipo_id"), field("tipo"));

                const QVariant cliente = field("cliente_main_id");
                if (!cliente.isNull())
                    m_clienteMainId = cliente.toInt();

                m_form.dateAgendado = dateOrNone(field("date_agendado"));
                m_form.dateReported = dateOrNone(field("date_reported"));
                m_form.descrit = shownText(field("descrit"));
                m_form.tecnico = isNullValue(field("tecnico")) ? QString() : valueText(field("tecnico"));
                m_form.descritClosed = shownText(field("descrit_closed"));
                m_form.dateClosed = dateOrNone(field("date_closed"));
                m_form.duracao = durationText(field("duracao"));
                m_form.garantia = flag(field("garantia"));
                m_form.closed = flag(field("closed"));
                m_form.terceiros = flag(field("terceiros"));
                m_form.dateForClose = dateOrNone(field("date_for_close"));
                m_form.activo = flag(field("activo"));
                m_form.prioridade = priority(field("prioridade_id"));

                // The counter box can be used only while the request is open.
                m_form.activoEnabled = !m_form.closed;
                m_form.kind = RequestKinds::fromFlags(field("remote"), field("internet"), field("presente"),
                                                      field("software"));

                m_form.header = QStringLiteral("Pedido Nº ") + field("assist_id").toString();
                const auto created = dateValue(field("date_created"));
                m_form.created = created ? created->toString(kDateFormat) : QString();
            }
        } else if (!m_pendingDraft) {
            const auto kind = m_questions.chooseKind();
            if (!kind) {
                finish();
                return;
            }
            if (*kind >= 0)
                m_form.kind = *kind;
        }
        // New requests, including recovered drafts, are reported now. A preset customer fills the
        // customer list and, when RequestRules gives one, the closing deadline.
        if (m_assistId == 0) {
            const QDateTime now = clock().now();
            m_form.dateReported = now;
            if (m_clienteMainId != 0) {
                if (const auto customer = RequestStore(cn()).presetCustomer(m_clienteMainId)) {
                    m_form.cliente = {customer->id, customer->name};
                    if (const auto deadline = RequestRules::presetDeadline(now, customer->prazoResposta))
                        m_form.dateForClose = *deadline;
                }
            }
            m_form.canDelete = false;
            m_form.header = QStringLiteral("Pedido Nº (Novo)");
            m_form.created = now.toString(kDateFormat);
        }

        changed();
        QCoreApplication::processEvents();
        paintClosed();

        // The snapshot comes before the draft is applied, so a save compares against the database
        // values, not the draft's.
        takeSnapshot();
        if (m_pendingDraft) {
            applyDraft(*m_pendingDraft);
            m_pendingDraft.reset();
        } else if (m_assistId != 0 && !m_reloading) {
            offerDraft();
        }
    });
}

void RequestEditor::fillContacto(int clienteId)
{
    guarded(proc("FillContacto"), [&] {
        // The contact stays hidden unless a customer id is given and the store finds a non-null
        // contact for it.
        m_form.contactoShown = false;
        if (clienteId != 0) {
            const QVariant contacto = RequestStore(cn()).contacto(clienteId);
            if (!contacto.isNull()) {
                m_form.contacto = valueText(contacto);
                m_form.contactoShown = true;
            }
        }
        changed();
    });
}

void RequestEditor::changeCustomer()
{
    guarded(proc("FXCliente_Main_ID_Click"), [&] {
        if (!m_form.cliente.chosen()) {
            // Clearing the customer only hides the contact; the other lists stay as they are.
            fillContacto(0);
            return;
        }
        const int id = m_form.cliente.id.toInt();
        // Choosing the same customer again changes nothing, so the end user is kept.
        if (id == m_clienteMainId)
            return;
        // Its end users belong to the old customer.
        m_form.utilizador = {};
        Q_EMIT listCleared(QStringLiteral("FXUtilizador_ID"));
        m_clienteMainId = id;
        // The deadline is worked out again from the reported date and the new customer's contract.
        if (const auto contract = RequestStore(cn()).contract(id))
            m_form.dateForClose = RequestRules::deadlineOnCustomerChange(
                m_form.dateReported, contract->contrato, contract->prazoResposta);
        fillContacto(id);
        // The pictures and plain banner are restored here; paintClosed hides them again if the new
        // customer's hours are used up.
        m_form.picturesShown = true;
        m_form.banner = QStringLiteral("Relatório de Produção");
        changed();
        paintClosed();
    });
}

void RequestEditor::paintClosed()
{
    guarded(proc("PaintClosed"), [&] {
        const auto period = RequestStore(cn()).period(m_clienteMainId);
        // Without a period or a renovation date nothing changes. A request closed before the
        // renovation date is locked.
        if (!period || !period->dataRenova)
            return;
        // Nothing is unlocked or shown again here: a change of customer shows the pictures.
        if (m_form.dateClosed < *period->dataRenova && m_form.closed)
            m_form.locked = true;
        // Hidden pictures are the sign saveSteps reads to ask for the limit justification.
        if (RequestRules::limitReached(period->consumo)) {
            m_form.picturesShown = false;
            m_form.banner =
                QStringLiteral("Relatório de Produção - LIMITE DE HORAS CONTRATADAS FOI ATINGIDO.");
        }
        changed();
    });
}

void RequestEditor::closeCheck()
{
    guarded(proc("FXClosed_Click"), [&] {
        const auto check =
            RequestRules::closeCheck(m_form.closed, m_form.activo, m_form.descritClosed, m_form.duracao);
        // A refusal shows its message and unticks the box; a refusal for missing notes also moves
        // the focus to the notes.
        if (check.refusal != RequestRules::CloseCheck::None) {
            ui().message(RequestRules::closeMessage(check.refusal), MsgIcon::Information, kTitle);
            m_form.closed = false;
            changed();
            if (check.refusal == RequestRules::CloseCheck::NoNotes)
                m_questions.focusControl(QStringLiteral("FXDescrit_Closed"));
            return;
        }
        // The closing date is set to now only when the rules ask for it.
        if (check.setDateClosed)
            m_form.dateClosed = clock().now();
        m_form.duracao = check.duracao;
        m_form.activoEnabled = check.activoEnabled;
        changed();
    });
}

bool RequestEditor::validateDateClosed()
{
    bool accepted = true;
    // Returns false only when a real closing date falls before the renovation start; when no start
    // is found, the date is accepted.
    guarded(proc("FXDate_Closed_Validate"), [&] {
        // The no-date value is not a closing date; refusing it would trap the focus.
        const QDateTime closed = dateOrNull(m_form.dateClosed);
        if (!closed.isValid())
            return;
        const auto start = RequestStore(cn()).renovationStart(m_clienteMainId);
        if (start && closed < *start) {
            accepted = false;
            ui().message(
                QStringLiteral("Não é possivel fechar este registo com a data indicada. A data de inicio da "
                               "renovação contratual é ") +
                    QLocale().toString(start->date(), QLocale::ShortFormat),
                MsgIcon::Information, kTitle);
        }
    });
    return accepted;
}

void RequestEditor::toggleCounter()
{
    guarded(proc("FXActivo_Click"), [&] {
        // The counter needs a saved request number, so on a new request the box is unticked again.
        if (m_assistId == 0) {
            ui().message(QStringLiteral("Grave primeiro este registo antes de enviar o relatório."),
                         MsgIcon::Information, kTitle);
            m_form.activo = false;
            changed();
            return;
        }
        WorkCounter counter(cn(), m_user);
        if (const auto total = counter.editorToggle(m_assistId, m_form.activo)) {
            // Booked here: the new total is the loaded one, and a duration typed before the
            // counter ran stays the technician's change on top of it.
            const qint64 typed = ownDurationChange();
            // For example, a loaded total of 60 with 75 typed gives a change of 15. If the counter
            // books a total of 100, the box shows 115, and the snapshot takes 100, so the 15 stays
            // an unsaved change.
            m_form.duracao = durationText(*total + typed);
            m_loaded.values.insert(QStringLiteral("duracao"), *total);
            m_loadedForm.duracao = QString::number(*total);
        }
        Q_EMIT countersChanged();
        changed();
    });
}

void RequestEditor::setAgendadoTomorrow()
{
    // Tomorrow at the current time of day.
    m_form.dateAgendado = clock().now().addDays(1);
    changed();
}

void RequestEditor::setClosedToday()
{
    // Today at midnight.
    m_form.dateClosed = QDateTime(clock().now().date(), QTime(0, 0));
    changed();
}

bool RequestEditor::readyForEndUser(bool opening)
{
    // A customer is needed in every case; an end user is needed only when opening.
    if (!m_form.cliente.chosen()) {
        ui().message(QStringLiteral("Tem de indicar o cliente primeiro."), MsgIcon::Information, kTitle);
        return false;
    }
    if (opening && !m_form.utilizador.chosen()) {
        ui().message(QStringLiteral("Tem de indicar primeiro o utilizador."), MsgIcon::Information, kTitle);
        m_questions.focusControl(QStringLiteral("FXUtilizador_ID"));
        return false;
    }
    return true;
}

bool RequestEditor::save()
{
    bool written = false;
    // written stays false unless saveSteps returns.
    guarded(proc("Command1_Click"), [&] { written = saveSteps(); });
    return written;
}

bool RequestEditor::saveSteps()
{
    {
        BusyCursor busy;
        // The busy cursor is let go before each message box. A missing customer or technician
        // moves the focus to its own control; any other problem moves it to the type list.
        const auto problem = RequestRules::checkSave(m_form.cliente.chosen(), m_form.duracao, m_form.tecnico,
                                                     m_form.tipo.chosen());
        if (problem != RequestRules::SaveProblem::None) {
            busy.release();
            ui().message(RequestRules::saveMessage(problem), MsgIcon::Information, kTitle);
            m_questions.focusControl(
                problem == RequestRules::SaveProblem::NoCustomer  ? QStringLiteral("FXCliente_Main_ID")
                : problem == RequestRules::SaveProblem::NoTecnico ? QStringLiteral("FXTecnico")
                                                                  : QStringLiteral("FXTipo_ID"));
            return false;
        }
        // An empty duration is allowed; a non-empty one must read as a number of minutes.
        if (!m_form.duracao.trimmed().isEmpty() && !RequestRules::durationMinutes(m_form.duracao)) {
            busy.release();
            ui().message(QStringLiteral("O valor de \"Duração\" tem de ser um número de minutos (por exemplo "
                                        "90, e não 1h30)."),
                         MsgIcon::Information, kTitle);
            m_questions.focusControl(QStringLiteral("FXDuracao"));
            return false;
        }
    }

    // The form is converted once and used for the insert, the update, the forced retry and the
    // text kept on reload.
    const RequestForm form = m_form.requestForm();
    if (m_assistId == 0) {
        insertNew(form);
    } else {
        RequestStore::SaveResult result;
        {
            BusyCursor busy;
            // The first try passes false. After the technician chooses Overwrite, the same form is
            // saved again passing true.
            result = RequestStore(cn()).saveExisting(m_assistId, m_loaded, m_loadedForm, form, false);
        }
        if (result.kind == RequestStore::SaveResult::Conflict) {
            switch (m_questions.resolveConflict(m_assistId, result)) {
            case ConflictChoice::BackToEditing:
                return false;
            case ConflictChoice::Reload:
                reloadKeeping(form);
                return false;
            case ConflictChoice::Overwrite:
                break;
            }
            BusyCursor busy;
            result = RequestStore(cn()).saveExisting(m_assistId, m_loaded, m_loadedForm, form, true);
        }
        // The row is gone; the technician can save the form as a new request, or decline and keep
        // editing.
        if (result.kind == RequestStore::SaveResult::Deleted) {
            if (!ui().question(QStringLiteral("O pedido Nº %1 foi apagado depois de o abrir, noutro posto ou "
                                              "noutra janela.\n\nDeseja gravar o que escreveu como um novo "
                                              "pedido?")
                                   .arg(m_assistId),
                               MsgIcon::Question, kTitle, true))
                return false;
            insertNew(form);
        } else {
            // The row read back becomes the baseline for the next conflict check, and its total
            // replaces the shown duration when they differ.
            m_loaded = result.row;
            showTotal(m_loaded.value(QStringLiteral("duracao")));
            takeSnapshot();
            Q_EMIT saved(m_assistId);
        }
    }
    // Reached after any successful write, so the draft file goes once the data is in the database.
    discardDraft();

    RequestStore store(cn());
    // The hidden header pictures are the banner of the hour limit.
    if (store.justificationMissing(m_assistId) && !m_form.picturesShown) {
        // Refusing the justification still reports the save as done, but the editor stays open and
        // no report is offered.
        if (!m_questions.justifyLimit(m_clienteMainId, m_assistId)) {
            ui().message(
                QStringLiteral(
                    "Tem de indicar uma das opções para a justificação do limite de horas atingido."),
                MsgIcon::Information, kTitle);
            return true;
        }
    }

    const bool closing = m_form.closed;
    // With no row, or with the report already sent, the editor closes. Otherwise the user is
    // asked; a yes starts report 2 when closing or 0 when opening and leaves the editor open.
    switch (store.reportState(m_assistId, closing)) {
    case RequestStore::ReportState::NoRow:
    case RequestStore::ReportState::AlreadySent:
        finish();
        return true;
    case RequestStore::ReportState::NotSent:
        break;
    }
    const QString text =
        (closing ? QStringLiteral("Ainda não foi enviado o relatório de encerramento ao cliente.")
                 : QStringLiteral("Ainda não foi enviado o relatório de abertura ao cliente.")) +
        QStringLiteral("\n\r\n\r") + QStringLiteral("Deseja enviar por email este relatório agora?");
    const QString title =
        closing ? QStringLiteral("Relatório de Encerramento?") : QStringLiteral("Relatório de Abertura?");
    if (ui().question(text, MsgIcon::Question, title, true))
        m_questions.startReport(closing ? 2 : 0);
    else
        finish();
    return true;
}

void RequestEditor::insertNew(const RequestForm &form)
{
    BusyCursor busy;
    RequestStore store(cn());
    // The number is known once the insert is committed: a failed save leaves it 0, so the
    // next OK inserts once.
    m_assistId = store.insertNew(form);
    // The delete button stays off even after the insert.
    m_form.header = QStringLiteral("Pedido Nº ") + QString::number(m_assistId);
    m_form.canDelete = false;
    changed();
    // Saved as the form shows it, whatever fails from here on.
    takeSnapshot();
    // The row read back is the baseline the next save compares against.
    m_loaded = store.readRow(m_assistId);
    Q_EMIT saved(m_assistId);
}

void RequestEditor::showTotal(const QVariant &total)
{
    const auto minutes = numberValue(total);
    // The text is replaced only when the database total differs from the shown minutes: a shown
    // "90" with a total of 90 keeps its text.
    if (!minutes || RequestRules::durationMinutes(m_form.duracao) == qRound64(*minutes))
        return;
    m_form.duracao = durationText(total);
    changed();
}

void RequestEditor::takeSnapshot()
{
    m_loadedForm = m_form.requestForm();
    m_haveSnapshot = true;
}

bool RequestEditor::hasUnsavedChanges() const
{
    // False before the first snapshot and after finish, so neither writeDraft nor leave sees
    // changes then.
    return m_haveSnapshot && !m_finished && !RequestRules::sameForm(m_form.requestForm(), m_loadedForm);
}

qint64 RequestEditor::ownDurationChange() const
{
    // An unreadable current duration counts as no change; an unreadable loaded one counts as 0.
    // For example, 75 now over 60 loaded gives 15.
    const auto now = RequestRules::durationMinutes(m_form.duracao);
    if (!now)
        return 0;
    return *now - RequestRules::durationMinutes(m_loadedForm.duracao).value_or(0);
}

void RequestEditor::reloadKeeping(const RequestForm &typed)
{
    // What the technician wrote in the text fields is kept, to paste back.
    struct Text {
        const char *label;
        QString RequestForm::*field;
    };
    const Text texts[] = {{"Problema Reportado", &RequestForm::descrit},
                          {"Notas Técnicas", &RequestForm::descritClosed},
                          {"Técnico", &RequestForm::tecnico}};
    QStringList kept;
    for (const Text &t : texts) {
        QString mine = typed.*t.field;
        // Only fields the technician changed, and that are not blank, are kept.
        if (mine == m_loadedForm.*t.field || mine.trimmed().isEmpty())
            continue;
        // The form holds stored line breaks; the kept text uses plain line feeds.
        mine.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        kept << QString::fromUtf8(t.label) + QStringLiteral(":\n") + mine;
    }
    if (!kept.isEmpty())
        m_questions.keepText(kept.join(QStringLiteral("\n\n")));

    // The lists are emptied and listCleared is emitted so the view drops their entries before fill
    // reads the row again. The flag keeps fill from offering a draft meanwhile.
    m_reloading = true;
    m_form.cliente = m_form.utilizador = m_form.tipo = {};
    for (const char *list : {"FXCliente_Main_ID", "FXUtilizador_ID", "FXTipo_ID"})
        Q_EMIT listCleared(QString::fromLatin1(list));
    fill();
    m_reloading = false;
    ui().message(kept.isEmpty()
                     ? QStringLiteral("O pedido foi recarregado com as alterações feitas entretanto.")
                     : QStringLiteral("O pedido foi recarregado com as alterações feitas entretanto. O "
                                      "texto que escreveu foi copiado para a área de transferência, "
                                      "para o colar onde precisar."),
                 MsgIcon::Information, kTitle);
}

void RequestEditor::leave()
{
    // A finished editor ignores further leave calls.
    if (m_finished)
        return;
    // With nothing to keep, the draft is dropped and the editor closes without asking.
    if (!hasUnsavedChanges()) {
        discardDraft();
        finish();
        return;
    }
    switch (m_questions.confirmLeave()) {
    case LeaveChoice::Discard:
        discardDraft();
        finish();
        break;
    case LeaveChoice::Save:
        // As "OK": the save closes the editor, or keeps it open for what it still asks.
        save();
        break;
    case LeaveChoice::Stay:
        break;
    }
}

void RequestEditor::remove()
{
    guarded(proc("Command4_Click"), [&] {
        if (!ui().question(QStringLiteral("Tem a certeza que pretende apagar este registo?"),
                           MsgIcon::Question, QStringLiteral("Remover Registo"), false))
            return;
        const auto refuse = [&](const QString &text) { ui().message(text, MsgIcon::Information, kTitle); };
        // Refusals are checked in this order: no customer, then a closed request, then no request
        // number.
        if (m_clienteMainId == 0) {
            refuse(QStringLiteral("Este ficheiro ainda nao foi gravado. Não pode apagar este registo."));
            return;
        }
        if (m_form.closed) {
            refuse(QStringLiteral("Não é possível apagar este registo porque o pedido ja está fechado."));
            return;
        }
        if (m_assistId == 0) {
            refuse(QStringLiteral("Não é possivel apagar este registo."));
            return;
        }
        // Removing also drops the draft and closes the editor.
        RequestStore(cn()).remove(m_assistId);
        Q_EMIT removed();
        discardDraft();
        finish();
    });
}

RequestDraft &RequestEditor::draft()
{
    // Made on first use, keyed by the connection, so cn() must be set by then.
    if (!m_draft)
        m_draft = std::make_unique<RequestDraft>(RequestDraft::keyOf(cn().connectionString()));
    return *m_draft;
}

void RequestEditor::discardDraft()
{
    if (m_draft)
        m_draft->remove();
    // Clearing the last written content makes the next writeDraft write again.
    m_lastDraft = QJsonObject();
}

void RequestEditor::writeDraft()
{
    // Called on each timer tick. It skips when there is no connection, after finish, or before the
    // first snapshot.
    if (!m_cn || m_finished || !m_haveSnapshot)
        return;
    if (!hasUnsavedChanges()) {
        discardDraft();
        return;
    }
    const QJsonObject content = draftContent();
    RequestDraft &d = draft();
    // Identical content is not written again while its file still exists.
    if (content == m_lastDraft && d.exists())
        return;
    // The last content is kept only after a successful write, so a failure is retried on the next
    // tick.
    if (d.write(m_assistId, content))
        m_lastDraft = content;
}

void RequestEditor::offerDraft()
{
    if (!m_cn)
        return;
    // adoptOrphan takes the draft's lock before the question, so no other editor offers it
    // meanwhile; a refusal deletes it.
    auto found = draft().adoptOrphan(m_assistId);
    if (!found)
        return;
    const QString question =
        QStringLiteral("Existe um rascunho deste pedido, escrito em %1, com alterações que não foram "
                       "gravadas.\n\nDeseja recuperá-lo?")
            .arg(found->written.toString(kDateFormat));
    if (ui().question(question, MsgIcon::Question, kTitle, true))
        applyDraft(found->content);
    else
        discardDraft();
}

QJsonObject RequestEditor::draftContent() const
{
    // A chosen list is stored as its id as text plus its text; an unchosen list is stored as JSON
    // null.
    const auto list = [](const ListChoice &c) -> QJsonValue {
        if (!c.chosen())
            return QJsonValue();
        return QJsonObject{{QStringLiteral("id"), c.id.toString()}, {QStringLiteral("text"), c.text}};
    };
    // Sentinel dates are saved as they are and read back the same way.
    const auto picker = [](const QDateTime &p) { return p.toString(kDraftDate); };
    return QJsonObject{
        {QStringLiteral("assist_id"), m_assistId},
        {QStringLiteral("kind"), m_form.kind},
        {QStringLiteral("cliente"), list(m_form.cliente)},
        {QStringLiteral("utilizador"), list(m_form.utilizador)},
        {QStringLiteral("tipo"), list(m_form.tipo)},
        {QStringLiteral("prioridade"), list(m_form.prioridade)},
        {QStringLiteral("date_reported"), picker(m_form.dateReported)},
        {QStringLiteral("date_agendado"), picker(m_form.dateAgendado)},
        {QStringLiteral("date_for_close"), picker(m_form.dateForClose)},
        {QStringLiteral("date_closed"), picker(m_form.dateClosed)},
        {QStringLiteral("descrit"), m_form.descrit},
        {QStringLiteral("descrit_closed"), m_form.descritClosed},
        {QStringLiteral("tecnico"), m_form.tecnico},
        {QStringLiteral("duracao"), m_form.duracao},
        {QStringLiteral("closed"), m_form.closed},
        {QStringLiteral("terceiros"), m_form.terceiros},
        {QStringLiteral("garantia"), m_form.garantia},
    };
}

void RequestEditor::applyDraft(const QJsonObject &o)
{
    const auto list = [](const QJsonValue &v) -> ListChoice {
        if (!v.isObject())
            return {};
        const QJsonObject entry = v.toObject();
        // The id comes back as a number: "42" gives 42.
        return {entry.value(QStringLiteral("id")).toString().toLongLong(),
                entry.value(QStringLiteral("text")).toString()};
    };
    // A missing or unreadable date leaves the picker as it was.
    const auto picker = [](QDateTime &p, const QJsonValue &v) {
        const QDateTime dt = QDateTime::fromString(v.toString(), kDraftDate);
        if (dt.isValid())
            p = dt;
    };
    // A missing kind keeps the current one.
    m_form.kind = o.value(QStringLiteral("kind")).toInt(m_form.kind);
    m_form.cliente = list(o.value(QStringLiteral("cliente")));
    // The customer id follows the recovered choice, so later customer lookups use it.
    if (m_form.cliente.chosen())
        m_clienteMainId = m_form.cliente.id.toInt();
    m_form.utilizador = list(o.value(QStringLiteral("utilizador")));
    m_form.tipo = list(o.value(QStringLiteral("tipo")));
    m_form.prioridade = list(o.value(QStringLiteral("prioridade")));
    picker(m_form.dateReported, o.value(QStringLiteral("date_reported")));
    picker(m_form.dateAgendado, o.value(QStringLiteral("date_agendado")));
    picker(m_form.dateForClose, o.value(QStringLiteral("date_for_close")));
    picker(m_form.dateClosed, o.value(QStringLiteral("date_closed")));
    m_form.descrit = o.value(QStringLiteral("descrit")).toString();
    m_form.descritClosed = o.value(QStringLiteral("descrit_closed")).toString();
    m_form.tecnico = o.value(QStringLiteral("tecnico")).toString();
    // A duration the counter or the period lock holds stays as it is.
    if (!m_form.activo && !m_form.locked)
        m_form.duracao = o.value(QStringLiteral("duracao")).toString();
    m_form.closed = o.value(QStringLiteral("closed")).toBool();
    m_form.terceiros = o.value(QStringLiteral("terceiros")).toBool();
    m_form.garantia = o.value(QStringLiteral("garantia")).toBool();
    // A closed draft disables the counter box, as fill does for a closed row.
    if (m_form.closed)
        m_form.activoEnabled = false;
    changed();
}

} // namespace orvane
