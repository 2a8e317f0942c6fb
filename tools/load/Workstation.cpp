/*
 * One workstation of a load run, started by the parent in client mode: it logs in as its own
 * technician through the real main window and then does a fixed number of random actions on the
 * shared request pool by clicking the forms' own buttons. start() reads back the action count and
 * the generation from the journal, installs a scaled clock, the answering UI, an error-report sink
 * and a modal-dialog handler, then logs in. run() queues next(), which schedules itself again
 * after each action until all are done. Each action journals "begin" before it touches anything
 * and "ack" or "fail" after, with the messages and error reports it caused, so the parent's check
 * can compare the journals with the databases. m_currentSeq, m_currentKind, the UI calls and
 * m_reports are per-action state that next() resets.
 */
#include "tools/load/Workstation.h"

#include "foundation/config/ConfigStore.h"
#include "foundation/db/Connection.h"
#include "foundation/db/Definitions.h"
#include "foundation/errors/ReporterClient.h"
#include "foundation/services/Clock.h"
#include "foundation/ui/ReportList.h"
#include "mainwindow/frmMain.h"
#include "requests/Install.h"
#include "requests/ModalRunner.h"
#include "requests/frmLimite.h"
#include "requests/frmPedido.h"
#include "requests/frmPedidoNovo.h"
#include "telephony/CallLog.h"
#include "telephony/Install.h"
#include "tools/callserver-sim/CallServerSim.h"
#include "worktime/Install.h"
#include "worktime/WorkingList.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace orvane::load {

namespace {

// The call log's "Nº Chamador" cell.
constexpr int kCallerColumn = 1;
constexpr int kQueueTabs = 7; // the statistics tab is not a queue
// A save is tried again after each reload; the action fails when five attempts in a row meet a
// reload.
constexpr int kSaveAttempts = 5;

// The workstation clock runs faster than the real one, the same for every process of a
// run, so that a counter left running for a few actions books real minutes.
class ScaledClock : public Clock {
public:
    // At epochMs the scaled and real clocks agree; after that the scaled time runs scale times as
    // fast. With scale 60, 2 s of real time after the epoch reads as 120 s later.
    ScaledClock(qint64 epochMs, double scale) : m_epoch(epochMs), m_scale(scale) {}
    QDateTime now() const override
    {
        const qint64 real = QDateTime::currentMSecsSinceEpoch();
        return QDateTime::fromMSecsSinceEpoch(m_epoch + qint64(double(real - m_epoch) * m_scale));
    }

private:
    qint64 m_epoch;
    double m_scale;
};

struct Weighted {
    Workstation::Kind kind;
    int weight;
};

// The weights add up to 100, so each is a percentage: Save and Counter are each picked one action
// in five.
const Weighted kMix[] = {
    {Workstation::Kind::Refresh, 15}, {Workstation::Kind::Open, 15}, {Workstation::Kind::Save, 20},
    {Workstation::Kind::Counter, 20}, {Workstation::Kind::Pause, 8}, {Workstation::Kind::Terminate, 4},
    {Workstation::Kind::Call, 10},    {Workstation::Kind::New, 8},
};

// The text must match exactly, including the mnemonic "&"; the first matching button is returned.
QPushButton *buttonNamed(QDialog &dialog, const QString &text)
{
    for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

QString iconName(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::None:
        return QStringLiteral("none");
    case MsgIcon::Information:
        return QStringLiteral("information");
    case MsgIcon::Exclamation:
        return QStringLiteral("exclamation");
    case MsgIcon::Critical:
        return QStringLiteral("critical");
    case MsgIcon::Question:
        return QStringLiteral("question");
    }
    return QString();
}

} // namespace

QString Workstation::kindName(Kind kind)
{
    switch (kind) {
    case Kind::Refresh:
        return QStringLiteral("refresh");
    case Kind::Open:
        return QStringLiteral("open");
    case Kind::Save:
        return QStringLiteral("save");
    case Kind::Counter:
        return QStringLiteral("counter");
    case Kind::Pause:
        return QStringLiteral("pause");
    case Kind::Terminate:
        return QStringLiteral("terminate");
    case Kind::Call:
        return QStringLiteral("call");
    case Kind::New:
        return QStringLiteral("new");
    }
    return QString();
}

