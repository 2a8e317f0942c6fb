/*
 * Tests saving, conflict handling, deleted requests, discarding and crash drafts of the request
 * editor, both through the window-less RequestEditor and through the frmPedido window that
 * openRequestEditor opens. Each test starts from a fresh FakeMain database, a ManualClock
 * installed as the global clock at a fixed instant, and a ModalScript that hands every modal
 * dialog to ModalAnswers, which records it and clicks the queued caption. Answers to plain
 * questions are queued on ScriptedUi and ScriptedQuestions before the call that asks them. Results
 * are read back with SQL on tbAssist and tbAssist_Details, and the journal sum is checked against
 * the stored total.
 */
#include "foundation/db/Connection.h"
#include "foundation/services/Clock.h"
#include "foundation/services/ScriptedUi.h"
#include "requests/Install.h"
#include "requests/RequestEditor.h"
#include "requests/frmConflito.h"
#include "requests/frmLimite.h"
#include "requests/frmPedido.h"
#include "requests/frmPedidoNovo.h"
#include "tests/requests/RequestsFixture.h"
#include "tests/worktime/WorktimeFixture.h"
#include "worktime/WorkCounter.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDirIterator>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <vector>

using namespace orvane;
using namespace orvane::test;

namespace {

// Every test starts at this instant, so minutes booked by advancing the ManualClock give the same
// totals on every run.
const QDateTime kNow(QDate(2009, 3, 3), QTime(14, 5));

// Drops every ampersand, the mnemonic marker in Qt button captions, so a caption shown as "&Sim"
// compares equal to "Sim"; taken by value so remove works on a copy.
QString bare(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// A modal window the editor showed, as the technician saw it.
struct Shown {
    QString name;  // object name, or "QMessageBox"
    QString text;  // the message, or the list of changes
    QString title; // window title
};

// Answers the editor's own modal windows by the caption of a button, and records them.
struct ModalAnswers {
    QStringList answers; // taken in order; a window with no answer left is closed by Escape
    // Every dialog the runner received, in order, including those closed by Escape because no
    // answer was left.
    QList<Shown> shown;

    // The lambda captures this, so answers appended to this object after the ModalScript is built
    // still reach the running dialogs.
    std::function<void(QDialog &)> runner()
    {
        return [this](QDialog &dialog) {
            Shown s;
            s.title = dialog.windowTitle();
            // A message box is recorded by its text; any other dialog by its object name, plus the
            // contents of its FXAlteracoes editor when it has one.
            if (auto *box = qobject_cast<QMessageBox *>(&dialog)) {
                s.name = QStringLiteral("QMessageBox");
                s.text = box->text();
            } else {
                s.name = dialog.objectName();
                if (auto *changes = dialog.findChild<QPlainTextEdit *>(QStringLiteral("FXAlteracoes")))
                    s.text = changes->toPlainText();
            }
            shown.append(s);
            // With the queue empty the dialog gets Escape, which the discard tests rely on to
            // leave the editor's own windows unanswered.
            if (answers.isEmpty()) {
                QTest::keyClick(&dialog, Qt::Key_Escape);
                return;
            }
            const QString answer = answers.takeFirst();
            // Clicks the first button whose caption, mnemonic stripped, equals the answer, so an
            // answer must match the caption exactly.
            for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
                if (bare(button->text()) == answer) {
                    button->click();
                    return;
                }
            }
            // QFAIL here leaves only the lambda, but it marks the running test as failed.
            QFAIL(qPrintable(QStringLiteral("no button ") + answer + QStringLiteral(" in ") + s.name));
        };
    }
};

// A message box that, as a real one does when it closes, gives the focus back to the
// window that was active before it: here the main window.
class FocusReturningUi : public ScriptedUi {
public:
    // Window to reactivate after each message; left null, focus is not touched.
    QWidget *previous = nullptr;
    void message(const QString &text, MsgIcon icon, const QString &title) override
    {
        // The base class records the message first, then focus is handed back, mimicking a real
        // box closing.
        ScriptedUi::message(text, icon, title);
        if (previous)
            previous->activateWindow();
    }
};

// Searches the folder and all its subfolders; the pattern matches only names ending in ".draft",
// so the ".lock" files beside drafts are never counted.
QStringList draftFiles(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, {QStringLiteral("*.draft")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

} // namespace

class tst_frmPedidoSave : public QObject {
    Q_OBJECT

private:
    // Built in init and reset in cleanup, so each test gets an empty database state.
    std::unique_ptr<FakeMain> m_main;
    std::unique_ptr<ScriptedUi> m_ui;
    std::unique_ptr<ManualClock> m_clock;
    // Replaced temporarily by tests that need a different dialog handler, then rebuilt with the
    // default runner.
    std::unique_ptr<ModalScript> m_script;
    ModalAnswers m_modal;
    // Passed by reference to each RequestEditor, so the conflict texts, kept texts and focused
    // field names of every editor land here.
    ScriptedQuestions m_questions;
    // Owns every editor made by edit, so the raw pointers handed out stay valid until cleanup
    // clears them.
    std::vector<std::unique_ptr<RequestEditor>> m_editors;

    // The editor without a window, as the window would load it.
    RequestEditor *edit(int assistId)
    {
        // The editor keeps a reference to m_questions, which therefore must outlive it.
        auto editor = std::make_unique<RequestEditor>(m_questions);
        editor->setConnection(&m_main->cnLic(), m_main->userName());
        // A new request (id 0) loads with 1 as the second argument, an existing one with 0; on
        // failure nothing is kept and nullptr is returned.
        if (!editor->load(assistId, assistId ? 0 : 1))
            return nullptr;
        // A new request gets the kind the chooser window would have set, since no chooser runs
        // here.
        if (assistId == 0)
            editor->form().tipo = {1, QStringLiteral("Impressoras")};
        m_editors.push_back(std::move(editor));
        return m_editors.back().get();
    }

    // Returns whatever openRequestEditor returns, which is nullptr when the chooser is left
    // without a choice.
    frmPedido *open(int assistId, bool closeCheck = false)
    {
        EditorRequest request;
        request.assistId = assistId;
        request.closeCheck = closeCheck;
        return openRequestEditor(*m_main, request);
    }

    frmPedido *openNew()
    {
        // The default runner is dropped so that only the chooser script below sees the chooser
        // dialog.
        m_script.reset();
        frmPedido *editor = nullptr;
        {
            // Picks the first kind and clicks Command2; it lives only inside these braces, so it
            // handles only the chooser.
            ModalScript chooser([](QDialog &dialog) {
                auto *c = qobject_cast<frmPedidoNovo *>(&dialog);
                QVERIFY(c);
                c->FXTipo->setCurrentIndex(0);
                c->Command2->click();
            });
            EditorRequest request;
            request.clienteMainId = 1;
            editor = openRequestEditor(*m_main, request);
        }
        // After the chooser the default runner is back, answering the editor's own windows from
        // m_modal.
        m_script = std::make_unique<ModalScript>(m_modal.runner());
        if (editor) {
            // The got-focus handler runs first, as when the technician enters the field, and then
            // the entry whose data is 1 is selected.
            editor->FXTipo_ID_GotFocus();
            editor->FXTipo_ID->setCurrentIndex(editor->FXTipo_ID->findData(1));
        }
        return editor;
    }

    int count(const QString &sql) { return m_main->value(sql).toInt(); }
    QString text(const QString &sql) { return m_main->raw(sql).toString(); }
    // coalesce turns a NULL duration into 0, so a request with no time reads as 0.
    qint64 total(int id)
    {
        return m_main
            ->raw(QStringLiteral("SELECT coalesce(duracao, 0) FROM tbAssist WHERE assist_id = %1").arg(id))
            .toLongLong();
    }
    // Sum of journal rows; tests compare it with total to check that every booked minute has a
    // journal row.
    qint64 journalSum(int id)
    {
        return m_main
            ->raw(
                QStringLiteral("SELECT coalesce(sum(duracao), 0) FROM tbAssist_Details WHERE assist_id = %1")
                    .arg(id))
            .toLongLong();
    }
    QString descrit(int id)
    {
        return text(QStringLiteral("SELECT descrit FROM tbAssist WHERE assist_id = %1").arg(id));
    }

private Q_SLOTS:
    // Set once before any test so locale-dependent formatting is the same on every machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Portugal)); }

    void init()
    {
        // Without a ready backend nothing is built and every member stays null.
        if (!testBackendReady())
            return;
        m_main = std::make_unique<FakeMain>();
        m_ui = std::make_unique<ScriptedUi>();
        m_clock = std::make_unique<ManualClock>(kNow);
        // Installed as the global clock, so code under test reads kNow plus whatever the test
        // advances.
        setClock(m_clock.get());
        // Reset before the script is rebuilt, so answers and recorded windows never carry over
        // from a previous test.
        m_modal = ModalAnswers();
        m_script = std::make_unique<ModalScript>(m_modal.runner());
    }

    void cleanup()
    {
        // Editors are cleared first because they hold the connection of m_main, which goes later.
        m_editors.clear();
        m_questions = ScriptedQuestions();
        m_script.reset();
        // The global clock is unset before the ManualClock it points to is destroyed.
        setClock(nullptr);
        m_main.reset();
        m_ui.reset();
        m_clock.reset();
    }

    // A failing statement anywhere in a save leaves nothing half-done and the editor open
    // with what was typed; the next OK saves once.
    void saveFailureLeavesNothingHalfDone_data()
    {
        // A new request (0) or request 12, paired with the statement that is made to fail.
        QTest::addColumn<int>("assist"); // 0: a new request
        QTest::addColumn<QString>("fault");
        QTest::newRow("new, insert fails") << 0 << "insert";
        QTest::newRow("new, journal fails") << 0 << "journal";
        QTest::newRow("existing, journal fails") << 12 << "journal";
        QTest::newRow("existing, update fails") << 12 << "update";
    }
    void saveFailureLeavesNothingHalfDone()
    {
        QFETCH(int, assist);
        QFETCH(QString, fault);
        ReportCatcher reports;
        RequestEditor *editor = edit(assist);
        QVERIFY(editor);
        editor->form().descrit = QStringLiteral("DUPLICADO-TESTE");
        editor->form().tecnico = QStringLiteral("ana");
        // An existing request gets "1030" and a new one "20", the totals expected after the retry
        // succeeds.
        editor->form().duracao = assist ? QStringLiteral("1030") : QStringLiteral("20");
        const int requests = count(QStringLiteral("SELECT count(*) FROM tbAssist"));
        const int rows = count(QStringLiteral("SELECT count(*) FROM tbAssist_Details"));

        // The named statement fails during the next save; faults are disarmed before the checks so
        // the counting queries themselves succeed.
        armFault(m_main->db(), fault);
        QVERIFY(!editor->save());
        disarmFaults(m_main->db());
        // Exactly one report, and its fourth field names the save button handler.
        QCOMPARE(reports.reports.size(), 1);
        QCOMPARE(reports.reports[0].value(3), QStringLiteral("Command1_Click"));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tbAssist")), requests);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tbAssist_Details")), rows);
        // A failed insert must not leave a new id in the editor: it still reports 0, or 12 for the
        // existing request.
        QCOMPARE(editor->assistId(), assist);
        if (assist)
            QCOMPARE(descrit(assist), QStringLiteral("Rede lenta"));
        QVERIFY(!editor->isFinished());
        QCOMPARE(editor->form().descrit, QStringLiteral("DUPLICADO-TESTE"));

