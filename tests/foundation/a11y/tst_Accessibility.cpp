/*
 * Drives the request, remote and server windows from the keyboard under Qt Test and checks they
 * can be used without a mouse. Every input and toolbar button must carry an accessible name, and
 * captions must read without their mnemonic markers. Escape must end a window the same way its
 * close box does, Enter and Alt mnemonics must press the intended buttons, and Tab must walk the
 * request editor in layout order. init gives each test function and data row a fresh FakeMain,
 * ScriptedUi and installed ManualClock. build() records each window it opens so cleanup() can
 * delete survivors, flush deferred deletes and uninstall the clock before the fakes go. outcome()
 * turns a window's end state into one string, so each data row can state its expected result.
 */
#include "foundation/services/Clock.h"
#include "foundation/services/ScriptedUi.h"
#include "foundation/ui/Accessibility.h"
#include "foundation/ui/EditorHost.h"
#include "foundation/ui/frmServerDialog.h"
#include "remote/frmMsg.h"
#include "remote/frmPedidoStatus.h"
#include "remote/frmPedidoTerminal.h"
#include "requests/Install.h"
#include "requests/frmConsumo.h"
#include "requests/frmLimite.h"
#include "requests/frmLista.h"
#include "requests/frmPedido.h"
#include "requests/frmPedidoNovo.h"
#include "tests/requests/RequestsFixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <memory>

using namespace orvane;
using namespace orvane::test;