// The journal is opened on this client's file here; start() refuses to go on when it did not open.
Workstation::Workstation(const LoadOptions &options)
    : m_options(options), m_journal(options.journalFile(options.index))
{
}

Workstation::~Workstation()
{
    // The global hooks whose lambdas capture this are removed first. The main window goes next,
    // and the clock is uninstalled before m_clock is destroyed with the object.
    setModalRunner({});
    ReporterClient::setSink({});
    m_main.reset();
    setClock(nullptr);
}

bool Workstation::start()
{
    if (!m_journal.isOpen()) {
        std::fprintf(stderr, "orvane-load client: %s\n", qPrintable(m_journal.errorString()));
        return false;
    }
    // An earlier life of this workstation left its count of actions begun in the journal.
    for (const QJsonObject &e : ActionJournal::read(m_options.journalFile(m_options.index))) {
        const QString type = e.value(QStringLiteral("e")).toString();
        if (type == QLatin1String("begin"))
            m_seq = std::max(m_seq, e.value(QStringLiteral("seq")).toInt() + 1);
        else if (type == QLatin1String("start"))
            ++m_generation;
    }
    // Mixing seed, index and generation gives each workstation and each life its own draws, the
    // same on every run with that seed.
    m_random.seed(m_options.seed * 1000003u + quint64(m_options.index) * 7919u + quint64(m_generation));
    m_journal.writeSynced({{QStringLiteral("e"), QStringLiteral("start")},
                           {QStringLiteral("generation"), m_generation},
                           {QStringLiteral("seq"), m_seq},
                           {QStringLiteral("pid"), qint64(QCoreApplication::applicationPid())}});

    QFile poolFile(m_options.poolFile());
    if (poolFile.open(QIODevice::ReadOnly)) {
        // Blank and non-numeric lines parse to 0 and are skipped.
        for (const QByteArray &line : poolFile.readAll().split('\n'))
            if (const int id = line.trimmed().toInt())
                m_pool << id;
    }
    if (m_pool.isEmpty()) {
        std::fprintf(stderr, "orvane-load client: no requests in %s\n", qPrintable(m_options.poolFile()));
        return false;
    }

    // This workstation's own settings (ORVANE_REGISTRY is its own file) point at the run's databases.
    if (m_options.onServer()) {
        DefinirValorString(kKeyDatabase, QStringLiteral("Provider"), QStringLiteral("PostgreSQL"));
        DefinirValorString(kKeyDatabase, QStringLiteral("DataSource"), m_options.server);
        DefinirValorString(kKeyDatabase, QStringLiteral("UserID"), m_options.user);
        DefinirValorString(kKeyDatabase, QStringLiteral("DatabasePrefix"), m_options.prefix);
    } else {
        DefinirValorString(kKeyDatabase, QStringLiteral("SqliteFolder"), m_options.folder);
    }
    // The epoch and the scale come from the parent, so every workstation of the run sees the same
    // time.
    m_clock = std::make_unique<ScaledClock>(m_options.epochMs, m_options.timeScale);
    setClock(m_clock.get());
    m_ui = std::make_unique<TechnicianUi>();
    // Every error report of an action lands here; any of them turns that action into a "fail".
    ReporterClient::setSink([this](const QStringList &report) { m_reports << report; });
    // The modal dialogs of the editor answered as a technician would.
    setModalRunner([this](QDialog &dialog) {
        if (auto *chooser = qobject_cast<frmPedidoNovo *>(&dialog)) {
            // Mostly on-site assistance, the kind every type list offers.
            const int kind =
                std::uniform_int_distribution<int>(0, 3)(m_random) == 0
                    ? std::uniform_int_distribution<int>(0, chooser->FXTipo->count() - 1)(m_random)
                    : 1;
            chooser->FXTipo->setCurrentIndex(kind);
            chooser->Command2_Click();
        } else if (auto *limite = qobject_cast<frmLimite *>(&dialog)) {
            limite->Option1->setChecked(true);
            if (limite->FXUtilizador_ID->count() > 0)
                limite->FXUtilizador_ID->setCurrentIndex(0);
            limite->Command1_Click();
        } else if (auto *box = qobject_cast<QMessageBox *>(&dialog)) {
            // Leaving an editor with changes: the technician leaves them.
            for (QAbstractButton *button : box->buttons()) {
                // The first button with the No role is clicked; a box without one is rejected.
                if (box->buttonRole(button) == QMessageBox::NoRole) {
                    button->click();
                    return;
                }
            }
            dialog.reject();
        } else if (QPushButton *reload = buttonNamed(dialog, QStringLiteral("&Recarregar"))) {
            // Someone else changed the request meanwhile: reload it and write the line again.
            ++m_reloads;
            // save() compares m_reloads before and after its click to tell a reload from an editor
            // that simply stayed open.
            reload->click();
        } else {
            // Any other dialog is refused.
            dialog.reject();
        }
    });

    // Request handling is installed before the main window exists; telephony and worktime are
    // installed into that window.
    installRequests();
    m_main = std::make_unique<frmMain>();
    installTelephony(*m_main);
    installWorktime(*m_main);
    m_main->setAutoStart(false);
    const QString user = LoadOptions::userName(m_options.index);
    // Every login prompt is answered with this workstation's user and the shared password.
    m_main->setLoginPrompt([user](const QString &, const QString &) {
        return frmMain::LoginAnswer{false, user, LoadOptions::password()};
    });
    m_callLog = m_main->findChild<CallLog *>();
    m_workingList = m_main->findChild<WorkingList *>();
    // The simulated call server writes into a string so that call() can read why a call failed.
    m_callServerStream = std::make_unique<QTextStream>(&m_callServerLog);
    m_callServer = std::make_unique<CallServerSim>(*m_callServerStream);

    m_main->show();
    // The start-up sequence of the program: call log, then the application database and login.
    m_main->FXTel()->setChecked(true);
    // The timer step is called directly, after the call-log switch is on, so the login runs now
    // and not on a timer.
    m_main->Timer2_Timer();
    if (!m_main->loggedIn() || !m_callLog || !m_workingList) {
        // With no current action, the UI entries journaled for the failed login belong to no seq.
        m_currentSeq = -1;
        journalUserPaths();
        std::fprintf(stderr, "orvane-load client %d: could not log in as %s\n", m_options.index,
                     qPrintable(user));
        return false;
    }
    journalUserPaths();
    return true;
}

