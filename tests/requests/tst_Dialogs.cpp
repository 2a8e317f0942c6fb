/*
 * Tests the small windows around the request editor: the chooser of a new request's kind, the
 * option list opened from the editor's "+" buttons, the contract hours window and the hour-limit
 * justification. Each test case gets its own FakeMain with the catalogue rows added and a
 * ScriptedUi that records every message and answers questions and inputs from queues. It also gets
 * a ManualClock held at 3 March 2009 14:05. init then opens the editor on request 12, so option
 * lists are opened through that editor as its children. Database effects are checked through
 * count() and FakeMain::value().
 */
#include "foundation/services/Clock.h"
#include "foundation/services/ScriptedUi.h"
#include "requests/HeaderBand.h"
#include "requests/Install.h"
#include "requests/frmConsumo.h"
#include "requests/frmLimite.h"
#include "requests/frmLista.h"
#include "requests/frmPedido.h"
#include "requests/frmPedidoNovo.h"
#include "tests/requests/RequestsFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <memory>

using namespace orvane;
using namespace orvane::test;

namespace {

// Adds three problems, so a fresh list shows 3 entries, and one solution for problem 1. It also
// puts 720 minutes (12 hours) on customer 7's request 70 in the previous month, which is where
// customer 7's 120 % for last month comes from.
const char *const kCatalogueSql = R"sql(
INSERT INTO tbAssist_Problems (problem_id, descrit) VALUES
 (1, 'Impressora muito lenta'), (2, 'Lenta a impressora'), (3, 'Rede em baixo');
INSERT INTO tbAssist_Solves (problem_id, descrit) VALUES (1, 'Reiniciar o spooler');
INSERT INTO tbAssist_Details (assist_id, data, tecnico, duracao) VALUES
 (70, datetime('now', 'localtime', 'start of month', '-1 month'), 'rui', 720);
)sql";

// Item texts in list order, so tests compare order as well as content.
QStringList texts(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

} // namespace

class tst_Dialogs : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<FakeMain> m_main;
    std::unique_ptr<ScriptedUi> m_ui;
    std::unique_ptr<ManualClock> m_clock;
    // QPointer reads null once the editor window is destroyed instead of dangling.
    QPointer<frmPedido> m_editor;

    // As the editor's "+" beside the text opens it.
    frmLista *openList(int opType)
    {
        // The new list is found by difference with the children present before the click; the
        // result is nullptr if the click opened none.
        const QList<frmLista *> before = m_editor->findChildren<frmLista *>();
        (opType == 1 ? m_editor->Command10 : m_editor->Command11)->click();
        for (frmLista *list : m_editor->findChildren<frmLista *>()) {
            if (!before.contains(list))
                return list;
        }
        return nullptr;
    }

    int count(const QString &sql) { return m_main->value(sql).toInt(); }

