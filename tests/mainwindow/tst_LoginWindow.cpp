/*
 * Tests frmLogin on its own and through LoginWindowPrompt. The first test checks the window's
 * starting fields, and how Return and the Cancel button close it and set Cancelar. The data-driven
 * second test runs askLogin while a zero-delay timer plays the user inside the modal window. It
 * then checks the values the window was filled with, which widget owned it, and what askLogin
 * handed back.
 */
#include "mainwindow/SessionUser.h"
#include "mainwindow/frmLogin.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace orvane;
using namespace orvane::test;

// The login window, alone and as the session's prompt.
class TestLoginWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void loginWindow();
    void windowPrompt_data();
    void windowPrompt();
};

void TestLoginWindow::loginWindow()
{
    // Built with no parent, so it stands as a top-level window and is only shown when the test
    // calls show.
    frmLogin login(nullptr);
    QCOMPARE(login.windowTitle(), QStringLiteral("Login Orvane"));
    QCOMPARE(login.findChild<QLabel *>(QStringLiteral("Label2"))->text(),
             QStringLiteral("LOGIN - Autenticação"));
    // The user field starts filled from Get_UserName, while the password field starts empty and
    // masked.
    QCOMPARE(login.FXUser()->text(), Get_UserName());
    QVERIFY(login.FXPassword()->text().isEmpty());
    QCOMPARE(login.FXPassword()->echoMode(), QLineEdit::Password);

    // Enter in the password answers OK; in the user name with no password it goes on to
    // the password.
    login.show();
    QVERIFY(QTest::qWaitForWindowExposed(&login));
    login.FXUser()->setFocus();
    // With the password still empty, Return in the user field must leave the window open and only
    // move focus. QTRY_COMPARE polls, so the focus change may land after the key event.
    QTest::keyClick(login.FXUser(), Qt::Key_Return);
    QVERIFY(login.isVisible());
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(login.FXPassword()));
    // Return in the password field closes the window as OK, with Cancelar false, even though the
    // password is empty.
    QTest::keyClick(login.FXPassword(), Qt::Key_Return);
    QVERIFY(!login.isVisible());
    QVERIFY(!login.Cancelar);

    // With a remembered password, Enter in the user name logs in.
    login.FXPassword()->setText(QStringLiteral("Segredo"));
    // The same object is shown again, so the password set just before stands for a remembered one.
    login.show();
    login.FXUser()->setFocus();
    QTest::keyClick(login.FXUser(), Qt::Key_Enter);
    QVERIFY(!login.isVisible());
    QVERIFY(!login.Cancelar);
    QCOMPARE(login.result(), int(QDialog::Accepted));

    // Command2 is the cancel button: clicking it hides the window and sets Cancelar.
    login.show();
    QTest::mouseClick(login.findChild<QPushButton *>(QStringLiteral("Command2")), Qt::LeftButton);
    QVERIFY(!login.isVisible());
    QVERIFY(login.Cancelar);
}

void TestLoginWindow::windowPrompt_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("OK") << false;
    QTest::newRow("Cancelar") << true;
}

// Each question shows a new window filled with the proposals, and hands back what was typed.
void TestLoginWindow::windowPrompt()
{
    QFETCH(bool, cancel);

    TestEnv env;
    QWidget main;
    LoginWindowPrompt prompt(&main);
    QString shownUser, shownPassword;
    QWidget *owner = nullptr;
    // askLogin blocks in a modal loop, so the window is driven from a timer that fires once that
    // loop runs. The timer first records what askLogin filled in and the window's parent, then
    // types new values.
    QTimer::singleShot(0, this, [&] {
        auto *login = qobject_cast<frmLogin *>(QApplication::activeModalWidget());
        QVERIFY(login);
        owner = login->parentWidget();
        shownUser = login->FXUser()->text();
        shownPassword = login->FXPassword()->text();
        login->FXUser()->setText(QStringLiteral("rui"));
        login->FXPassword()->setText(QStringLiteral("Novo"));
        // Command2 cancels and Command1 accepts. In both rows askLogin must still return the newly
        // typed user and password.
        QTest::mouseClick(
            login->findChild<QPushButton *>(cancel ? QStringLiteral("Command2") : QStringLiteral("Command1")),
            Qt::LeftButton);
    });

    const LoginAnswer answer = prompt.askLogin(QStringLiteral("ana"), QStringLiteral("Segredo"));

    QCOMPARE(shownUser, QStringLiteral("ana"));
    QCOMPARE(shownPassword, QStringLiteral("Segredo"));
    // The prompt's window is parented to the widget given to LoginWindowPrompt.
    QCOMPARE(owner, &main);
    QCOMPARE(answer.cancelled, cancel);
    QCOMPARE(answer.user, QStringLiteral("rui"));
    QCOMPARE(answer.password, QStringLiteral("Novo"));
    // No modal widget remains, so askLogin closed the window it opened.
    QVERIFY(!QApplication::activeModalWidget());
}

QTEST_MAIN(TestLoginWindow)
#include "tst_LoginWindow.moc"