int Workstation::run()
{
    if (!start())
        return 3;
    // next() is queued so that the first action runs inside the event loop.
    QTimer::singleShot(0, this, &Workstation::next);
    QCoreApplication::exec();
    return m_exitCode;
}

Workstation::Kind Workstation::pickKind()
{
    int total = 0;
    for (const Weighted &w : kMix)
        total += w.weight;
    // One draw walks the table. n = 35 passes Refresh (35 to 20) and Open (20 to 5), then lands on
    // Save.
    int n = std::uniform_int_distribution<int>(0, total - 1)(m_random);
    for (const Weighted &w : kMix) {
        if (n < w.weight)
            return w.kind;
        n -= w.weight;
    }
    return Kind::Refresh;
}

int Workstation::pickRequest()
{
    // Uniform over the pool; start() refused an empty pool.
    return m_pool.at(std::uniform_int_distribution<int>(0, int(m_pool.size()) - 1)(m_random));
}

void Workstation::begin(QJsonObject entry)
{
    // Writing the journal and stdout is timed so that next() can leave it out of the action's ms.
    QElapsedTimer spent;
    spent.start();
    entry.insert(QStringLiteral("e"), QStringLiteral("begin"));
    entry.insert(QStringLiteral("seq"), m_currentSeq);
    entry.insert(QStringLiteral("kind"), kindName(m_currentKind));
    entry.insert(QStringLiteral("t"), QDateTime::currentMSecsSinceEpoch());
    m_journal.write(entry);
    // The parent chooses its moments to kill from these lines.
    std::fputs("b\n", stdout);
    std::fflush(stdout);
    m_excludedNs += spent.nsecsElapsed();
}

