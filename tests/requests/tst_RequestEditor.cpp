// The request editor's rules without its window: the form is set as the controls would
// set it and the editor's events are called as the controls would call them.
#include "foundation/services/Clock.h"
#include "foundation/services/ScriptedUi.h"
#include "requests/RequestEditor.h"
#include "tests/requests/RequestsFixture.h"

#include <QLocale>
#include <QTest>
#include <memory>
#include <vector>

using namespace orvane;
using namespace orvane::test;

namespace {

// The same instant the ManualClock is set to, so a stamped closing date can be compared with it
// directly.
const QDateTime kNow(QDate(2009, 3, 3), QTime(14, 5));

} // namespace

class tst_RequestEditor : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<FakeMain> m_main;
    std::unique_ptr<ScriptedUi> m_ui;
    std::unique_ptr<ManualClock> m_clock;
    // Shared by every editor a test opens and reset in cleanup, so scripted answers and recorded
    // calls never carry over between tests.
    ScriptedQuestions m_questions;
    // Editors live until cleanup, which keeps the raw pointers edit() returns valid for the whole
    // test.
    std::vector<std::unique_ptr<RequestEditor>> m_editors;

    // Request `assistId`, or a new one (0) of the first kind for customer `cliente`.
    RequestEditor *edit(int assistId, int cliente = 0)
    {
        auto editor = std::make_unique<RequestEditor>(m_questions);
        editor->setConnection(&m_main->cnLic(), m_main->userName());
        // When load fails, the editor is dropped and the caller gets nullptr.
        if (!editor->load(assistId, cliente))
            return nullptr;
        m_editors.push_back(std::move(editor));
        return m_editors.back().get();
    }

    // "Relatório Fechado" clicked.
    static void toggleClosed(RequestEditor *editor)
    {
        // Flipped first, as the checkbox would do, so closeCheck sees the new state and can turn
        // it back when it refuses.
        editor->form().closed = !editor->form().closed;
        editor->closeCheck();
    }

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

    void cleanup()
    {
        // Editors go before FakeMain because each holds a pointer to its connection; the clock is
        // unset before it is freed.
        m_editors.clear();
        m_questions = ScriptedQuestions();
        setClock(nullptr);
        m_main.reset();
        m_ui.reset();
        m_clock.reset();
    }

    void saveValidations_data()
    {
        QTest::addColumn<bool>("customer");
        QTest::addColumn<QString>("duracao");
        QTest::addColumn<QString>("tecnico");
        QTest::addColumn<bool>("tipo");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focused");
        // The customer is checked first: this row has a type and an empty technician, yet it
        // reports the customer.
        QTest::newRow("customer") << false << "0"
                                  << "" << true << "Tem de indicar o cliente para poder gravar este registo."
                                  << "FXCliente_Main_ID";
        QTest::newRow("technician") << true << "30"
                                    << "" << true
                                    << "Tem de indicar o tecnico para poder gravar este registo."
                                    << "FXTecnico";
        // The technician is empty here too, so the type is checked before the technician.
        QTest::newRow("type") << true << ""
                              << "" << false << "Tem de indicar a tipologia do pedido de assistência."
                              << "FXTipo_ID";
    }
    void saveValidations()
    {
        QFETCH(bool, customer);
        QFETCH(QString, duracao);
        QFETCH(QString, tecnico);
        QFETCH(bool, tipo);
        QFETCH(QString, message);
        QFETCH(QString, focused);
        RequestEditor *editor = edit(0, customer ? 1 : 0);
        QVERIFY(editor);
        if (tipo)
            editor->form().tipo = {1, QStringLiteral("Impressoras")};
        editor->form().duracao = duracao;
        editor->form().tecnico = tecnico;
        const int before = count(QStringLiteral("SELECT count(*) FROM tbAssist"));
        // Each refusal shows exactly one message, focuses the control at fault, adds no tbAssist
        // row, leaves no busy state open and keeps the editor running.
        QVERIFY(!editor->save());
        QCOMPARE(m_ui->calls.size(), 1);
        QCOMPARE(m_ui->calls[0].text, message);
        QCOMPARE(m_ui->calls[0].title, QStringLiteral("Pedido de Assistência"));
        QCOMPARE(m_ui->calls[0].icon, MsgIcon::Information);
        QCOMPARE(m_questions.focused, QStringList{focused});
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tbAssist")), before);
        QCOMPARE(m_ui->busyDepth, 0);
        QVERIFY(!editor->isFinished());
    }

    void closeCheck()
    {
        RequestEditor *editor = edit(71);
        QCOMPARE(editor->form().duracao, QStringLiteral("0,00"));

        // Without closing notes, closing is refused and the box is unchecked again.
        toggleClosed(editor);
        QCOMPARE(m_ui->messages(), QStringList{QStringLiteral(
                                       "Não é possivel fechar este registo sem indicar as notas técnicas.")});
        QVERIFY(!editor->form().closed);

        // A loaded zero shows as 0,00 and is left alone.
        m_ui->clear();
        editor->form().descritClosed = QStringLiteral("Resolvido");
        toggleClosed(editor);
        QVERIFY(m_ui->calls.isEmpty());
        QVERIFY(editor->form().closed);
        QCOMPARE(editor->form().duracao, QStringLiteral("0,00"));
        // Closing stamps dateClosed with the clock's time and disables the counter's control.
        QCOMPARE(editor->form().dateClosed, kNow);
        QVERIFY(!editor->form().activoEnabled);

        toggleClosed(editor); // clearing raises a typed 0 as well
        editor->form().duracao = QStringLiteral("0");
        toggleClosed(editor);
        // A typed 0, unlike the loaded 0,00, is raised to 15 on closing.
        QCOMPARE(editor->form().duracao, QStringLiteral("15"));

        toggleClosed(editor);
        // A running counter blocks closing even when notes are present.
        editor->form().activo = true;
        toggleClosed(editor);
        QCOMPARE(m_ui->messages().last(),
                 QStringLiteral("Não é possivel fechar este registo enquando tiver o contador activo."));
        QVERIFY(!editor->form().closed);
    }

    void closingDateBeforeRenewalIsRefused()
    {
        RequestEditor *editor = edit(71);
        // This is the first day of the current month by the real date, since the fixture's
        // contract dates use the database's date('now') rather than the ManualClock; on the 15th,
        // for example, addDays(-14) gives the 1st.
        const QDate start = QDate::currentDate().addDays(1 - QDate::currentDate().day());
        editor->form().dateClosed = QDateTime(start.addDays(-1), QTime(18, 0));
        // Customer 7's renewal begins on that day, so 18:00 the day before is refused, with the
        // start date given in short format.
        QVERIFY(!editor->validateDateClosed());
        QCOMPARE(m_ui->messages(),
                 QStringList{QStringLiteral(
                                 "Não é possivel fechar este registo com a data indicada. A data de inicio "
                                 "da renovação contratual é ") +
                             QLocale().toString(start, QLocale::ShortFormat)});

        m_ui->clear();
        // Midnight of the renewal day itself passes, and so does having no closing date at all.
        editor->form().dateClosed = QDateTime(start, QTime(0, 0));
        QVERIFY(editor->validateDateClosed());
        editor->form().dateClosed = EditorForm::noDate();
        QVERIFY(editor->validateDateClosed());
        QVERIFY(m_ui->calls.isEmpty());
    }

    void deleteRefusals_data()
    {
        QTest::addColumn<int>("assist");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("message");
        // Answering No ends the delete with no message.
        QTest::newRow("answer No") << 12 << false << QString();
        // Request 11 is closed: the question is asked first and the refusal follows as a second
        // call.
        QTest::newRow("closed") << 11 << true
                                << QStringLiteral(
                                       "Não é possível apagar este registo porque o pedido ja está fechado.");
    }
    void deleteRefusals()
    {
        QFETCH(int, assist);
        QFETCH(bool, answer);
        QFETCH(QString, message);
        RequestEditor *editor = edit(assist);
        m_ui->questionAnswers.enqueue(answer);
        editor->remove();
        QCOMPARE(m_ui->calls[0].text, QStringLiteral("Tem a certeza que pretende apagar este registo?"));
        QCOMPARE(m_ui->calls[0].title, QStringLiteral("Remover Registo"));
        QCOMPARE(m_ui->messages(), message.isEmpty() ? QStringList() : QStringList{message});
        if (!message.isEmpty())
            QCOMPARE(m_ui->calls[1].title, QStringLiteral("Pedido de Assistência"));
        // Either way the row stays in tbAssist and the editor stays open.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tbAssist WHERE assist_id = %1").arg(assist)), 1);
        QVERIFY(!editor->isFinished());
    }
};

QTEST_MAIN(tst_RequestEditor)
#include "tst_RequestEditor.moc"
