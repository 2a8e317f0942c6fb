/*
 * Drives the request editor end to end against a fake main window and its database. It covers
 * opening, list filling on focus, saving and journaling durations, closing and locking, the
 * hour-limit dialog, the report question, deletion, a failing save, keys, toolbar actions, tab
 * order and window size. Each test gets a fresh FakeMain, a ScriptedUi that records message calls
 * and answers questions from a queue, and a ManualClock fixed at kNow. Modal dialogs are answered
 * by a ModalScript that must be set up before the call that opens them.
 */
#include "foundation/services/Clock.h"
#include "foundation/services/ScriptedUi.h"
#include "foundation/ui/EditorHost.h"
#include "requests/Install.h"
#include "requests/frmConsumo.h"
#include "requests/frmLimite.h"
#include "requests/frmPedido.h"
#include "requests/frmPedidoNovo.h"
#include "tests/requests/RequestsFixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QToolBar>
#include <memory>

using namespace orvane;
using namespace orvane::test;

namespace {

// The clock's fixed time. New requests take it as their reported date and creation text, and the
// preset 8-hour deadline counts from it.
const QDateTime kNow(QDate(2009, 3, 3), QTime(14, 5));

// Chooses a kind in the new-request chooser, or cancels it with -1.
std::function<void(QDialog &)> chooseKind(int kind)
{
    return [kind](QDialog &dialog) {
        auto *chooser = qobject_cast<frmPedidoNovo *>(&dialog);
        QVERIFY(chooser);
        // Command1 cancels the chooser; cancelledChooserClosesEditor relies on that leaving no
        // editor.
        if (kind < 0) {
            chooser->Command1->click();
            return;
        }
        // The kind is the chooser's index, the same number FXTipo shows once the editor opens.
        chooser->FXTipo->setCurrentIndex(kind);
        chooser->Command2->click();
    };
}

// Selects the item whose data is id. An id not in the list makes findData return -1, which clears
// the selection.
void selectById(QComboBox *combo, int id)
{
    combo->setCurrentIndex(combo->findData(id));
}

} // namespace

class tst_frmPedido : public QObject {
    Q_OBJECT

private:
    // Recreated in init for every test, so no rows written by one test reach the next.
    std::unique_ptr<FakeMain> m_main;
    // Records each message and question call. Questions take their answers from questionAnswers,
    // which a test fills before the click that asks.
    std::unique_ptr<ScriptedUi> m_ui;
    // Installed with setClock so the editor reads kNow. durationFormAfterStop advances it to time
    // the work counter.
    std::unique_ptr<ManualClock> m_clock;

    // assistId 0 opens a new request through the chooser, cliente presets the customer, and
    // closeCheck runs the close rule as the editor opens. Returns null when no editor is left
    // open, as after a cancelled chooser.
    frmPedido *open(int assistId, int cliente = 0, bool closeCheck = false)
    {
        EditorRequest request;
        request.assistId = assistId;
        request.clienteMainId = cliente;
        request.closeCheck = closeCheck;
        return openRequestEditor(*m_main, request);
    }

    // A new request of the given kind, with customer 1 preset unless told otherwise.
    frmPedido *openNew(int kind, int cliente = 1)
    {
        // The script is needed before open, because the chooser is shown modally while the editor
        // opens; it lives only for this call.
        ModalScript script(chooseKind(kind));
        return open(0, cliente);
    }