void Workstation::next()
{
    // m_seq counts across lives, so a restarted workstation does only the actions that remain.
    if (m_seq >= m_options.actions) {
        m_journal.writeSynced({{QStringLiteral("e"), QStringLiteral("done")}});
        m_main->close();
        QCoreApplication::exit(m_exitCode);
        return;
    }
    // The server went away under the last action: as the technician would, connect again
    // (what the status labels do) before going on.
    if (m_options.onServer() && (!m_main->cnLic().isOpen() || !m_main->cnMain().isOpen())) {
        m_journal.write({{QStringLiteral("e"), QStringLiteral("reconnect")}, {QStringLiteral("seq"), m_seq}});
        if (!m_main->cnMain().isOpen())
            m_main->ConnectMainServer();
        if (!m_main->cnLic().isOpen())
            m_main->ConnectLicServer();
    }
    // The number is used up before the action, so a kill during it moves the next life on to the
    // following number.
    m_currentSeq = m_seq++;
    m_currentKind = pickKind();
    // Per-action state is cleared so that nothing from the previous action is journaled or
    // answered in this one.
    m_ui->calls.clear();
    m_ui->inputAnswers.clear();
    m_reports.clear();
    m_excludedNs = 0;
    m_timer.start();

    Outcome outcome;
    switch (m_currentKind) {
    case Kind::Refresh:
        outcome = refresh();
        break;
    case Kind::Open:
        outcome = openOnly();
        break;
    case Kind::Save:
        outcome = save();
        break;
    case Kind::Counter:
        outcome = counter();
        break;
    case Kind::Pause:
        outcome = workList(false);
        break;
    case Kind::Terminate:
        outcome = workList(true);
        break;
    case Kind::Call:
        outcome = call();
        break;
    case Kind::New:
        outcome = newRequest();
        break;
    }
    // Wall time of the action without the begin journaling. 120 ms in all, with 2 ms spent on the
    // begin line, gives 118.
    const double ms = double(m_timer.nsecsElapsed() - m_excludedNs) / 1e6;

    journalUserPaths();
    // An action that worked but caused an error report is still a "fail", with the reason "error
    // reported".
    if (outcome.ok && m_reports.isEmpty()) {
        QJsonObject ack = outcome.detail;
        ack.insert(QStringLiteral("e"), QStringLiteral("ack"));
        ack.insert(QStringLiteral("seq"), m_currentSeq);
        ack.insert(QStringLiteral("kind"), kindName(m_currentKind));
        ack.insert(QStringLiteral("ms"), ms);
        ack.insert(QStringLiteral("t"), QDateTime::currentMSecsSinceEpoch());
        m_journal.writeSynced(ack);
    } else {
        QJsonObject fail = outcome.detail;
        fail.insert(QStringLiteral("e"), QStringLiteral("fail"));
        fail.insert(QStringLiteral("seq"), m_currentSeq);
        fail.insert(QStringLiteral("kind"), kindName(m_currentKind));
        fail.insert(QStringLiteral("ms"), ms);
        fail.insert(QStringLiteral("t"), QDateTime::currentMSecsSinceEpoch());
        fail.insert(QStringLiteral("why"), outcome.ok ? QStringLiteral("error reported") : outcome.why);
        // Told apart so that the check can excuse what failed only because the link was cut.
        if (m_options.onServer() && (!m_main->cnLic().isOpen() || !m_main->cnMain().isOpen()))
            fail.insert(QStringLiteral("lost"), true);
        m_journal.writeSynced(fail);
    }
    // Editors are closed after the result is journaled; the next action follows after thinkMs.
    closeEditors();
    QTimer::singleShot(m_options.thinkMs, this, &Workstation::next);
}