        // The retry asks one question, answered no.
        m_ui->questionAnswers.enqueue(false);
        QVERIFY(editor->save());
        QCOMPARE(reports.reports.size(), 1);
        // Exactly one row with the text: the failed attempt left nothing and the retry saved once.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tbAssist WHERE descrit = 'DUPLICADO-TESTE'")), 1);
        const int id =
            m_main->value(QStringLiteral("SELECT assist_id FROM tbAssist WHERE descrit = 'DUPLICADO-TESTE'"))
                .toInt();
        QCOMPARE(total(id), assist ? qint64(1030) : qint64(20));
        // The journal rows add up to the stored total, e.g. 1030 for request 12.
        QCOMPARE(journalSum(id), total(id));
    }

    // An editor opened before a pause in the work list saves what was typed and keeps the
    // booked minutes; a duration typed in it counts on top of them.
    void staleEditorKeepsBookedMinutes_data()
    {
        QTest::addColumn<QString>("typed"); // empty: the duration is left as loaded
        QTest::addColumn<qint64>("expected");
        // Request 12 loads with 1000 minutes and the paused counter books 25, so an untouched
        // duration saves as 1025.
        QTest::newRow("duration untouched") << QString() << qint64(1025);
        // Typing 1010 adds 10 to the loaded 1000, and those 10 count on top of the booked total:
        // 1025 + 10 = 1035.
        QTest::newRow("10 minutes added by hand") << QStringLiteral("1010") << qint64(1035);
    }
    void staleEditorKeepsBookedMinutes()
    {
        QFETCH(QString, typed);
        QFETCH(qint64, expected);
        RequestEditor *editor = edit(12);
        // A counter for another technician, started on the same request after the editor loaded
        // it.
        WorkCounter rui(m_main->cnLic(), QStringLiteral("rui"));
        rui.editorToggle(12, true);
        m_clock->advanceSecs(25 * 60);
        // Pausing after 25 minutes books them, raising the stored total from 1000 to 1025 behind
        // the editor.
        QCOMPARE(rui.pauseOrResumeState(12), WorkCounter::PauseResult::Paused);
        QCOMPARE(total(12), qint64(1025));

        editor->form().descrit = QStringLiteral("Rede lenta no piso 2");
        if (!typed.isEmpty())
            editor->form().duracao = typed;
        m_ui->questionAnswers.enqueue(false);
        QVERIFY(editor->save());
        // A duration changed meanwhile by booked time is not treated as a conflict.
        QVERIFY(m_questions.conflicts.isEmpty());
        QCOMPARE(descrit(12), QStringLiteral("Rede lenta no piso 2"));
        QCOMPARE(total(12), expected);
        QCOMPARE(journalSum(12), expected);
    }

    // Two editors on one request: what the other saved is never overwritten silently.
    void concurrentEdit_data()
    {
        QTest::addColumn<bool>("sameField");
        QTest::addColumn<QString>("answer");  // the choice made in the conflict window
        QTest::addColumn<QString>("descrit"); // stored afterwards
        QTest::addColumn<bool>("open");       // the second editor stays open
        // Columns: whether B edits the field A saved, the conflict choice, the text stored
        // afterwards and whether B stays open.
        QTest::newRow("different fields: both kept") << false << QString() << "Texto de A" << false;
        QTest::newRow("same field, back to editing") << true << "Voltar à edição"
                                                     << "Texto de A" << true;
        QTest::newRow("same field, overwrite") << true << "Gravar por cima"
                                               << "Texto de B" << false;
        QTest::newRow("same field, reload") << true << "Recarregar"
                                            << "Texto de A" << true;
    }
    void concurrentEdit()
    {
        QFETCH(bool, sameField);
        QFETCH(QString, answer);
        QFETCH(QString, descrit);
        QFETCH(bool, open);
        // Both editors load request 12 before either saves, so B holds the old values.
        RequestEditor *a = edit(12);
        RequestEditor *b = edit(12);
        a->form().descrit = QStringLiteral("Texto de A");
        a->form().tecnico = QStringLiteral("ana");
        m_ui->questionAnswers.enqueue(false);
        QVERIFY(a->save());
        QCOMPARE(this->descrit(12), QStringLiteral("Texto de A"));

        if (sameField)
            b->form().descrit = QStringLiteral("Texto de B");
        // B always edits a second field that A never touched.
        b->form().descritClosed = QStringLiteral("Notas de B");
        const QHash<QString, RequestEditor::ConflictChoice> choices{
            {QStringLiteral("Voltar à edição"), RequestEditor::ConflictChoice::BackToEditing},
            {QStringLiteral("Gravar por cima"), RequestEditor::ConflictChoice::Overwrite},
            {QStringLiteral("Recarregar"), RequestEditor::ConflictChoice::Reload}};
        // A conflict answer is queued only for rows where the same field clashes; with different
        // fields no conflict window is expected.
        if (!answer.isEmpty())
            m_questions.conflictAnswers << choices.value(answer);
        m_ui->questionAnswers.enqueue(false);
        b->save();

        // One conflict exactly when both edited the description; its text names the field and A's
        // saved value.
        QCOMPARE(m_questions.conflicts.size(), sameField ? 1 : 0);
        if (sameField) {
            QVERIFY2(m_questions.conflicts[0].contains(QStringLiteral("Problema Reportado")),
                     qPrintable(m_questions.conflicts[0]));
            QVERIFY(m_questions.conflicts[0].contains(QStringLiteral("Texto de A")));
        }
        QCOMPARE(this->descrit(12), descrit);
        // The second editor's other field is saved whenever it saved at all.
        const bool saved = !sameField || answer == QLatin1String("Gravar por cima");
        QCOMPARE(
            text(QStringLiteral("SELECT coalesce(descrit_closed, '') FROM tbAssist WHERE assist_id = 12")),
            saved ? QStringLiteral("Notas de B") : QString());
        // "tecnico" was changed by A only: B never wrote it back.
        QCOMPARE(text(QStringLiteral("SELECT tecnico FROM tbAssist WHERE assist_id = 12")),
                 QStringLiteral("ana"));
        // Going back to editing and reloading keep B open; a save closes it.
        QCOMPARE(!b->isFinished(), open);
        if (answer == QLatin1String("Voltar à edição"))
            QCOMPARE(b->form().descrit, QStringLiteral("Texto de B"));
        if (answer == QLatin1String("Recarregar")) {
            QCOMPARE(b->form().descrit, QStringLiteral("Texto de A"));
            // What B typed is kept to paste.
            QVERIFY(m_questions.kept.contains(QStringLiteral("Texto de B")));
            QVERIFY(m_questions.kept.contains(QStringLiteral("Notas de B")));
        }
        // Whatever path was taken, the journal still matches the total.
        QCOMPARE(journalSum(12), total(12));
    }

    // The conflict window names who booked time meanwhile.
    void conflictNamesWhoBooked()
    {
        RequestEditor *editor = edit(12);
        // Another workstation changes the description after the editor loaded it.
        m_main->db().execLic(
            QStringLiteral("UPDATE tbAssist SET descrit = 'Mudado noutro posto' WHERE assist_id = 12"));
        WorkCounter rui(m_main->cnLic(), QStringLiteral("rui"));
        // Rui books 25 minutes meanwhile by starting and stopping his counter.
        rui.editorToggle(12, true);
        m_clock->advanceSecs(25 * 60);
        rui.editorToggle(12, false);
        editor->form().descrit = QStringLiteral("Meu texto");
        m_questions.conflictAnswers << RequestEditor::ConflictChoice::BackToEditing;
        // Choosing to go back to editing makes the save fail with one conflict shown.
        QVERIFY(!editor->save());
        QCOMPARE(m_questions.conflicts.size(), 1);
        const QString shown = m_questions.conflicts[0];
        QVERIFY2(shown.contains(QStringLiteral("Mudado noutro posto")), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("rui")), qPrintable(shown));
        // Only Rui's 25 minutes were added to the loaded 1000; the failed save wrote nothing.
        QCOMPARE(total(12), qint64(1025));
    }

    // Saving a request deleted meanwhile says so and offers to save it as a new one.
    void deletedMeanwhile_data()
    {
        QTest::addColumn<bool>("saveAsNew");
        QTest::newRow("saved as new") << true;
        QTest::newRow("kept in the editor") << false;
    }
    void deletedMeanwhile()
    {
        QFETCH(bool, saveAsNew);
        RequestEditor *editor = edit(12);
        // The request and its journal rows vanish after the editor loaded it.
        m_main->db().execLic(QStringLiteral(
            "DELETE FROM tbAssist WHERE assist_id = 12; DELETE FROM tbAssist_Details WHERE assist_id = 12;"));
        editor->form().descrit = QStringLiteral("Texto a não perder");
        // The first answer goes to the question saying the request was deleted; the second to the
        // question the new request's save asks.
        m_ui->questionAnswers.enqueue(saveAsNew);
        m_ui->questionAnswers.enqueue(false); // the report question of the new request
        editor->save();

        // The first call recorded on the UI is that question, and its text mentions the deletion.
        QVERIFY(!m_ui->calls.isEmpty());
        QVERIFY2(m_ui->calls[0].text.contains(QStringLiteral("apagado")), qPrintable(m_ui->calls[0].text));
        QCOMPARE(m_ui->calls[0].kind, QStringLiteral("question"));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tbAssist WHERE assist_id = 12")), 0);
        const int copies =
            count(QStringLiteral("SELECT count(*) FROM tbAssist WHERE descrit = 'Texto a não perder'"));
        QCOMPARE(copies, saveAsNew ? 1 : 0);
        const int id = editor->assistId();
        QCOMPARE(editor->isFinished(), saveAsNew); // saved as new, the report question closes it
        if (saveAsNew) {
            // A saved copy gets a fresh id, above 71.
            QVERIFY(id > 71);
            QCOMPARE(descrit(id), QStringLiteral("Texto a não perder"));
            // The minutes of the deleted request are the new one's, journaled.
            QCOMPARE(total(id), qint64(1000));
            QCOMPARE(journalSum(id), qint64(1000));
        } else {
            // Refusing keeps the typed text and the old id in the editor, and nothing is stored.
            QCOMPARE(editor->form().descrit, QStringLiteral("Texto a não perder"));
            QCOMPARE(editor->assistId(), 12);
        }
    }

    // Leaving an editor with unsaved changes asks first.
    void discardAsks_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("stored");
        // Each way of leaving gets the same four cases: yes, no, cancel, and nothing changed.
        for (const char *how : {"Cancelar", "Escape", "close box"}) {
            QTest::addRow("%s, Sim", how) << how << true << "Sim" << false << "Texto novo";
            QTest::addRow("%s, Não", how) << how << true << "Não" << false << "Impressora não imprime";
            QTest::addRow("%s, Cancelar", how)
                << how << true << "Cancelar" << true << "Impressora não imprime";
            QTest::addRow("%s, nothing changed", how)
                << how << false << QString() << false << "Impressora não imprime";
        }
    }
    void discardAsks()
    {
        QFETCH(QString, how);
        QFETCH(bool, changed);
        QFETCH(QString, answer);
        QFETCH(bool, open);
        QFETCH(QString, stored);
        // Request 10 holds "Impressora não imprime", the text expected whenever nothing is saved.
        frmPedido *editor = this->open(10);
        // Becomes null if the window is deleted, so the check below also works after the window
        // closes.
        QPointer<frmPedido> alive(editor);
        if (changed)
            editor->FXDescrit->setPlainText(QStringLiteral("Texto novo"));
        if (!answer.isEmpty())
            m_modal.answers << answer;
        if (how == QLatin1String("Cancelar"))
            editor->Command2->click();
        else if (how == QLatin1String("Escape"))
            QTest::keyClick(editor, Qt::Key_Escape);
        else
            editor->close();

        // The question is asked only when something changed, as a message box titled with the
        // editor's name.
        QCOMPARE(m_modal.shown.size(), changed ? 1 : 0);
        if (changed) {
            QCOMPARE(m_modal.shown[0].name, QStringLiteral("QMessageBox"));
            QCOMPARE(m_modal.shown[0].title, QStringLiteral("Pedido de Assistência"));
        }
        // Lets queued events run, so a closed window is hidden or deleted before it is checked.
        QTest::qWait(0);
        // "Sim" saves and closes, "Não" discards and closes, "Cancelar" stays open with the typed
        // text intact.
        QCOMPARE(!alive.isNull() && alive->isVisible(), open);
        if (open)
            QCOMPARE(editor->FXDescrit->toPlainText(), QStringLiteral("Texto novo"));
        QCOMPARE(descrit(10), stored);
    }

    void leavingTheChooserCancels_data()
    {
        QTest::addColumn<bool>("escape"); // else the close box
        QTest::newRow("Escape") << true;
        QTest::newRow("close box") << false;
    }
    void leavingTheChooserCancels()
    {
        QFETCH(bool, escape);
        // The default runner is dropped so only the chooser script below sees the dialog.
        m_script.reset();
        ModalScript chooser([escape](QDialog &dialog) {
            QVERIFY(qobject_cast<frmPedidoNovo *>(&dialog));
            if (escape)
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else
                dialog.close();
        });
        EditorRequest request;
        // Leaving the chooser without a choice opens no editor.
        QCOMPARE(openRequestEditor(*m_main, request), nullptr);
        QTest::qWait(0);
        // No editor window is left behind under the host window, even after queued events run.
        QVERIFY(m_main->hostWindow()->findChildren<frmPedido *>().isEmpty());
    }

    // The forced justification cannot be skipped: closing its window is its "Cancelar".
    void justificationCannotBeSkipped_data()
    {
        QTest::addColumn<bool>("escape"); // else the close box
        QTest::newRow("close box") << false;
        QTest::newRow("Escape") << true;
    }
    void justificationCannotBeSkipped()
    {
        QFETCH(bool, escape);
        // Request 50 needs a justification when saved; the script below leaves that window without
        // choosing.
        frmPedido *editor = open(50);
        QPointer<frmPedido> alive(editor);
        m_script.reset();
        m_script = std::make_unique<ModalScript>([escape](QDialog &dialog) {
            QVERIFY(qobject_cast<frmLimite *>(&dialog));
            if (escape)
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else
                dialog.close();
        });
        editor->Command1->click();
        // Leaving the justification window gives exactly this one message.
        QCOMPARE(m_ui->messages(),
                 QStringList{QStringLiteral(
                     "Tem de indicar uma das opções para a justificação do limite de horas atingido.")});
        // The save did not go through: extra_id is still NULL.
        QVERIFY(m_main->raw(QStringLiteral("SELECT extra_id FROM tbAssist WHERE assist_id = 50")).isNull());
        QTest::qWait(0);
        // The editor stays open after queued events run, ready for another try.
        QVERIFY(alive && alive->isVisible());
    }

    void durationThatIsNotANumber()
    {
        RequestEditor *editor = edit(12);
        editor->form().descrit = QStringLiteral("Mudado");
        // A value with letters is rejected before anything is written.
        editor->form().duracao = QStringLiteral("1h30");
        QVERIFY(!editor->save());
        QCOMPARE(m_ui->messages().size(), 1);
        QVERIFY(m_ui->messages()[0].contains(QStringLiteral("Duração")));
        // The field named in the message gets the focus.
        QCOMPARE(m_questions.focused, QStringList{QStringLiteral("FXDuracao")});
        // What was typed is left as it was, so it can be corrected.
        QCOMPARE(editor->form().duracao, QStringLiteral("1h30"));
        QCOMPARE(descrit(12), QStringLiteral("Rede lenta"));
        QCOMPARE(total(12), qint64(1000));
        QVERIFY(!editor->isFinished());
    }

    // Unsaved changes are kept in a private draft that outlives a crash.
    void draftOutlivesCrash()
    {
        frmPedido *editor = open(12);
        editor->FXDescrit->setPlainText(QStringLiteral("Escrito antes da falha"));
        editor->FXDescrit_Closed->setPlainText(QStringLiteral("Notas antes da falha"));
        // The draft is written in the background, so the test waits up to 10 seconds for exactly
        // one draft file.
        QTRY_COMPARE_WITH_TIMEOUT(draftFiles(m_main->userData()).size(), 1, 10000);
        const QFileInfo draft(draftFiles(m_main->userData()).first());
        // The draft must not be readable or writable by group or others.
        QCOMPARE(draft.permissions() &
                     (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
        // Its folder must also deny group and others any access, including listing it.
        QCOMPARE(QFileInfo(draft.path()).permissions() &
                     (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                      QFile::WriteOther | QFile::ExeOther),
                 QFile::Permissions());

        // The program ends without a word: the window goes, the draft stays, and the lock
        // of the editor that wrote it names a process that is gone.
        delete editor;
        // A lock file beside the draft is rewritten by hand with three lines: a number, the
        // program name and this machine's host name.
        QFile lock(draft.filePath() + QStringLiteral(".lock"));
        QVERIFY(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
        lock.write("2147480000\nOrvaneManager\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        lock.close();
        // Deleting the window did not remove the draft.
        QCOMPARE(draftFiles(m_main->userData()).size(), 1);

        // Opening request 12 again asks one question mentioning the draft; yes restores both
        // texts.
        m_ui->questionAnswers.enqueue(true); // recover the draft
        frmPedido *again = open(12);
        QCOMPARE(m_ui->calls.size(), 1);
        QVERIFY2(m_ui->calls[0].text.contains(QStringLiteral("rascunho")), qPrintable(m_ui->calls[0].text));
        QCOMPARE(again->FXDescrit->toPlainText(), QStringLiteral("Escrito antes da falha"));
        QCOMPARE(again->FXDescrit_Closed->toPlainText(), QStringLiteral("Notas antes da falha"));

        m_ui->questionAnswers.enqueue(false);
        // Saving the recovered text stores it, and the draft file then disappears.
        again->Command1->click();
        QCOMPARE(descrit(12), QStringLiteral("Escrito antes da falha"));
        QTRY_VERIFY(draftFiles(m_main->userData()).isEmpty());
    }

    void draftRemovedWhenDiscarded()
    {
        QPointer<frmPedido> editor(open(12));
        editor->FXDescrit->setPlainText(QStringLiteral("Rascunho"));
        QTRY_COMPARE_WITH_TIMEOUT(draftFiles(m_main->userData()).size(), 1, 10000);
        // "Não" to the discard question closes the editor without saving.
        m_modal.answers << QStringLiteral("Não");
        editor->Command2->click();
        QTRY_VERIFY(editor.isNull());
        // Discarding also removed the draft file.
        QVERIFY(draftFiles(m_main->userData()).isEmpty());
        // Nothing to offer next time.
        frmPedido *again = open(12);
        QVERIFY(again);
        // Reopening asks no question, since no draft is left.
        QVERIFY(m_ui->calls.isEmpty());
    }

    // A new request never saved is offered at the next start.
    void newRequestDraftOfferedAtNextStart_data()
    {
        QTest::addColumn<bool>("recover");
        QTest::newRow("recovered") << true;
        QTest::newRow("refused") << false;
    }
    void newRequestDraftOfferedAtNextStart()
    {
        QFETCH(bool, recover);
        // A new request through the chooser, with the first kind and client 1.
        frmPedido *editor = openNew();
        editor->FXDescrit->setPlainText(QStringLiteral("Pedido escrito antes da falha"));
        QTRY_COMPARE_WITH_TIMEOUT(draftFiles(m_main->userData()).size(), 1, 10000);
        // Deleting the window leaves the draft on disk.
        delete editor; // the program ends

        m_ui->questionAnswers.enqueue(recover);
        // Offers the leftover draft with one question; the answer decides whether an editor opens.
        offerNewRequestDrafts(*m_main);
        QCOMPARE(m_ui->calls.size(), 1);
        QVERIFY(m_ui->calls[0].text.contains(QStringLiteral("rascunho")));
        // No chooser runs: kind, client and kind id all come back from the draft.
        QVERIFY(m_modal.shown.isEmpty()); // no chooser: the kind comes from the draft
        const QList<frmPedido *> editors = m_main->hostWindow()->findChildren<frmPedido *>();
        QCOMPARE(editors.size(), recover ? 1 : 0);
        if (!recover) {
            // Refusing the offer deletes the draft.
            QVERIFY(draftFiles(m_main->userData()).isEmpty());
            return;
        }
        frmPedido *again = editors.first();
        QVERIFY(again->isVisible());
        // The recovered editor is still a new request, with no id yet.
        QCOMPARE(again->Assist_ID, 0);
        QCOMPARE(again->FXDescrit->toPlainText(), QStringLiteral("Pedido escrito antes da falha"));
        QCOMPARE(again->FXTipo->currentIndex(), 0);
        QCOMPARE(again->FXCliente_Main_ID->currentData().toInt(), 1);
        QCOMPARE(again->FXTipo_ID->currentData().toInt(), 1);
        // Offered once: the open editor holds it.
        offerNewRequestDrafts(*m_main);
        QCOMPARE(m_ui->calls.size(), 1);

        m_ui->questionAnswers.enqueue(false);
        // Saving stores the request once and removes its draft.
        again->Command1->click();
        QCOMPARE(count(QStringLiteral(
                     "SELECT count(*) FROM tbAssist WHERE descrit = 'Pedido escrito antes da falha'")),
                 1);
        QVERIFY(draftFiles(m_main->userData()).isEmpty());
    }

    void focusReturnsToNotesAfterTerminate()
    {
        m_ui.reset();
        auto ui = std::make_unique<FocusReturningUi>();
        // The host window is shown and made active first, so a focus change back to it can be
        // observed.
        QWidget *mainWindow = m_main->hostWindow();
        ui->previous = mainWindow;
        mainWindow->show();
        mainWindow->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(mainWindow));

        // Opening request 71 with closeCheck set shows a message at once that technical notes are
        // needed.
        frmPedido *editor = open(71, true);
        QCOMPARE(ui->messages(), QStringList{QStringLiteral(
                                     "Não é possivel fechar este registo sem indicar as notas técnicas.")});
        // Although the message gives focus back to the main window, the editor ends up active with
        // the notes field focused.
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(editor));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(editor->FXDescrit_Closed));
        // Hidden so the next test starts with the host window closed.
        mainWindow->hide();
    }
};

// Builds the application object and runs every private slot above as a test.
QTEST_MAIN(tst_frmPedidoSave)
#include "tst_frmPedidoSave.moc"