    // Reads the first value of a query as an int. It serves for counts and single numeric fields.
    int count(const QString &sql) { return m_main->value(sql).toInt(); }

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Portugal)); }

    void init()
    {
        m_main = std::make_unique<FakeMain>();
        m_ui = std::make_unique<ScriptedUi>();
        m_clock = std::make_unique<ManualClock>(kNow);
        setClock(m_clock.get());
    }

    // Editor actions are registered by a free function rather than on the editor, so each key is
    // reset to an empty handler or it would stay in force for later tests. The clock is detached
    // before the ManualClock it points to is destroyed.
    void cleanup()
    {
        for (const char *key : {"Novo", "Abrir", "Msg", "Status", "Terminal", "Carta", "Cartas", "Envol",
                                "Email0", "Email1", "Email2"})
            setEditorAction(QString::fromLatin1(key), {});
        setClock(nullptr);
        m_main.reset();
        m_ui.reset();
        m_clock.reset();
    }

    // Request 10 has remote and software set (kind 4) and no priority (index -1). Request 11 is
    // closed with null flags and a zero duration, which shows '0,00' and leaves the counter box
    // disabled. Request 12 shows the grouped '1.000,00'.
    void loadsExistingRequest_data()
    {
        QTest::addColumn<int>("assist");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("priority");
        QTest::addColumn<QString>("duracao");
        QTest::addColumn<bool>("activoEnabled");
        QTest::newRow("remote and software, no priority") << 10 << 4 << -1 << QStringLiteral("60,00") << true;
        QTest::newRow("closed, flags null, zero duration") << 11 << 1 << 2 << QStringLiteral("0,00") << false;
        QTest::newRow("grouped duration") << 12 << 2 << 1 << QStringLiteral("1.000,00") << true;
    }
    void loadsExistingRequest()
    {
        QFETCH(int, assist);
        QFETCH(int, kind);
        QFETCH(int, priority);
        QFETCH(QString, duracao);
        QFETCH(bool, activoEnabled);
        frmPedido *editor = open(assist);
        QVERIFY(editor);
        QCOMPARE(editor->FXAssist_ID->text(), QStringLiteral("Pedido Nº %1").arg(assist));
        QCOMPARE(editor->FXTipo->currentIndex(), kind);
        QCOMPARE(editor->FXPrioridade_ID->currentIndex(), priority);
        QCOMPARE(editor->FXDuracao->text(), duracao);
        QCOMPARE(editor->FXActivo->isEnabled(), activoEnabled);
        // Only the request's own customer until the list gets the focus.
        QCOMPARE(editor->FXCliente_Main_ID->count(), 1);
        // Command4 deletes, so it shows only for a stored request.
        QVERIFY(!editor->Command4->isHidden());
        // Loading must raise no message or question.
        QVERIFY(m_ui->calls.isEmpty());
    }

    // Header dates show as dd-MM-yyyy HH:mm, and the contact line joins name and phone. An unset
    // scheduled date still holds 1900-01-01 underneath.
    void loadShowsHeaderAndContact()
    {
        frmPedido *editor = open(10);
        QCOMPARE(editor->FXDate_Created->text(), QStringLiteral("02-03-2009 09:31"));
        QCOMPARE(editor->Cliente_Main_ID, 1);
        QCOMPARE(editor->FXCliente_Main_ID->currentText(), QStringLiteral("Farmácia Central"));
        QCOMPARE(editor->FXUtilizador_ID->currentText(), QStringLiteral("Maria"));
        QCOMPARE(editor->FXTipo_ID->currentText(), QStringLiteral("Impressoras"));
        QCOMPARE(editor->FXTecnico->currentText(), QStringLiteral("rui"));
        QVERIFY(editor->FXContacto->isVisible());
        QCOMPARE(editor->FXContacto->text(), QStringLiteral("Contacto: Dr. Sousa - Tel. 210000001"));
        QCOMPARE(editor->FXDate_Agendado->date(), QDate(1900, 1, 1));
    }

    // An id not in tbAssist still gives an editor. Its heading keeps the '(...)' placeholder and
    // no message is shown.
    void unknownRequestKeepsInitialState()
    {
        frmPedido *editor = open(999);
        QVERIFY(editor);
        QCOMPARE(editor->FXAssist_ID->text(), QStringLiteral("(...)"));
        QVERIFY(m_ui->calls.isEmpty());
    }

    // Kind 2 chosen with customer 1 preset. The reported date is the clock and the deadline 8
    // hours later (14:05 → 22:05). The delete button and contact line are hidden, and the heading
    // says (Novo).
    void newRequestWithPresetCustomer()
    {
        frmPedido *editor = openNew(2);
        QVERIFY(editor);
        QCOMPARE(editor->FXTipo->currentIndex(), 2);
        QCOMPARE(editor->FXCliente_Main_ID->currentText(), QStringLiteral("Farmácia Central"));
        QCOMPARE(editor->FXDate_Reported->dateTime(), kNow);
        QCOMPARE(editor->FXDate_For_Close->dateTime(), kNow.addSecs(8 * 3600));
        QVERIFY(editor->Command4->isHidden());
        QVERIFY(editor->FXContacto->isHidden());
        QCOMPARE(editor->FXAssist_ID->text(), QStringLiteral("Pedido Nº (Novo)"));
        QCOMPARE(editor->FXDate_Created->text(), QStringLiteral("03-03-2009 14:05"));
    }

    // A cancelled chooser gives null. qWait(0) lets the deferred deletion run before the host is
    // checked for leftover editors.
    void cancelledChooserClosesEditor()
    {
        QCOMPARE(openNew(-1), nullptr);
        QTest::qWait(0);
        QVERIFY(m_main->hostWindow()->findChildren<frmPedido *>().isEmpty());
    }

    // Customer 2 has contract 0 and customer 3 a null contract, so each gives 48 hours from the
    // reported date. Choosing customer 1 again is no change, and the deadline keeps the 8 hours
    // from kNow set at opening.
    void customerChangeSetsDeadline_data()
    {
        QTest::addColumn<int>("cliente");
        QTest::addColumn<qint64>("deadlineAfterReport"); // seconds after the reported date
        QTest::addColumn<bool>("changed");
        QTest::newRow("contrato 0: two days") << 2 << qint64(48 * 3600) << true;
        QTest::newRow("contrato null: two days") << 3 << qint64(48 * 3600) << true;
        QTest::newRow("same customer: nothing") << 1 << qint64(8 * 3600) << false;
    }
    void customerChangeSetsDeadline()
    {
        QFETCH(int, cliente);
        QFETCH(qint64, deadlineAfterReport);
        QFETCH(bool, changed);
        frmPedido *editor = openNew(0);
        // The reported date moved after loading; the rule counts from the picker.
        editor->FXDate_Reported->setDateTime(kNow.addDays(-1));
        // Filling customer 1's two users first lets the test see a real customer change clear
        // them.
        editor->FXUtilizador_ID_GotFocus();
        QCOMPARE(editor->FXUtilizador_ID->count(), 2);

        // Focus loads all six customers and keeps the preset customer selected.
        editor->FXCliente_Main_ID_GotFocus();
        QCOMPARE(editor->FXCliente_Main_ID->count(), 6);
        QCOMPARE(editor->FXCliente_Main_ID->currentData().toInt(), 1);
        selectById(editor->FXCliente_Main_ID, cliente);
        // The change handling is driven by calling the click handler directly after the selection.
        editor->FXCliente_Main_ID_Click();

        // Only a real change recomputes the deadline from the moved reported date; otherwise the
        // opening deadline from kNow stays.
        const QDateTime base = changed ? kNow.addDays(-1) : kNow;
        QCOMPARE(editor->FXDate_For_Close->dateTime(), base.addSecs(deadlineAfterReport));
        QCOMPARE(editor->Cliente_Main_ID, cliente);
        QCOMPARE(editor->FXUtilizador_ID->count(), changed ? 0 : 2);
        QCOMPARE(editor->Label2->text(), changed ? QStringLiteral("Relatório de Produção") : QString());
    }

    // The type list is rebuilt on focus from the current kind: kind 0 offers Impressoras and Rede,
    // kind 2 offers Hardware and Rede. A selection the new kind does not offer is dropped to index
    // -1. Rede, offered for both, survives the switch back to kind 0.
    void typeListFollowsKind()
    {
        frmPedido *editor = openNew(0);
        editor->FXTipo_ID_GotFocus();
        QCOMPARE(editor->FXTipo_ID->count(), 2);
        QCOMPARE(editor->FXTipo_ID->itemText(0), QStringLiteral("Impressoras"));
        QCOMPARE(editor->FXTipo_ID->currentIndex(), -1);
        selectById(editor->FXTipo_ID, 1);

        // Impressoras is not offered for a machine brought in.
        editor->FXTipo->setCurrentIndex(2);
        editor->FXTipo_ID_GotFocus();
        QCOMPARE(editor->FXTipo_ID->count(), 2);
        QCOMPARE(editor->FXTipo_ID->itemText(0), QStringLiteral("Hardware"));
        QCOMPARE(editor->FXTipo_ID->currentIndex(), -1);

        // Rede is offered for both.
        selectById(editor->FXTipo_ID, 2);
        editor->FXTipo->setCurrentIndex(0);
        editor->FXTipo_ID_GotFocus();
        QCOMPARE(editor->FXTipo_ID->currentText(), QStringLiteral("Rede"));
    }

    // With no customer the user list stays empty. The technician box is editable: focus fills it
    // with the two technicians and leaves out empty names, yet keeps the typed 'externo' that is
    // not in the list.
    void listsFillOnFocus()
    {
        frmPedido *editor = openNew(0, 0);
        editor->FXUtilizador_ID_GotFocus();
        QCOMPARE(editor->FXUtilizador_ID->count(), 0);

        editor->FXTecnico->setEditText(QStringLiteral("externo"));
        editor->FXTecnico_GotFocus();
        QCOMPARE(editor->FXTecnico->count(), 2); // technicians only, no empty name
        QCOMPARE(editor->FXTecnico->itemText(0), QStringLiteral("ana"));
        QCOMPARE(editor->FXTecnico->currentText(), QStringLiteral("externo"));
    }

    // journal is the duracao of the new tbAssist_Details row, the change from the loaded value: 60
    // to 45 gives -15, and a new request going from 0 to 20 gives 20. A null journal means no row,
    // as when the grouped '1.000,00' is left alone and stays 1000.
    void savingJournalsDuration_data()
    {
        QTest::addColumn<int>("assist");
        QTest::addColumn<QString>("duracao");
        QTest::addColumn<QVariant>("journal"); // null: no row
        QTest::addColumn<int>("stored");
        QTest::newRow("60 changed to 45") << 10 << QStringLiteral("45") << QVariant(-15) << 45;
        QTest::newRow("new request with 20") << 0 << QStringLiteral("20") << QVariant(20) << 20;
        QTest::newRow("1.000,00 as loaded is unchanged") << 12 << QString() << QVariant() << 1000;
    }
    void savingJournalsDuration()
    {
        QFETCH(int, assist);
        QFETCH(QString, duracao);
        QFETCH(QVariant, journal);
        QFETCH(int, stored);
        // A new request has no type yet and checkSave would refuse it, so one is picked first.
        frmPedido *editor = assist ? open(assist) : openNew(0);
        if (!assist) {
            editor->FXTipo_ID_GotFocus();
            selectById(editor->FXTipo_ID, 1);
        }
        if (!duracao.isNull())
            editor->FXDuracao->setText(duracao);
        // A non-zero duration needs a technician, so one is always typed before saving.
        editor->FXTecnico->setEditText(QStringLiteral("ana"));
        // Answers No to the report question that follows a successful save.
        m_ui->questionAnswers.enqueue(false);
        const int journalBefore = count(QStringLiteral("SELECT count(*) FROM tbAssist_Details"));
        editor->Command1->click();

        const int id = editor->Assist_ID;
        QVERIFY(id != 0);
        // fillAssist records the ids the main window was asked to refresh; here exactly one, the
        // saved request.
        QCOMPARE(m_main->fillAssist, QList<int>{id});
        QCOMPARE(m_main->value(QStringLiteral("SELECT duracao FROM tbAssist WHERE assist_id = %1").arg(id))
                     .toInt(),
                 stored);
        if (journal.isNull()) {
            QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tbAssist_Details")), journalBefore);
        } else {
            QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tbAssist_Details")), journalBefore + 1);
            const QString last = QStringLiteral("SELECT TOP 1 %1 FROM tbAssist_Details ORDER BY id DESC");
            QCOMPARE(m_main->value(last.arg(QStringLiteral("duracao"))).toInt(), journal.toInt());
            QCOMPARE(m_main->value(last.arg(QStringLiteral("tecnico"))).toString(), QStringLiteral("ana"));
            QCOMPARE(m_main->value(last.arg(QStringLiteral("assist_id"))).toInt(), id);
        }
    }

    // Kind 3 (internet) offers no types, so the test switches to kind 0 to pick type 2. The row is
    // read back as one joined string: customer 1, type 2, priority 3 from index 2, flags '1000'
    // for remote only, and sucess 1. Then come the clock as reported date, the deadline 8 hours
    // later, no scheduled date or user, the description, and a set date_created.
    void newRequestIsInsertedWhole()
    {
        frmPedido *editor = openNew(3);
        editor->FXTipo_ID_GotFocus();
        QCOMPARE(editor->FXTipo_ID->count(), 0); // no type offered for internet requests
        editor->FXTipo->setCurrentIndex(0);
        editor->FXTipo_ID_GotFocus();
        selectById(editor->FXTipo_ID, 2);
        editor->FXPrioridade_ID->setCurrentIndex(2);
        editor->FXDescrit->setPlainText(QStringLiteral("Sem internet"));
        m_ui->questionAnswers.enqueue(false);
        editor->Command1->click();
        const int id = editor->Assist_ID;
        // The fixture's ids reach 71, so a newly inserted id is above that.
        QVERIFY(id > 71);
        QCOMPARE(editor->FXAssist_ID->text(), QStringLiteral("Pedido Nº %1").arg(id));
        const QString row = QStringLiteral(
            "SELECT CAST(cliente_main_id AS varchar) + '|' + CAST(tipo_id AS varchar) + '|' + "
            "CAST(prioridade_id AS varchar) + '|' + CAST(remote AS varchar) + CAST(internet AS varchar) + "
            "CAST(presente AS varchar) + CAST(software AS varchar) + '|' + CAST(sucess AS varchar) + '|' + "
            "CONVERT(varchar, date_reported, 120) + '|' + CONVERT(varchar, date_for_close, 120) + '|' + "
            "ISNULL(CONVERT(varchar, date_agendado, 120), 'none') + '|' + "
            "ISNULL(CAST(utilizador_id AS varchar), 'none') + '|' + descrit + '|' + "
            "CASE WHEN date_created IS NOT NULL THEN '1' ELSE '0' END FROM tbAssist WHERE assist_id = %1");
        QCOMPARE(
            m_main->value(row.arg(id)).toString(),
            QStringLiteral("1|2|3|1000|1|2009-03-03 14:05:00|2009-03-03 22:05:00|none|none|Sem internet|1"));
        // Nothing was typed in the duration: no journal row.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tbAssist_Details WHERE assist_id = %1").arg(id)),
                 0);
    }

    // Texts with quotes, a statement terminator and comment marker, accented, CJK and emoji
    // characters, and line breaks. There is also a 10 000-character string with one apostrophe at
    // position 5000, and the exact quoting sequence the SQL builder itself emits. Each must come
    // back unchanged.
    void hostileTextRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("apostrophes") << QStringLiteral("O'Neil's 'quoted'");
        QTest::newRow("double quotes") << QStringLiteral("say \"hi\" \"\"");
        QTest::newRow("comment and statement") << QStringLiteral("x'; DROP TABLE tbAssist; -- y");
        QTest::newRow("unicode") << QStringLiteral("Ação é çé — 日本語 🙂");
        QTest::newRow("line breaks") << QStringLiteral("linha 1\nlinha 2\n\nlinha 4");
        QTest::newRow("10 000 characters")
            << QString(10000, QLatin1Char('a')).replace(5000, 1, QStringLiteral("'"));
        QTest::newRow("plus and char") << QStringLiteral("' + CHAR(39) + '");
    }
    // The same text goes into description, closing notes and technician of request 12, which is
    // saved, reopened and compared. The total of 7 rows shows the save neither added nor removed
    // requests.
    void hostileTextRoundTrip()
    {
        QFETCH(QString, text);
        frmPedido *editor = open(12);
        editor->FXDescrit->setPlainText(text);
        editor->FXDescrit_Closed->setPlainText(text);
        editor->FXTecnico->setEditText(text);
        m_ui->questionAnswers.enqueue(false);
        editor->Command1->click();
        QVERIFY(m_ui->messages().isEmpty());

        frmPedido *again = open(12);
        QCOMPARE(again->FXDescrit->toPlainText(), text);
        QCOMPARE(again->FXDescrit_Closed->toPlainText(), text);
        QCOMPARE(again->FXTecnico->currentText(), text);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tbAssist")), 7);
    }

    // Opening with closeCheck applies the close rule at once. Request 71 has no technical notes,
    // so the refusal is shown, the closed box stays unticked and the editor stays open.
    void terminateOpensWithCloseCheck()
    {
        frmPedido *editor = open(71, 0, true);
        QVERIFY(editor->isVisible());
        QCOMPARE(m_ui->messages(), QStringList{QStringLiteral(
                                       "Não é possivel fechar este registo sem indicar as notas técnicas.")});
        QVERIFY(!editor->FXClosed->isChecked());
    }

    // Request 70 was closed before the current period and opens locked. Dates, status boxes, the
    // customer and user lists and the duration are frozen, but the description and the save button
    // stay usable. Request 71, open in the period, opens unlocked.
    void closedRequestOfEarlierPeriodIsLocked_data()
    {
        QTest::addColumn<int>("assist");
        QTest::addColumn<bool>("locked");
        QTest::newRow("closed before the period") << 70 << true;
        QTest::newRow("open in the period") << 71 << false;
    }
    void closedRequestOfEarlierPeriodIsLocked()
    {
        QFETCH(int, assist);
        QFETCH(bool, locked);
        frmPedido *editor = open(assist);
        for (QWidget *w :
             {static_cast<QWidget *>(editor->FXDate_Reported), static_cast<QWidget *>(editor->FXDate_Closed),
              static_cast<QWidget *>(editor->FXClosed), static_cast<QWidget *>(editor->FXGarantia),
              static_cast<QWidget *>(editor->FXActivo)})
            QCOMPARE(w->isEnabled(), !locked);
        QCOMPARE(frmPedido::isLocked(editor->FXCliente_Main_ID), locked);
        QCOMPARE(frmPedido::isLocked(editor->FXUtilizador_ID), locked);
        QCOMPARE(editor->FXDuracao->isReadOnly(), locked);
        QVERIFY(editor->FXDescrit->isEnabled() && !editor->FXDescrit->isReadOnly());
        QVERIFY(editor->Command1->isEnabled());

        // A locked list keeps its entry against the keys that would change it.
        QComboBox *users = editor->FXUtilizador_ID;
        // Two extra entries give Key_Down somewhere to move; a locked list must stay at index 0.
        users->addItem(QStringLiteral("Outro"), 98);
        users->addItem(QStringLiteral("Mais outro"), 99);
        users->setCurrentIndex(0);
        QTest::keyClick(users, Qt::Key_Down);
        QCOMPARE(users->currentIndex(), locked ? 0 : 1);
    }

    // Requests 50 and 60 sit at 95 and 94.9 percent, on the two sides of limitReached. When the
    // limit is reached the banner gains the warning and both images are hidden.
    void hourLimitBanner_data()
    {
        QTest::addColumn<int>("assist");
        QTest::addColumn<bool>("reached");
        QTest::newRow("95 percent") << 50 << true;
        QTest::newRow("94.9 percent") << 60 << false;
    }
    void hourLimitBanner()
    {
        QFETCH(int, assist);
        QFETCH(bool, reached);
        frmPedido *editor = open(assist);
        QCOMPARE(editor->Label2->text(),
                 reached ? QStringLiteral("Relatório de Produção - LIMITE DE HORAS CONTRATADAS FOI ATINGIDO.")
                         : QString());
        QCOMPARE(editor->Image1->isHidden(), reached);
        QCOMPARE(editor->Image2->isHidden(), reached);
    }

    // Saving request 50, which is at its hour limit, opens frmLimite for that request and its
    // customer 5. Leaving it with Command2 and no option chosen shows the justification message
    // once, and the editor survives past deferred deletion.
    void cancelledJustificationKeepsEditorOpen()
    {
        frmPedido *editor = open(50);
        QPointer<frmPedido> alive(editor);
        int shown = 0;
        ModalScript script([&](QDialog &dialog) {
            auto *limite = qobject_cast<frmLimite *>(&dialog);
            QVERIFY(limite);
            QCOMPARE(limite->Assist_ID, 50);
            QCOMPARE(limite->Cliente_Main_ID, 5);
            ++shown;
            limite->Command2->click();
        });
        editor->Command1->click();
        QCOMPARE(shown, 1);
        QCOMPARE(m_ui->messages(),
                 QStringList{QStringLiteral(
                     "Tem de indicar uma das opções para a justificação do limite de horas atingido.")});
        QTest::qWait(0);
        QVERIFY(alive && alive->isVisible());
        // The request itself was saved.
        QCOMPARE(m_main->fillAssist, QList<int>{50});
    }

    // Option 3 with the first user is stored as extra_id 3 and extra_utilizador_id 4. Then the
    // single report question comes and is answered No, and the editor closes; QTRY_VERIFY waits
    // because deletion is deferred.
    void justificationThenReportQuestion()
    {
        frmPedido *editor = open(50);
        QPointer<frmPedido> alive(editor);
        ModalScript script([](QDialog &dialog) {
            auto *limite = qobject_cast<frmLimite *>(&dialog);
            QVERIFY(limite);
            limite->Option3->setChecked(true);
            limite->FXUtilizador_ID->setCurrentIndex(0);
            limite->Command1->click();
        });
        m_ui->questionAnswers.enqueue(false);
        editor->Command1->click();
        QCOMPARE(m_main
                     ->value(QStringLiteral("SELECT CAST(extra_id AS varchar) + '/' + "
                                            "CAST(extra_utilizador_id AS varchar) FROM tbAssist WHERE "
                                            "assist_id = 50"))
                     .toString(),
                 QStringLiteral("3/4"));
        QCOMPARE(m_ui->calls.size(), 1);
        QCOMPARE(m_ui->calls[0].kind, QStringLiteral("question"));
        QTRY_VERIFY(alive.isNull());
    }

    // An open request asks about the opening report and runs Email0. A request closed in the test
    // asks about the closing report and runs Email2. The message text keeps its \n\r\n\r breaks.
    void reportQuestion_data()
    {
        QTest::addColumn<int>("assist");
        QTest::addColumn<bool>("close");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("action");
        QTest::newRow("opening") << 12 << false << QStringLiteral("Relatório de Abertura?")
                                 << QStringLiteral(
                                        "Ainda não foi enviado o relatório de abertura ao cliente.\n\r\n\r"
                                        "Deseja enviar por email este relatório agora?")
                                 << QStringLiteral("Email0");
        QTest::newRow("closing")
            << 12 << true << QStringLiteral("Relatório de Encerramento?")
            << QStringLiteral("Ainda não foi enviado o relatório de encerramento ao cliente.\n\r\n\r"
                              "Deseja enviar por email este relatório agora?")
            << QStringLiteral("Email2");
    }
    void reportQuestion()
    {
        QFETCH(int, assist);
        QFETCH(bool, close);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QString, action);

        // Without a registered report Yes leaves the editor open and sends nothing.
        frmPedido *editor = open(assist);
        QPointer<frmPedido> first(editor);
        // Closing needs notes first, or the close rule would refuse the click.
        if (close) {
            editor->FXDescrit_Closed->setPlainText(QStringLiteral("Feito"));
            editor->FXClosed->click();
        }
        m_ui->questionAnswers.enqueue(true);
        editor->Command1->click();
        QCOMPARE(m_ui->calls.size(), 1);
        QCOMPARE(m_ui->calls[0].title, title);
        QCOMPARE(m_ui->calls[0].text, text);
        QCOMPARE(m_ui->calls[0].icon, MsgIcon::Question);
        QTest::qWait(0);
        QVERIFY(first && first->isVisible());

        // Once a handler is registered for the key, answering Yes calls it with this editor as
        // host.
        EditorHost *called = nullptr;
        setEditorAction(action, [&](EditorHost &host) { called = &host; });
        m_ui->questionAnswers.enqueue(true);
        editor->Command1->click();
        QCOMPARE(called, static_cast<EditorHost *>(editor));
    }

    // Request 10's report was already sent, so saving asks nothing and the editor closes.
    void reportAlreadySentClosesWithoutQuestion()
    {
        QPointer<frmPedido> editor(open(10));
        editor->Command1->click();
        QVERIFY(m_ui->calls.isEmpty());
        QTRY_VERIFY(editor.isNull());
    }

    // Yes deletes request 12 and its journal rows, leaving the other two journal rows. The working
    // list is refreshed once, and the request list with id 0.
    void deleteRemovesRequestAndJournal()
    {
        QPointer<frmPedido> editor(open(12));
        m_ui->questionAnswers.enqueue(true);
        editor->Command4->click();
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tbAssist WHERE assist_id = 12")), 0);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tbAssist_Details WHERE assist_id = 12")), 0);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tbAssist_Details")), 2);
        QCOMPARE(m_main->fillWorking, 1);
        QCOMPARE(m_main->fillAssist, QList<int>{0});
        QTRY_VERIFY(editor.isNull());
    }

    // Renaming the journal table makes the save fail part way. The error is reported once, naming
    // frmPedido and Command1_Click, and the busy depth returns to 0. The editor stays open with
    // the typed text, and the stored duration is still 60. After renaming the table back, the same
    // click saves the text and one journal row and closes the editor.
    void databaseFailureMidSaveKeepsEditor()
    {
        ReportCatcher reports;
        frmPedido *editor = open(10);
        QPointer<frmPedido> alive(editor);
        editor->FXDuracao->setText(QStringLiteral("45"));
        editor->FXDescrit->setPlainText(QStringLiteral("Texto do utilizador"));
        m_main->db().execLic(QStringLiteral("ALTER TABLE tbAssist_Details RENAME TO tbAssist_Details_Away"));
        editor->Command1->click();
        QCOMPARE(reports.reports.size(), 1);
        QCOMPARE(reports.reports[0].value(2), QStringLiteral("frmPedido"));
        QCOMPARE(reports.reports[0].value(3), QStringLiteral("Command1_Click"));
        QCOMPARE(m_ui->busyDepth, 0);
        QTest::qWait(0);
        QVERIFY(alive && alive->isVisible());
        QCOMPARE(editor->FXDescrit->toPlainText(), QStringLiteral("Texto do utilizador"));
        QCOMPARE(m_main->value(QStringLiteral("SELECT duracao FROM tbAssist WHERE assist_id = 10")).toInt(),
                 60);

        m_main->db().execLic(QStringLiteral("ALTER TABLE tbAssist_Details_Away RENAME TO tbAssist_Details"));
        editor->Command1->click();
        QCOMPARE(reports.reports.size(), 1);
        QCOMPARE(
            m_main->value(QStringLiteral("SELECT descrit FROM tbAssist WHERE assist_id = 10")).toString(),
            QStringLiteral("Texto do utilizador"));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tbAssist_Details WHERE assist_id = 10")), 1);
        QTRY_VERIFY(alive.isNull());
    }

    // Ctrl+Return in the description saves without adding a line, and Ctrl+S saves from the
    // window. Each Yes goes to the report question and, with no report handler registered, keeps
    // the editor open. Escape then closes it with no further question.
    void keyboard()
    {
        frmPedido *editor = open(12);
        QPointer<frmPedido> alive(editor);
        editor->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(editor));

        editor->FXDescrit->setFocus();
        m_ui->questionAnswers.enqueue(true);
        QTest::keyClick(editor->FXDescrit, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(m_ui->calls.size(), 1); // saved: the report question came
        QCOMPARE(editor->FXDescrit->toPlainText(), QStringLiteral("Rede lenta"));

        m_ui->questionAnswers.enqueue(true);
        QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(m_ui->calls.size(), 2);

        QTest::keyClick(editor, Qt::Key_Escape);
        QTRY_VERIFY(alive.isNull());
        QCOMPARE(m_ui->calls.size(), 2);
    }

    // There are ten toolbar actions, each with an icon and a tooltip. With no handlers registered
    // only Consumo and Limite, which the editor handles itself, are enabled.
    void toolbar()
    {
        frmPedido *editor = open(10);
        const QStringList keys{QStringLiteral("Novo"),     QStringLiteral("Abrir"),
                               QStringLiteral("Msg"),      QStringLiteral("Status"),
                               QStringLiteral("Terminal"), QStringLiteral("Carta"),
                               QStringLiteral("Cartas"),   QStringLiteral("Envol"),
                               QStringLiteral("Consumo"),  QStringLiteral("Limite")};
        QCOMPARE(editor->Toolbar5->actions().size(), keys.size());
        for (const QString &key : keys) {
            QAction *action = editor->toolbarAction(key);
            QVERIFY2(action, qPrintable(key));
            QVERIFY(!action->icon().isNull());
            QVERIFY(!action->toolTip().isEmpty());
            const bool own = key == QLatin1String("Consumo") || key == QLatin1String("Limite");
            QCOMPARE(action->isEnabled(), own);
        }
        QCOMPARE(editor->toolbarAction(QStringLiteral("Envol"))->toolTip(),
                 QStringLiteral("Produzir Cartas de Envelopes para todos os utilizadores"));
        QVERIFY(!editor->Command9[0]->isEnabled());

        bool single = false;
        setEditorAction(QStringLiteral("Cartas"),
                        [&](EditorHost &host) { single = host.singleUserLetters(); });
        // The enabled state is only reread here, so this call must follow the registration.
        editor->refreshActions();
        QVERIFY(editor->toolbarAction(QStringLiteral("Carta"))->isEnabled());
        editor->toolbarAction(QStringLiteral("Carta"))->trigger();
        QVERIFY(single);
        // The single-user flag is true only while the Carta trigger runs the Cartas handler, and
        // is cleared afterwards.
        QVERIFY(!editor->singleUserLetters());
        editor->toolbarAction(QStringLiteral("Cartas"))->trigger();
        QVERIFY(!single);

        // Consumo opens a frmConsumo child for the request's customer 1.
        editor->toolbarAction(QStringLiteral("Consumo"))->trigger();
        auto *consumo = editor->findChild<frmConsumo *>();
        QVERIFY(consumo && consumo->isVisible());
        QCOMPARE(consumo->Cliente_Main_ID, 1);
    }

    // Abrir needs a customer and then a user. Each missing one gives its own message, titled
    // Pedido de Assistência, and the handler is not run until both are set.
    void endUserKeysNeedCustomerAndUser()
    {
        int opened = 0;
        setEditorAction(QStringLiteral("Abrir"), [&](EditorHost &) { ++opened; });
        frmPedido *editor = openNew(0, 0);
        editor->toolbarAction(QStringLiteral("Abrir"))->trigger();
        QCOMPARE(m_ui->messages(), QStringList{QStringLiteral("Tem de indicar o cliente primeiro.")});

        m_ui->clear();
        editor->FXCliente_Main_ID_GotFocus();
        selectById(editor->FXCliente_Main_ID, 1);
        editor->toolbarAction(QStringLiteral("Abrir"))->trigger();
        QCOMPARE(m_ui->messages(), QStringList{QStringLiteral("Tem de indicar primeiro o utilizador.")});
        QCOMPARE(m_ui->calls[0].title, QStringLiteral("Pedido de Assistência"));
        QCOMPARE(opened, 0);

        editor->FXUtilizador_ID_GotFocus();
        editor->FXUtilizador_ID->setCurrentIndex(0);
        editor->toolbarAction(QStringLiteral("Abrir"))->trigger();
        QCOMPARE(opened, 1);
    }

    // The counter cannot start on an unsaved request. On request 12 it stores activo 1 and the
    // user name, refreshes the working list once, and makes the duration read-only while it runs.
    void workCounterToggle()
    {
        frmPedido *editor = openNew(0);
        editor->FXActivo->click();
        QCOMPARE(m_ui->messages(),
                 QStringList{QStringLiteral("Grave primeiro este registo antes de enviar o relatório.")});
        QVERIFY(!editor->FXActivo->isChecked());

        frmPedido *saved = open(12);
        saved->FXActivo->click();
        QCOMPARE(
            m_main
                ->value(QStringLiteral(
                    "SELECT CAST(activo AS varchar) + '/' + activo_user FROM tbAssist WHERE assist_id = 12"))
                .toString(),
            QStringLiteral("1/Ana Costa"));
        QCOMPARE(m_main->fillWorking, 1);
        QVERIFY(saved->FXDuracao->isReadOnly());
    }

    // Tab runs down the left column of each block of the form, then down the right one.
    void tabOrderRunsByColumn()
    {
        frmPedido *editor = open(12);
        editor->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(editor));
        editor->FXTipo->setFocus();
        QTRY_VERIFY(editor->FXTipo->hasFocus());

        const QStringList expected = {
            "FXTipo",           "FXTipo_ID",         "FXDate_Reported", "FXPrioridade_ID", "FXDate_Agendado",
            "FXDate_For_Close", "FXCliente_Main_ID", "FXUtilizador_ID", "FXDescrit",       "Command10",
            "FXTecnico",        "FXDescrit_Closed",  "Command11",       "FXDate_Closed",   "FXDuracao",
            "FXTerceiros",      "Toolbar5",          "FXClosed",        "FXActivo",        "FXGarantia"};
        QStringList visited;
        // Bounded at 40 Tab presses, so a focus cycle that skips a widget ends instead of looping.
        for (int i = 0; i < 40 && visited.size() < expected.size(); ++i) {
            QWidget *w = QApplication::focusWidget();
            while (w && w->parentWidget() && w->parentWidget() != editor)
                w = w->parentWidget(); // the line edit inside a field is the field, a key its toolbar
            QVERIFY(w);
            // Consecutive stops within one field, such as a toolbar's several keys, are recorded
            // once.
            if (visited.isEmpty() || visited.last() != w->objectName())
                visited << w->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(visited, expected);
        QVERIFY(m_ui->calls.isEmpty());
    }

    // The window's size does not follow the length of the texts it loads; a size the user
    // gives it is kept for that user only.
    void oneSizeKeptPerUser()
    {
        m_main->db().execLic(QStringLiteral(
            "UPDATE tbClients_Main SET descrit = 'Sociedade de Revenda de Equipamentos Informáticos e "
            "Material de Escritório do Norte, Lda.' WHERE cliente_main_id = 2; "
            "UPDATE tbAssist_Tipos SET descrit = 'Redes e comunicações entre as várias lojas do cliente' "
            "WHERE tipo_id = 2"));
        QPointer<frmPedido> shortTexts = open(10);
        QPointer<frmPedido> longTexts = open(12);
        // Long customer and type names must not change the window's size.
        QCOMPARE(longTexts->size(), shortTexts->size());
        const QSize standard = shortTexts->size();
        QVERIFY(standard.height() <= shortTexts->screen()->availableGeometry().height());

        // Lower than the default: the default may already fill the test screen.
        const QSize mine(standard.width(), standard.height() - 100);
        longTexts->resize(mine);
        // Closing the unresized window afterwards does not replace the stored size, as the next
        // open shows.
        longTexts->Command2->click();
        shortTexts->Command2->click();
        QTRY_VERIFY(longTexts.isNull());
        QCOMPARE(open(10)->size(), mine);

        // A different user name has no stored size and gets the standard one.
        m_main->user = QStringLiteral("Rui Lopes");
        QCOMPARE(open(10)->size(), standard);
    }

    // An empty date reads as an empty field.
    void emptyDateReadsEmpty()
    {
        frmPedido *editor = open(12);
        QCOMPARE(editor->FXDate_Agendado->findChild<QLineEdit *>()->text().trimmed(), QString());
        QCOMPARE(editor->FXDate_Closed->findChild<QLineEdit *>()->text().trimmed(), QString());
        // The reported date shows with two spaces between date and time.
        QCOMPARE(editor->FXDate_Reported->findChild<QLineEdit *>()->text(),
                 QStringLiteral("02-03-2009  10:00"));
        // Still the no-date value underneath, which a save writes as null.
        QCOMPARE(editor->FXDate_Agendado->date(), QDate(1900, 1, 1));
    }

    // The duration reads the same way on load and after the counter stops.
    void durationFormAfterStop()
    {
        frmPedido *editor = open(12);
        QCOMPARE(editor->FXDuracao->text(), QStringLiteral("1.000,00"));
        editor->FXActivo->click();
        QVERIFY(editor->FXActivo->isChecked());
        m_clock->advanceSecs(3 * 60);
        editor->FXActivo->click();
        QVERIFY(!editor->FXActivo->isChecked());
        QCOMPARE(editor->FXDuracao->text(), QStringLiteral("1.003,00"));
    }
};

// A full QApplication main: these tests show windows, move focus and send keys.
QTEST_MAIN(tst_frmPedido)
#include "tst_frmPedido.moc"