void Workstation::journalUserPaths()
{
    // Messages and questions are journaled, but input boxes are not. Clearing afterwards keeps any
    // call from being journaled twice.
    for (const TechnicianUi::Call &c : std::as_const(m_ui->calls)) {
        if (c.kind != QLatin1String("message") && c.kind != QLatin1String("question"))
            continue;
        m_journal.write({{QStringLiteral("e"), QStringLiteral("ui")},
                         {QStringLiteral("seq"), m_currentSeq},
                         {QStringLiteral("kind"), c.kind},
                         {QStringLiteral("icon"), iconName(c.icon)},
                         {QStringLiteral("title"), c.title},
                         {QStringLiteral("text"), c.text}});
    }
    for (const QStringList &r : std::as_const(m_reports)) {
        m_journal.write({{QStringLiteral("e"), QStringLiteral("report")},
                         {QStringLiteral("seq"), m_currentSeq},
                         {QStringLiteral("object"), r.value(2)},
                         {QStringLiteral("procedure"), r.value(3)},
                         {QStringLiteral("text"), r.value(4)}});
    }
    m_ui->calls.clear();
}

QList<frmPedido *> Workstation::editors() const
{
    // Only editors owned directly by the main window count.
    return m_main->findChildren<frmPedido *>(Qt::FindDirectChildrenOnly);
}

frmPedido *Workstation::newEditor(const QList<frmPedido *> &before) const
{
    // The first visible editor that was not already there when the action began.
    for (frmPedido *editor : editors()) {
        if (editor->isVisible() && !before.contains(editor))
            return editor;
    }
    return nullptr;
}

void Workstation::closeEditors()
{
    // Whatever an action left open is abandoned as a technician would: "Cancelar".
    for (frmPedido *editor : editors()) {
        if (!editor->isVisible())
            continue;
        // Command2 is the cancel button. An editor that stays visible is noted, then hidden and
        // deleted so the next action does not find it.
        editor->Command2->click();
        if (editor->isVisible()) {
            m_journal.write({{QStringLiteral("e"), QStringLiteral("note")},
                             {QStringLiteral("seq"), m_currentSeq},
                             {QStringLiteral("text"), QStringLiteral("an editor would not close")}});
            editor->hide();
            editor->deleteLater();
        }
    }
    journalUserPaths();
}

// Opens a request as the queue does: "Abrir" on its row when the list shows it, else
// "Procurar" with its number.
frmPedido *Workstation::openEditor(int assistId)
{
    const QList<frmPedido *> before = editors();
    ReportList *queue = m_main->ListView2();
    // Queue rows are keyed "#" and the id, as "#1234".
    const QString key = QLatin1Char('#') + QString::number(assistId);
    if (queue->indexOfKey(key) >= 0) {
        queue->selectKey(key);
        m_main->mnPedidosAbrir_Click();
    } else {
        // The queued answer feeds the search input box. Clearing it afterwards keeps a leftover
        // from answering a later box.
        m_ui->inputAnswers.enqueue(QString::number(assistId));
        m_main->mnPedidosProcurar_Click();
    }
    m_ui->inputAnswers.clear();
    frmPedido *editor = newEditor(before);
    // An editor that opened on another request counts as not opened.
    return editor && editor->Assist_ID == assistId ? editor : nullptr;
}

Workstation::Outcome Workstation::refresh()
{
    // Tabs 1 to 7 are the queues.
    const int tab = std::uniform_int_distribution<int>(1, kQueueTabs)(m_random);
    begin({{QStringLiteral("tab"), tab}});
    if (m_main->selectedTab() != tab)
        m_main->selectTab(tab); // the tab switch reloads
    else
        m_main->mnPedidosRefrescar_Click();
    return {true, {}, {{QStringLiteral("tab"), tab}}};
}

Workstation::Outcome Workstation::openOnly()
{
    const int id = pickRequest();
    begin({{QStringLiteral("assist"), id}});
    frmPedido *editor = openEditor(id);
    if (!editor)
        return {false, QStringLiteral("editor did not open"), {{QStringLiteral("assist"), id}}};
    editor->Command2->click();
    return {true, {}, {{QStringLiteral("assist"), id}}};
}

