/*
 * Checks that the reporter's windows can be used from the keyboard alone. `drive` builds a widget
 * through `make` and shows it. Once the widget is active, `drive` closes it either with Escape on
 * the focused widget or through `close()`, then flushes deferred deletes and records what was
 * left. `escapeIsTheCloseBox` runs both ways on fresh widgets and requires the two outcomes to
 * match. The other tests check that every input has an accessible name, that Return clicks the
 * focused button in `frmCheck`, and that Tab and Return drive `frmSQL`'s link labels.
 */
#include "foundation/ui/Accessibility.h"
#include "reporter/ReportFile.h"
#include "reporter/frmCheck.h"
#include "reporter/frmDetails.h"
#include "reporter/frmEnviar.h"
#include "reporter/frmMsg.h"
#include "reporter/frmSQL.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

using namespace orvane;

namespace {

// Result of one `drive` call; a default-constructed value, with `shown` false, means the window
// never became active and the keys would have gone nowhere.
struct Outcome {
    bool shown = false; // it came up active, so the keys reached it
    bool alive = false;
    bool visible = false;
    int result = -1; // a dialog's answer

    // Compares all four fields, so `QCOMPARE` catches a difference in any of them.
    bool operator==(const Outcome &o) const
    {
        return shown == o.shown && alive == o.alive && visible == o.visible && result == o.result;
    }
};

// `QCOMPARE` prints this text when two `Outcome`s differ; the buffer comes from `qstrdup` because
// QTest frees it with `delete[]`.
char *toString(const Outcome &o)
{
    return qstrdup(QStringLiteral("alive %1, visible %2, result %3")
                       .arg(o.alive)
                       .arg(o.visible)
                       .arg(o.result)
                       .toLatin1()
                       .constData());
}

} // namespace

// Faultline's dialogs from the keyboard.
class TestReporterKeyboard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void escapeIsTheCloseBox_data();
    void escapeIsTheCloseBox();
    void everyControlIsNamed_data();
    void everyControlIsNamed();
    void enterInTheReportsWindow();
    void reconnectLinksFromTheKeyboard();

private:
    QWidget *make(const QString &kind);
    Outcome drive(const QString &kind, bool escape);

    // Empty temporary folder that gives every `frmCheck` built here a `ReportFile` with no saved
    // reports.
    QTemporaryDir m_folder;
};

// Returns a new top-level widget owned by the caller; any kind not matched above, not only
// "frmCheck", gives a `frmCheck`.
QWidget *TestReporterKeyboard::make(const QString &kind)
{
    if (kind == QLatin1String("frmMsg"))
        return new frmMsg;
    if (kind == QLatin1String("frmDetails"))
        return new frmDetails(QStringLiteral("Relatório"));
    if (kind == QLatin1String("frmEnviar"))
        return new frmEnviar; // "Fechar" is still disabled: neither closes it
    return new frmCheck(ReportFile(m_folder.path()));
}

Outcome TestReporterKeyboard::drive(const QString &kind, bool escape)
{
    QPointer<QWidget> w = make(kind);
    w->show();
    w->activateWindow();
    // Leaves `shown` false so the test fails instead of comparing two empty outcomes.
    if (!QTest::qWaitForWindowActive(w))
        return {};
    auto *dialog = qobject_cast<QDialog *>(w.data());
    // -1 is no dialog code, so a result other than -1 afterwards was set by the close itself, for
    // example 0 for a rejection.
    if (dialog)
        dialog->setResult(-1);
    if (escape) {
        // Escape goes to the focused child, where a real key press would land and have to travel
        // up; before anything has focus it goes to the window.
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : w.data();
        QTest::keyClick(target, Qt::Key_Escape);
    } else {
        w->close();
    }
    // A window that deletes itself on close does so through `deleteLater`; flushing
    // `DeferredDelete` here makes the `QPointer` null before `alive` is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Outcome out;
    out.shown = true;
    out.alive = !w.isNull();
    if (out.alive) {
        out.visible = w->isVisible();
        out.result = dialog ? dialog->result() : -1;
        // Survivors are deleted so the next `drive` starts with no leftover window.
        delete w;
    }
    return out;
}

void TestReporterKeyboard::escapeIsTheCloseBox_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("staysOpen");
    QTest::newRow("error dialog") << "frmMsg" << false;
    QTest::newRow("details") << "frmDetails" << false;
    QTest::newRow("sending, before the first attempt") << "frmEnviar" << true;
    QTest::newRow("saved reports") << "frmCheck" << false;
}

void TestReporterKeyboard::escapeIsTheCloseBox()
{
    QFETCH(QString, kind);
    QFETCH(bool, staysOpen);
    const Outcome closeBox = drive(kind, false);
    const Outcome escape = drive(kind, true);
    QVERIFY(closeBox.shown);
    QCOMPARE(escape, closeBox);
    QCOMPARE(escape.visible, staysOpen);
}

void TestReporterKeyboard::everyControlIsNamed_data()
{
    QTest::addColumn<QString>("kind");
    for (const char *kind : {"frmMsg", "frmDetails", "frmEnviar", "frmCheck"})
        QTest::newRow(kind) << kind;
}

void TestReporterKeyboard::everyControlIsNamed()
{
    QFETCH(QString, kind);
    std::unique_ptr<QWidget> w(make(kind));
    // The widget must not delete itself while the `unique_ptr` still owns it.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    QCOMPARE(inputsWithoutName(w.get()), QList<QWidget *>());
}

void TestReporterKeyboard::enterInTheReportsWindow()
{
    auto *w = new frmCheck(ReportFile(m_folder.path()));
    QPointer<frmCheck> alive = w;
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    auto *send = w->findChild<QPushButton *>(QStringLiteral("Command1"));
    auto *notSend = w->findChild<QPushButton *>(QStringLiteral("Command2"));
    QSignalSpy sendClicks(send, &QPushButton::clicked);
    QSignalSpy notSendClicks(notSend, &QPushButton::clicked);

    // Focus is moved off the default position so Return has to follow focus rather than a default
    // button.
    notSend->setFocus();
    QTest::keyClick(notSend, Qt::Key_Return);
    QCOMPARE(notSendClicks.count(), 1); // the focused button, as in a dialog
    QCOMPARE(sendClicks.count(), 0);
    // Clicking `Command2` hides `Command1`, so its visibility shows the click took effect.
    QVERIFY(send->isHidden()); // "Não enviar" showed the choice

    // Deleting through the `QPointer` does nothing if the click already closed and destroyed the
    // window.
    delete alive;
}

void TestReporterKeyboard::reconnectLinksFromTheKeyboard()
{
    // The splash has no buttons: its links are reached with Tab and followed with Enter.
    frmSQL splash;
    splash.show();
    splash.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&splash));
    QStringList reached;
    for (int i = 0; i < 2; ++i) {
        // Before the first Tab no child may have focus, so the key then goes to the window itself.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &splash, Qt::Key_Tab);
        reached << QApplication::focusWidget()->objectName();
    }
    // Sorted because only which labels Tab reaches matters, not their order.
    reached.sort();
    QCOMPARE(reached, (QStringList{"Label2", "Label3"}));
    auto *minimize = splash.findChild<QWidget *>(QStringLiteral("Label2"));
    QCOMPARE(minimize->accessibleName(), QStringLiteral("Minimizar"));
    minimize->setFocus();
    QTest::keyClick(minimize, Qt::Key_Return);
    // Polls because minimizing reaches the window state only after the window system answers.
    QTRY_VERIFY(splash.isMinimized());
}

QTEST_MAIN(TestReporterKeyboard)
#include "tst_Keyboard.moc"