private Q_SLOTS:
    // The expected texts assume Portuguese formatting: a decimal comma as in 95,00 % and dates as
    // 03-03-2009.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Portugal)); }

    void init()
    {
        m_main = std::make_unique<FakeMain>();
        m_main->db().execLic(QString::fromUtf8(kCatalogueSql));
        m_ui = std::make_unique<ScriptedUi>();
        m_clock = std::make_unique<ManualClock>(QDateTime(QDate(2009, 3, 3), QTime(14, 5)));
        setClock(m_clock.get());
        EditorRequest request;
        request.assistId = 12;
        m_editor = openRequestEditor(*m_main, request);
        QVERIFY(m_editor);
    }

    void cleanup()
    {
        // Cleared first so the global clock never points at a freed ManualClock.
        setClock(nullptr);
        m_main.reset();
        m_ui.reset();
        m_clock.reset();
    }

    void chooserNeedsAKind()
    {
        frmPedidoNovo chooser;
        chooser.show();
        // No kind is preselected, so OK (Command2) must refuse with a message and leave the
        // chooser open.
        QCOMPARE(chooser.FXTipo->count(), 5);
        QCOMPARE(chooser.FXTipo->currentIndex(), -1);
        chooser.Command2->click();
        QCOMPARE(m_ui->messages(),
                 QStringList{QStringLiteral("Tem de selecionar um dos tipos de assistência.")});
        QCOMPARE(m_ui->calls[0].title, QStringLiteral("Novo Pedido de Assistência"));
        QVERIFY(chooser.isVisible());

        // The close box hides it and cancels the new request, as Escape does.
        chooser.close();
        QVERIFY(!chooser.isVisible());
        QVERIFY(chooser.Cancelar);
    }

    void listOpensBesideItsField_data()
    {
        // A field at x 400..899, its "+" at 900..929; lists of 300 x 250.
        QTest::addColumn<QRect>("room");
        QTest::addColumn<int>("fieldTop");
        QTest::addColumn<QPoint>("expected");
        const QRect wide(0, 0, 1280, 720);
        // 934 = the button's right edge 929 + 1 + the 4 passed as last argument; the top stays
        // level with the field at 200.
        QTest::newRow("right of the button") << wide << 200 << QPoint(934, 200);
        // 934 + 300 = 1234 overflows a room 1100 wide, so the list goes left of the field: 400 - 4
        // - 300 = 96.
        QTest::newRow("no room on the right: left of the field")
            << QRect(0, 0, 1100, 720) << 200 << QPoint(96, 200);
        // Field top 600 + list height 250 = 850 passes 720, so the top is lifted to 720 - 250 =
        // 470.
        QTest::newRow("low field: kept above the screen's bottom") << wide << 600 << QPoint(934, 470);
        // The room starts at x 1280, right of 934, so x is pulled to the room's left edge.
        QTest::newRow("field on the screen to the left")
            << QRect(1280, 0, 1920, 1080) << 200 << QPoint(1280, 200);
    }
    void listOpensBesideItsField()
    {
        QFETCH(QRect, room);
        QFETCH(int, fieldTop);
        QFETCH(QPoint, expected);
        const QRect field(400, fieldTop, 500, 100);
        const QRect button(900, fieldTop, 30, 24);
        QCOMPARE(frmLista::besideField(field, button, QSize(300, 250), room, 4), expected);

        // And the window itself opens level with its field.
        frmLista *list = openList(2);
        const int top = m_editor->FXDescrit_Closed->mapToGlobal(QPoint(0, 0)).y();
        const QRect screen = list->screen()->availableGeometry();
        // The real window's top is the field's global top, clamped so its whole frame fits between
        // the screen's top and bottom.
        QCOMPARE(list->pos().y(),
                 std::clamp(top, screen.top(), screen.bottom() + 1 - list->frameGeometry().height()));
        QVERIFY(screen.contains(list->frameGeometry()));
    }

    // The small windows are at least as wide as their title needs.
    void titlesShowWhole_data()
    {
        QTest::addColumn<int>("window");
        QTest::newRow("chooser") << 0;
        QTest::newRow("option list") << 1;
        QTest::newRow("hours used") << 2;
        QTest::newRow("hour limit") << 3;
    }
    void titlesShowWhole()
    {
        QFETCH(int, window);
        std::unique_ptr<QWidget> w;
        // The index picks the window by the rows above; the option list is taken from the editor
        // into w, so w deletes it.
        switch (window) {
        case 0:
            w = std::make_unique<frmPedidoNovo>();
            break;
        case 1:
            w.reset(openList(1));
            break;
        case 2:
            w = std::make_unique<frmConsumo>(m_main->cnLic());
            break;
        default:
            w = std::make_unique<frmLimite>(m_main->cnLic());
        }
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QVERIFY2(w->width() >= titleWidth(w.get()), qPrintable(w->windowTitle()));
    }

    void searchMatchesWordsInOrder_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("found");
        // 'Lenta a impressora' has both words but in the other order, so it is left out; the match
        // ignores case.
        QTest::newRow("two words in order")
            << QStringLiteral("impressora lenta") << QStringList{QStringLiteral("Impressora muito lenta")};
        QTest::newRow("empty shows all")
            << QString()
            << QStringList{QStringLiteral("Impressora muito lenta"), QStringLiteral("Lenta a impressora"),
                           QStringLiteral("Rede em baixo")};
        // A search containing an apostrophe runs and matches none of the three entries.
        QTest::newRow("apostrophe") << QStringLiteral("d'água") << QStringList{};
    }
    void searchMatchesWordsInOrder()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, found);
        frmLista *list = openList(1);
        // Checked before the search, so each row starts from the full list.
        QCOMPARE(list->ListView1->count(), 3);
        list->Text1->setText(search);
        list->Command4->click();
        QCOMPARE(texts(list->ListView1), found);
    }

    void addAndRemove()
    {
        frmLista *list = openList(1);
        // A cancelled input box (nullopt) adds nothing.
        m_ui->inputAnswers.enqueue(std::nullopt);
        list->Command1_1->click();
        QCOMPARE(list->ListView1->count(), 3);

        m_ui->inputAnswers.enqueue(QStringLiteral("Ecrã azul"));
        list->Command1_1->click();
        QCOMPARE(m_ui->calls.last().text, QStringLiteral("Digite a descrição:"));
        QCOMPARE(list->ListView1->count(), 4);
        QCOMPARE(list->ListView1->item(3)->text(), QStringLiteral("Ecrã azul")); // not re-sorted
        // The new row gets id 4, the next after the catalogue's 1 to 3.
        QCOMPARE(
            count(QStringLiteral("SELECT problem_id FROM tbAssist_Problems WHERE descrit = 'Ecrã azul'")), 4);

        // Answering yes deletes the table row as well as the entry, so both counts return to 3.
        m_ui->questionAnswers.enqueue(true);
        list->ListView1->setCurrentRow(3);
        list->Command1_2->click();
        QCOMPARE(m_ui->calls.last().text, QStringLiteral("Deseja mesmo remover a opção 'Ecrã azul'?"));
        QCOMPARE(m_ui->calls.last().title, QStringLiteral("Lista de Opções"));
        QCOMPARE(list->ListView1->count(), 3);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tbAssist_Problems")), 3);

        // Answering No keeps the selected entry.
        m_ui->questionAnswers.enqueue(false);
        list->ListView1->setCurrentRow(0);
        list->Command1_2->click();
        QCOMPARE(list->ListView1->count(), 3);
    }

    void removeEntryWithoutKey()
    {
        frmLista *list = openList(1);
        // An entry added while the database gave no number.
        auto *item = new QListWidgetItem(QStringLiteral("Sem número"), list->ListView1);
        list->ListView1->setCurrentItem(item);
        m_ui->questionAnswers.enqueue(true);
        list->Command1_2->click();
        // The entry leaves the list while the table keeps its 3 rows, since there is no key to
        // delete by.
        QCOMPARE(list->ListView1->count(), 3);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM tbAssist_Problems")), 3);
    }

    void okAppendsToEditor_data()
    {
        QTest::addColumn<int>("opType");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        // Solutions are stamped with the ManualClock's time and put on a new line only when the
        // notes already hold text; problems are appended without a stamp.
        QTest::newRow("solution into empty notes")
            << 2 << QString() << QStringLiteral("03-03-2009 14:05: Reiniciar o spooler");
        QTest::newRow("solution below notes")
            << 2 << QStringLiteral("Visto") << QStringLiteral("Visto\n03-03-2009 14:05: Reiniciar o spooler");
        QTest::newRow("problem below the description")
            << 1 << QStringLiteral("Rede lenta") << QStringLiteral("Rede lenta\nImpressora muito lenta");
    }
    void okAppendsToEditor()
    {
        QFETCH(int, opType);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QPlainTextEdit *target = opType == 1 ? m_editor->FXDescrit : m_editor->FXDescrit_Closed;
        target->setPlainText(before);
        QPointer<frmLista> list(openList(opType));
        list->ListView1->setCurrentRow(0);
        // Command2 is the list's OK: it appends the selected row 0 to the field the list was
        // opened from.
        list->Command2->click();
        QCOMPARE(target->toPlainText(), after);
        // QTRY polls because the list may be deleted only after pending events run.
        QTRY_VERIFY(list.isNull());
    }

    void consumptionColours_data()
    {
        QTest::addColumn<int>("cliente");
        QTest::addColumn<QString>("consumo");
        QTest::addColumn<QString>("consumo2");
        QTest::addColumn<bool>("current");
        QTest::addColumn<bool>("previous");
        // For customer 5, 570 of 600 contracted minutes this month gives 95,00 %. Last month,
        // request 90's 720 minutes over 600 give 120,00 %.
        QTest::newRow("95 percent now, 120 before")
            << 5 << QStringLiteral("95,00 %") << QStringLiteral("120,00 %") << true << true;
        // Customer 7's open request 71 has no time, while the catalogue's 720 minutes on request
        // 70 give last month 120 %.
        QTest::newRow("nothing used")
            << 7 << QStringLiteral("0,00 %") << QStringLiteral("120,00 %") << false << true;
        // Customer 1 has no contract hours or start date, so its current box is empty, last month
        // reads 0,00 % and neither is marked.
        QTest::newRow("no contract: empty boxes")
            << 1 << QString() << QStringLiteral("0,00 %") << false << false;
    }
    void consumptionColours()
    {
        QFETCH(int, cliente);
        QFETCH(QString, consumo);
        QFETCH(QString, consumo2);
        QFETCH(bool, current);
        QFETCH(bool, previous);
        // Last month's 12 hours against 10 contracted, for customers 5 and 7.
        m_main->db().execLic(
            QStringLiteral("INSERT INTO tbAssist (assist_id, cliente_main_id) VALUES (90, 5);"
                           "INSERT INTO tbAssist_Details (assist_id, data, tecnico, duracao) VALUES "
                           "(90, datetime('now', 'localtime', 'start of month', '-1 month'), 'rui', 720);"));
        frmConsumo window(m_main->cnLic());
        window.Cliente_Main_ID = cliente;
        window.Load();
        QCOMPARE(window.FXConsumo->text(), consumo);
        QCOMPARE(frmConsumo::isMarked(window.FXConsumo), current);
        QCOMPARE(frmConsumo::isMarked(window.FXDuracao_Actual_Horas), current);
        QCOMPARE(frmConsumo::isMarked(window.FXConsumo2), previous);
        QCOMPARE(frmConsumo::isMarked(window.FXDuracao_Facturadas_Horas), previous);
        // The shared label is marked when either period is.
        QCOMPARE(frmConsumo::isMarked(window.Label6), current || previous);
        // Customer 1 has no renewal date or monthly limit, so the last-month figures are checked
        // only for customers 5 and 7.
        if (cliente == 1) {
            QVERIFY(window.FXData_Renova->text().isEmpty());
            QVERIFY(window.FXLimite_Mensal->text().isEmpty());
            return;
        }
        QCOMPARE(window.FXConsumo2->text(), consumo2);
        QCOMPARE(window.FXLimite_Mensal2->text(), QStringLiteral("10,00"));
        QCOMPARE(window.FXDuracao_Facturadas_Horas->text(), QStringLiteral("12,00"));
    }

    void limitLoadsRecordedChoice()
    {
        // The stored choice maps as follows: extra_id 2 selects Option2, extra_utilizador_id 4 is
        // shown by that end user's name, and extra_closed 1 checks the verified box.
        m_main->db().execLic(QStringLiteral("UPDATE tbAssist SET extra_id = 2, extra_utilizador_id = 4, "
                                            "extra_closed = 1 WHERE assist_id = 50"));
        frmLimite dialog(m_main->cnLic());
        dialog.Cliente_Main_ID = 5;
        dialog.Assist_ID = 50;
        dialog.Load();
        QVERIFY(dialog.Option2->isChecked());
        QVERIFY(!dialog.Option1->isChecked() && !dialog.Option3->isChecked());
        QCOMPARE(dialog.FXUtilizador_ID->currentText(), QStringLiteral("Rita"));
        QVERIFY(dialog.FXVerifiado->isChecked());
    }

    void limitValidatesAndSaves()
    {
        frmLimite dialog(m_main->cnLic());
        dialog.Cliente_Main_ID = 5;
        dialog.Assist_ID = 50;
        dialog.Load();
        dialog.show();
        // No end user is preselected; customer 5 has exactly one, id 4.
        QCOMPARE(dialog.FXUtilizador_ID->currentIndex(), -1);

        dialog.Command1->click();
        QCOMPARE(m_ui->messages(), QStringList{QStringLiteral(
                                       "Não é possível gravar este registo sem indicar uma das opções.")});
        // The missing-option message uses the information icon, while the missing-user message
        // below uses none.
        QCOMPARE(m_ui->calls[0].icon, MsgIcon::Information);

        m_ui->clear();
        dialog.Option1->setChecked(true);
        dialog.Command1->click();
        QCOMPARE(m_ui->messages(),
                 QStringList{QStringLiteral("Não é possivel gravar este registo sem indicar o "
                                            "utilizador que aprovou a execução do trabalho")});
        QCOMPARE(m_ui->calls[0].icon, MsgIcon::None);
        QVERIFY(dialog.isVisible());
        // Nothing is written while the dialog refuses.
        QVERIFY(m_main->value(QStringLiteral("SELECT extra_id FROM tbAssist WHERE assist_id = 50")).isNull());

        dialog.FXUtilizador_ID->setCurrentIndex(0);
        dialog.Command1->click();
        QVERIFY(!dialog.isVisible());
        QVERIFY(!dialog.Cancelar);
        // The expected 1/4/0 means Option1, user 4 and the verified box unchecked; the dialog is
        // hidden and Cancelar is false.
        QCOMPARE(
            m_main
                ->value(QStringLiteral("SELECT CAST(extra_id AS varchar) + '/' + CAST(extra_utilizador_id AS "
                                       "varchar) + '/' + CAST(extra_closed AS varchar) "
                                       "FROM tbAssist WHERE assist_id = 50"))
                .toString(),
            QStringLiteral("1/4/0"));
    }

    // Leaving the justification by any way but "&OK" is its "Cancelar": the save that forced
    // it cannot be let through by the close box.
    void limitCancelAndCloseBox_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancelar") << "Cancelar";
        QTest::newRow("close box") << "close box";
        QTest::newRow("Escape") << "Escape";
    }
    void limitCancelAndCloseBox()
    {
        QFETCH(QString, how);
        // A dialog that was never loaded is enough here, since only the way it is left matters.
        frmLimite dialog(m_main->cnLic());
        dialog.show();
        if (how == QLatin1String("Cancelar"))
            dialog.Command2->click();
        else if (how == QLatin1String("Escape"))
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            dialog.close();
        QVERIFY(!dialog.isVisible());
        QVERIFY(dialog.Cancelar);
    }
};

QTEST_MAIN(tst_Dialogs)
#include "tst_Dialogs.moc"