Workstation::Outcome Workstation::save()
{
    const int id = pickRequest();
    // Unique in the whole run: workstation and action number.
    const QString marker =
        QStringLiteral("[%1 #%2]").arg(LoadOptions::userName(m_options.index)).arg(m_currentSeq);
    const QJsonObject detail{{QStringLiteral("assist"), id}, {QStringLiteral("marker"), marker}};
    begin(detail);
    // A QPointer, because a successful save may delete the editor; null or hidden afterwards means
    // it saved.
    QPointer<frmPedido> editor = openEditor(id);
    if (!editor)
        return {false, QStringLiteral("editor did not open"), detail};
    for (int attempt = 0; attempt < kSaveAttempts; ++attempt) {
        // The technician adds a line to the notes.
        const QString notes = editor->FXDescrit_Closed->toPlainText();
        editor->FXDescrit_Closed->setPlainText(notes.isEmpty() ? marker : notes + QLatin1Char('\n') + marker);
        const int reloads = m_reloads;
        editor->Command1->click();
        if (!editor || !editor->isVisible())
            return {true, {}, detail};
        // Still open without a reload means the save was refused, not overtaken by someone else.
        if (m_reloads == reloads)
            return {false, QStringLiteral("editor stayed open"), detail};
    }
    return {false, QStringLiteral("changed by others at every attempt"), detail};
}

Workstation::Outcome Workstation::counter()
{
    const int id = pickRequest();
    QJsonObject detail{{QStringLiteral("assist"), id}};
    begin(detail);
    frmPedido *editor = openEditor(id);
    if (!editor)
        return {false, QStringLiteral("editor did not open"), detail};
    // A disabled counter cannot be used; this is acknowledged with did "none".
    if (!editor->FXActivo->isEnabled()) {
        detail.insert(QStringLiteral("did"), QStringLiteral("none"));
        editor->Command2->click();
        return {true, {}, detail};
    }
    // Checked means running, so this click stops it; unchecked means it starts.
    const bool stopping = editor->FXActivo->isChecked();
    const QString before = editor->FXDuracao->text();
    editor->FXActivo->click();
    const QString after = editor->FXDuracao->text();
    detail.insert(QStringLiteral("did"), stopping ? QStringLiteral("stop") : QStringLiteral("start"));
    // The editor shows a new total exactly when the stop booked minutes.
    if (stopping && after != before) {
        detail.insert(QStringLiteral("booked"), true);
        detail.insert(QStringLiteral("total"), after);
    }
    editor->Command2->click();
    return {true, {}, detail};
}

Workstation::Outcome Workstation::workList(bool terminate)
{
    // Now one's own counters, now everybody's ("Todos").
    const bool todos = std::uniform_int_distribution<int>(0, 1)(m_random) == 1;
    if (m_main->FXTodos()->isChecked() != todos)
        m_main->FXTodos()->click(); // reloads the list
    else
        m_main->Fill_Working();
    ReportList *list = m_main->ListView4();
    // Before begin() runs, the kind is switched, so the journal records a counter action, not a
    // pause or a terminate.
    if (list->rowCount() == 0) {
        // Nothing to pause or terminate: the technician starts a counter instead.
        m_currentKind = Kind::Counter;
        return counter();
    }
    const int row = std::uniform_int_distribution<int>(0, list->rowCount() - 1)(m_random);
    const QString key = list->keyAt(row);
    // Keys are "#" and the id, so the id starts at the second character.
    const int id = key.mid(1).toInt();
    const QJsonObject detail{{QStringLiteral("assist"), id}, {QStringLiteral("todos"), todos}};
    begin(detail);
    list->selectKey(key);
    // The flag is set only around the menu command and cleared after it.
    m_main->setItemClicked(true);
    if (terminate) {
        const QList<frmPedido *> before = editors();
        m_workingList->mnWorkingTerminar_Click();
        // The editor it opens for closing is left without saving.
        if (frmPedido *editor = newEditor(before))
            editor->Command2->click();
    } else {
        m_workingList->mnWorkingPausa_Click();
    }
    m_main->setItemClicked(false);
    return {true, {}, detail};
}