namespace {

// Fixed moment handed to the ManualClock in init, so anything reading the clock sees the same time
// on every run.
const QDateTime kNow(QDate(2009, 3, 3), QTime(14, 5));

// Renders widgets as "objectName (ClassName)" so that a comparison against an empty list prints
// exactly which controls failed; an empty input gives an empty list.
QStringList names(const QList<QWidget *> &widgets)
{
    QStringList out;
    for (const QWidget *w : widgets)
        out << QStringLiteral("%1 (%2)").arg(w->objectName(),
                                             QString::fromLatin1(w->metaObject()->className()));
    return out;
}

// The control a focus widget belongs to, by the name the window gave it.
QString controlName(const QWidget *w)
{
    // Climbs parent by parent to the first widget whose name is set and is not one of Qt's
    // internal qt_ names, so the inner editor of a date or spin box reports its outer control; an
    // empty string comes back when no ancestor has such a name.
    for (; w; w = w->parentWidget()) {
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
            return w->objectName();
    }
    return {};
}

void flushDeletes()
{
    // Delivers pending DeferredDelete events now, so a window that scheduled its own deletion on
    // close is destroyed and its QPointer is null before anyone checks it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool activate(QWidget *window)
{
    // Key clicks reach the focus widget of the active window, so the tests wait until the window
    // is really active before sending keys; false when activation never happens.
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

void pressOnFocus(QWidget *window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Sends the key to whatever holds focus inside the window, as a real keypress would, and falls
    // back to the window itself when nothing does.
    QWidget *focus = window->focusWidget();
    QTest::keyClick(focus ? focus : window, key, modifiers);
}

// Presses Tab until the control has focus; false when it is never reached.
bool tabTo(QWidget *window, QWidget *target)
{
    // Capped at 60 presses, so a control outside the tab chain ends the loop instead of cycling
    // forever.
    for (int i = 0; i < 60 && !target->hasFocus(); ++i)
        pressOnFocus(window, Qt::Key_Tab);
    return target->hasFocus();
}

// What the window left behind: gone, hidden or shown, and the answer its opener reads.
QString outcome(const QPointer<QWidget> &window)
{
    // Deferred deletes run first, so a window that deletes itself on close reads as "gone" rather
    // than "hidden".
    flushDeletes();
    if (!window)
        return QStringLiteral("gone");
    QString out = window->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden");
    const auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    // Only the windows whose opener reads an answer after closing get it appended; e.g. Escape on
    // frmPedidoNovo gives "hidden Cancelar=true", and the terminal also adds its dialog result.
    if (auto *w = qobject_cast<frmPedidoNovo *>(window))
        out += QStringLiteral(" Cancelar=") + flag(w->Cancelar);
    else if (auto *w = qobject_cast<frmLimite *>(window))
        out += QStringLiteral(" Cancelar=") + flag(w->Cancelar);
    else if (auto *w = qobject_cast<frmPedidoTerminal *>(window))
        out += QStringLiteral(" Cancelar=%1 result=%2").arg(flag(w->Cancelar)).arg(w->result());
    else if (auto *w = qobject_cast<frmServerDialog *>(window))
        out += QStringLiteral(" TryAgain=") + flag(w->tryAgain());
    return out;
}

} // namespace

class tst_Accessibility : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<FakeMain> m_main;
    std::unique_ptr<ScriptedUi> m_ui;
    std::unique_ptr<ManualClock> m_clock;
    // QPointer, so cleanup skips windows already destroyed by their own close; deleting the null
    // it then yields does nothing.
    QList<QPointer<QWidget>> m_windows;

    // Each window this pass covers, as its opener leaves it.
    QWidget *build(const QString &window)
    {
        // A name not listed below leaves w null; it is still appended, and the null entry is
        // harmless in cleanup.
        QWidget *w = nullptr;
        if (window == QLatin1String("frmPedido")) {
            // The editor goes through openRequestEditor with assistId 12, so it comes up the way
            // its opener sets it up, not as a bare constructed widget.
            EditorRequest request;
            request.assistId = 12;
            w = openRequestEditor(*m_main, request);
        } else if (window == QLatin1String("frmPedidoNovo")) {
            w = new frmPedidoNovo;
        } else if (window == QLatin1String("frmLista")) {
            w = new frmLista;
        } else if (window == QLatin1String("frmConsumo")) {
            w = new frmConsumo(m_main->cnLic());
        } else if (window == QLatin1String("frmLimite")) {
            // The limit window needs its client and assistance ids before Load, which reads
            // through the connection m_main->cnLic() hands it.
            auto *limite = new frmLimite(m_main->cnLic());
            limite->Cliente_Main_ID = 5;
            limite->Assist_ID = 50;
            limite->Load();
            w = limite;
        } else if (window == QLatin1String("frmPedidoTerminal")) {
            w = new frmPedidoTerminal;
        } else if (window == QLatin1String("frmMsg")) {
            w = new frmMsg;
        } else if (window == QLatin1String("frmPedidoStatus")) {
            w = new frmPedidoStatus;
        } else if (window == QLatin1String("frmServerDialog")) {
            w = new frmServerDialog;
        }
        m_windows.append(w);
        return w;
    }

    // Reads one value through FakeMain::value and converts it with toInt, which gives 0 for a null
    // or non-numeric result.
    int count(const QString &sql) { return m_main->value(sql).toInt(); }

    // One data row per window build() knows, named after it, shared by the tests that must cover
    // every window.
    static void addWindowRows()
    {
        QTest::addColumn<QString>("window");
        for (const char *name : {"frmPedido", "frmPedidoNovo", "frmLista", "frmConsumo", "frmLimite",
                                 "frmPedidoTerminal", "frmMsg", "frmPedidoStatus", "frmServerDialog"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

private Q_SLOTS:
    // Sets a Portuguese (Portugal) default locale before any window is built, so locale-dependent
    // text matches the expected strings on any machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Portugal)); }

    void init()
    {
        // Fresh fakes for every test function and data row; the clock is installed globally and
        // must be removed in cleanup before m_clock is freed.
        m_main = std::make_unique<FakeMain>();
        m_ui = std::make_unique<ScriptedUi>();
        m_clock = std::make_unique<ManualClock>(kNow);
        setClock(m_clock.get());
    }

    void cleanup()
    {
        // Windows still open are deleted here; ones that closed themselves already read null
        // through their QPointer.
        for (const QPointer<QWidget> &w : std::as_const(m_windows))
            delete w.data();
        m_windows.clear();
        flushDeletes();
        // The clock is uninstalled before m_clock is reset, so nothing is left holding a pointer
        // to a freed clock.
        setClock(nullptr);
        m_main.reset();
        m_ui.reset();
        m_clock.reset();
    }

    void captionsReadWithoutMnemonics_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("spoken");
        // accessibleText drops single & markers, turns && into one literal &, and drops a trailing
        // & that marks nothing; e.g. "Ligar &ao servidor" reads "Ligar ao servidor".
        QTest::newRow("mnemonic") << "&Cancelar"
                                  << "Cancelar";
        QTest::newRow("mnemonic inside") << "Ligar &ao servidor"
                                         << "Ligar ao servidor";
        QTest::newRow("escaped ampersand") << "Cartas && Envelopes"
                                           << "Cartas & Envelopes";
        QTest::newRow("plain") << "Duração:"
                               << "Duração:";
        QTest::newRow("trailing marker") << "Fim&"
                                         << "Fim";
    }
    void captionsReadWithoutMnemonics()
    {
        QFETCH(QString, caption);
        QFETCH(QString, spoken);
        QCOMPARE(accessibleText(caption), spoken);
    }

    void everyInputIsNamed_data() { addWindowRows(); }
    void everyInputIsNamed()
    {
        QFETCH(QString, window);
        QWidget *w = build(window);
        QVERIFY(w);
        // Comparing names() with an empty list rather than checking isEmpty makes a failure print
        // every unnamed control.
        QCOMPARE(names(inputsWithoutName(w)), QStringList());
        QCOMPARE(names(toolButtonsWithoutName(w)), QStringList());
    }

    // The check itself must see an unnamed control, or every window passes it.
    void unnamedControlsAreFound()
    {
        // One control of each kind the checks must treat: a combo named through its label, a line
        // edit with only an object name, a date edit named once for its inner editor too, and a
        // toolbar button with only a tooltip.
        QWidget window;
        auto *named = new QComboBox(&window);
        auto *label = new QLabel(QStringLiteral("&Cliente:"), &window);
        setAccessibleFromLabel(named, label);
        auto *bare = new QLineEdit(&window);
        bare->setObjectName(QStringLiteral("bare"));
        auto *date = new QDateTimeEdit(&window); // its inner editor is not a control of its own
        date->setAccessibleName(QStringLiteral("Data"));
        auto *toolbar = new QToolBar(&window);
        QAction *key = toolbar->addAction(QIcon(), QStringLiteral("Novo"));
        key->setToolTip(QStringLiteral("Novo Pedido"));

        // setAccessibleFromLabel both names the combo from the label text without its mnemonic and
        // makes the label its buddy, so the label's mnemonic reaches the combo.
        QCOMPARE(named->accessibleName(), QStringLiteral("Cliente:"));
        QCOMPARE(label->buddy(), named);
        // The bare line edit is reported even though it has an object name: an object name is not
        // an accessible name.
        QCOMPARE(inputsWithoutName(&window), QList<QWidget *>{bare});
        // widgetForAction gives the QToolButton the toolbar made for the action, which is what
        // toolButtonsWithoutName reports.
        auto *button = qobject_cast<QToolButton *>(toolbar->widgetForAction(key));
        QCOMPARE(toolButtonsWithoutName(&window), QList<QWidget *>{button});
        // applyTooltipNames copies the tooltip into the accessible name and gives the button Tab
        // focus, after which no unnamed button remains.
        applyTooltipNames(toolbar);
        QCOMPARE(button->accessibleName(), QStringLiteral("Novo Pedido"));
        QCOMPARE(button->focusPolicy(), Qt::TabFocus);
        QVERIFY(toolButtonsWithoutName(&window).isEmpty());
    }

    void escapeDoesWhatTheCloseBoxDoes_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("expected");
        // Each expected string is what outcome() reports after both a close-box close and an
        // Escape; e.g. the terminal ends hidden with Cancelar=false and result 1 either way.
        QTest::newRow("editor") << "frmPedido"
                                << "gone";
        QTest::newRow("chooser") << "frmPedidoNovo"
                                 << "hidden Cancelar=true";
        QTest::newRow("option list") << "frmLista"
                                     << "gone";
        QTest::newRow("consumption") << "frmConsumo"
                                     << "hidden";
        QTest::newRow("hour limit") << "frmLimite"
                                    << "hidden Cancelar=true";
        QTest::newRow("terminal") << "frmPedidoTerminal"
                                  << "hidden Cancelar=false result=1";
        QTest::newRow("message") << "frmMsg"
                                 << "gone";
        QTest::newRow("status") << "frmPedidoStatus"
                                << "gone";
        QTest::newRow("server dialog") << "frmServerDialog"
                                       << "hidden TryAgain=false";
    }
    void escapeDoesWhatTheCloseBoxDoes()
    {
        QFETCH(QString, window);
        QFETCH(QString, expected);

        // close() takes the same path as the close box; its outcome is the reference that Escape
        // must reproduce on a second, freshly built copy.
        QPointer<QWidget> closed(build(window));
        QVERIFY(activate(closed));
        closed->close();
        QCOMPARE(outcome(closed), expected);

        QPointer<QWidget> escaped(build(window));
        QVERIFY(activate(escaped));
        pressOnFocus(escaped, Qt::Key_Escape);
        QCOMPARE(outcome(escaped), expected);
        // Neither way of closing may raise a message or a question through the scripted UI.
        QVERIFY(m_ui->calls.isEmpty());
    }

    void serverDialogKeepsTryAgainOnEscape()
    {
        auto *dialog = qobject_cast<frmServerDialog *>(build(QStringLiteral("frmServerDialog")));
        // Escape must hide the server dialog yet keep a tryAgain already set to true, and emit
        // hidden exactly once.
        dialog->setTryAgain(true);
        QSignalSpy hidden(dialog, &frmServerDialog::hidden);
        QVERIFY(activate(dialog));
        pressOnFocus(dialog, Qt::Key_Escape);
        QVERIFY(!dialog->isVisible());
        QVERIFY(dialog->tryAgain());
        QCOMPARE(hidden.size(), 1);
    }

    void enterAndMnemonicsPressButtons_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("expected");
        // Data columns hold plain ints, so keys and modifiers are cast to int here and back to
        // their Qt types in the test.
        const int alt = int(Qt::AltModifier);
        const int none = int(Qt::NoModifier);
        QTest::newRow("chooser Alt+C") << "frmPedidoNovo" << int(Qt::Key_C) << alt << "hidden Cancelar=true";
        QTest::newRow("terminal Alt+C")
            << "frmPedidoTerminal" << int(Qt::Key_C) << alt << "hidden Cancelar=true result=0";
        QTest::newRow("terminal Enter")
            << "frmPedidoTerminal" << int(Qt::Key_Return) << none << "hidden Cancelar=false result=1";
        QTest::newRow("message Alt+C") << "frmMsg" << int(Qt::Key_C) << alt << "gone";
        // On the server dialog both Alt+L and Enter choose to try again, while Alt+C on the
        // terminal cancels with result 0.
        QTest::newRow("server Alt+L") << "frmServerDialog" << int(Qt::Key_L) << alt << "hidden TryAgain=true";
        QTest::newRow("server Enter")
            << "frmServerDialog" << int(Qt::Key_Return) << none << "hidden TryAgain=true";
        QTest::newRow("editor Alt+C") << "frmPedido" << int(Qt::Key_C) << alt << "gone";
    }
    void enterAndMnemonicsPressButtons()
    {
        QFETCH(QString, window);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, expected);
        QPointer<QWidget> w(build(window));
        QVERIFY(activate(w));
        pressOnFocus(w, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // A mnemonic presses its button visibly before the click.
        QTRY_COMPARE(outcome(w), expected);
    }

    void chooserEnterWithoutKindAsks()
    {
        // Enter with no assistance kind chosen must not close the chooser: exactly one message is
        // shown and the chooser stays visible.
        auto *chooser = qobject_cast<frmPedidoNovo *>(build(QStringLiteral("frmPedidoNovo")));
        QVERIFY(activate(chooser));
        pressOnFocus(chooser, Qt::Key_Return);
        QCOMPARE(m_ui->calls.size(), 1);
        QCOMPARE(m_ui->calls[0].text, QStringLiteral("Tem de selecionar um dos tipos de assistência."));
        QVERIFY(chooser->isVisible());
    }

    void editorTabOrderFollowsLayout()
    {
        auto *editor = qobject_cast<frmPedido *>(build(QStringLiteral("frmPedido")));
        QVERIFY(activate(editor));
        // Starting focus with a Tab reason puts the walk where a keyboard user's would begin.
        editor->FXTipo->setFocus(Qt::TabFocusReason);
        QStringList visited;
        // At most 80 presses, stopping as soon as focus returns to the first control, which means
        // the tab chain has closed.
        for (int i = 0; i < 80; ++i) {
            const QString name = controlName(QApplication::focusWidget());
            if (!visited.isEmpty() && name == visited.first())
                break;
            // Tab walks through the fields of a date box before leaving it.
            if (visited.isEmpty() || visited.last() != name)
                visited << name;
            pressOnFocus(editor, Qt::Key_Tab);
        }
        // Expected order of the editor's controls as laid out, checked as an in-order subsequence
        // of what Tab visited.
        const QStringList layout{
            "FXTipo",           "FXPrioridade_ID",   "FXTipo_ID",   "FXDate_Agendado", "FXDate_Reported",
            "FXDate_For_Close", "FXCliente_Main_ID", "FXTerceiros", "FXUtilizador_ID", "Toolbar5_Consumo",
            "Toolbar5_Limite",  "FXDescrit",         "Command10",   "FXTecnico",       "FXDescrit_Closed",
            "Command11",        "FXClosed",          "FXDuracao",   "FXActivo",        "FXGarantia",
            "Command1",         "Command2",          "Command4"};
        // Controls disabled for this request are skipped; the rest come in this order.
        qsizetype at = 0;
        for (const QString &name : layout) {
            // Searching only after the previous match makes this an order check; e.g. if FXTipo_ID
            // came before FXPrioridade_ID, the search for FXTipo_ID from after FXPrioridade_ID
            // would return -1.
            const qsizetype found = visited.indexOf(name, at);
            QVERIFY2(found >= 0, qPrintable(name + QStringLiteral(" out of order in ") + visited.join(u',')));
            at = found + 1;
        }
        // No control may appear twice, which would mean Tab left a control and later came back to
        // it.
        QVERIFY2(QSet<QString>(visited.cbegin(), visited.cend()).size() == visited.size(),
                 qPrintable(visited.join(u',')));
    }

    void editorSavesNewRequestFromTheKeyboard()
    {
        // Runs against the modal chooser that opening the editor shows, choosing a kind with Down
        // and confirming with Enter, as a keyboard user would.
        ModalScript script([](QDialog &dialog) {
            auto *chooser = qobject_cast<frmPedidoNovo *>(&dialog);
            QVERIFY(chooser);
            QVERIFY(activate(chooser));
            QVERIFY(chooser->FXTipo->hasFocus());
            pressOnFocus(chooser, Qt::Key_Down); // the first kind, remote assistance
            pressOnFocus(chooser, Qt::Key_Return);
        });
        EditorRequest request;
        request.clienteMainId = 1;
        QPointer<frmPedido> editor(openRequestEditor(*m_main, request));
        m_windows.append(editor.data());
        QVERIFY(editor);
        QVERIFY(activate(editor));
        // The largest assist_id before saving; a new row must push it higher.
        const int before = count(QStringLiteral("SELECT max(assist_id) FROM tbAssist"));

        // One Down press on the type box must land on "Impressoras", stored below as tipo_id 1.
        QVERIFY(tabTo(editor, editor->FXTipo_ID));
        pressOnFocus(editor, Qt::Key_Down);
        QCOMPARE(editor->FXTipo_ID->currentText(), QStringLiteral("Impressoras"));
        QVERIFY(tabTo(editor, editor->FXDescrit));
        QTest::keyClicks(editor->FXDescrit, QStringLiteral("Sem papel"));
        m_ui->questionAnswers.enqueue(false); // no opening report
        // Ctrl+S saves; the queued false answers the one question the save asks.
        pressOnFocus(editor, Qt::Key_S, Qt::ControlModifier);

        const int id = count(QStringLiteral("SELECT max(assist_id) FROM tbAssist"));
        QVERIFY(id > before);
        // Client 1, type 1, the typed description and remote flag 1 from the chooser's first kind,
        // joined with | by the query itself.
        QCOMPARE(
            m_main
                ->value(QStringLiteral("SELECT CAST(cliente_main_id AS varchar) + '|' + CAST(tipo_id AS "
                                       "varchar) + '|' + descrit "
                                       "+ '|' + CAST(remote AS varchar) FROM tbAssist WHERE assist_id = %1")
                            .arg(id))
                .toString(),
            QStringLiteral("1|1|Sem papel|1"));
        QCOMPARE(m_ui->calls.size(), 1); // only the report question, no refusal
    }
};

// QTEST_MAIN creates a full QApplication, which these tests need because they show real widgets.
QTEST_MAIN(tst_Accessibility)
#include "tst_Accessibility.moc"