Workstation::Outcome Workstation::call()
{
    // A number no contact has, unique in the run.
    const QString number = QStringLiteral("9%1%2")
                               .arg(m_options.index, 2, 10, QLatin1Char('0'))
                               .arg(m_currentSeq, 6, 10, QLatin1Char('0'));
    QJsonObject detail{{QStringLiteral("number"), number}};
    begin(detail);
    // The call server logs the call; the technician's call log shows it and he ticks it answered.
    const QDate first = orvane::clock().now().date();
    m_callServerLog.clear();
    if (!m_callServer->call(number, QStringLiteral("210000000"))) {
        detail.insert(QStringLiteral("callserver"), m_callServerLog.trimmed());
        // The call server's own link cut, or refused while the server restarts; it connects again
        // on the next call.
        if (m_options.onServer() && (m_callServerLog.contains(QStringLiteral("Está fechada ou é inválida")) ||
                                     m_callServerLog.contains(QLatin1String("connection to server"))))
            detail.insert(QStringLiteral("lost"), true);
        return {false, QStringLiteral("call server could not log the call"), detail};
    }
    // The days the call may carry, even when the workstation's midnight passed meanwhile.
    m_main->FXData_Inicio()->setDate(first);
    m_main->FXData_Fim()->setDate(orvane::clock().now().date());
    m_main->Fill_Calls();
    ReportList *list = m_main->ListView1();
    int row = -1;
    // The search starts from the last row, so the latest row with that number is used.
    for (int r = list->rowCount() - 1; r >= 0; --r) {
        if (list->text(r, kCallerColumn) == number) {
            row = r;
            break;
        }
    }
    if (row < 0)
        return {false, QStringLiteral("call not listed"), detail};
    // The row key is "#" and the call's id.
    detail.insert(QStringLiteral("rdis"), list->keyAt(row).mid(1).toLongLong());
    list->setChecked(row, true);
    m_callLog->ListView1_ItemCheck(row, true);
    return {true, {}, detail};
}

Workstation::Outcome Workstation::newRequest()
{
    const QString marker = QStringLiteral("[%1 #%2] Pedido de carga")
                               .arg(LoadOptions::userName(m_options.index))
                               .arg(m_currentSeq);
    QJsonObject detail{{QStringLiteral("marker"), marker}};
    begin(detail);
    const QList<frmPedido *> before = editors();
    m_main->mnPedidosNovo_Click();
    QPointer<frmPedido> editor = newEditor(before);
    // A new request opens an editor with Assist_ID 0; any other id means another editor was found.
    if (!editor || editor->Assist_ID != 0)
        return {false, QStringLiteral("editor did not open"), detail};
    // The focus handler is called before reading the count, as focusing the field would.
    editor->FXCliente_Main_ID_GotFocus();
    const int customers = editor->FXCliente_Main_ID->count();
    if (customers == 0)
        return {false, QStringLiteral("no customers"), detail};
    editor->FXCliente_Main_ID->setCurrentIndex(
        std::uniform_int_distribution<int>(0, customers - 1)(m_random));
    editor->FXCliente_Main_ID_Click();
    editor->FXTipo_ID_GotFocus();
    if (editor->FXTipo_ID->count() == 0)
        return {false, QStringLiteral("no type for the kind"), detail};
    editor->FXTipo_ID->setCurrentIndex(0);
    editor->FXDescrit->setPlainText(marker);
    editor->Command1->click();
    // A null QPointer means the click deleted the editor.
    if (!editor)
        return {false, QStringLiteral("editor gone"), detail};
    detail.insert(QStringLiteral("assist"), editor->Assist_ID);
    // Saved means the editor closed and the request got an id.
    if (editor->isVisible() || editor->Assist_ID == 0)
        return {false, QStringLiteral("not saved"), detail};
    return {true, {}, detail};
}

} // namespace orvane::load
