/*
 * Tests WidgetUi's dialogs, busy cursor and process launching through QtTest slots that QTEST_MAIN
 * runs in declaration order. Each dialog test arms whenModal before it calls the blocking WidgetUi
 * method, so a polling timer can inspect and dismiss the modal box from inside that call's event
 * loop. The values captured there are compared only after the call returns. Slots ending in _data
 * supply rows that the matching slot reads with QFETCH. The openDocument and startProgram tests
 * run real processes; a shell script named xdg-open is placed first on PATH, and the working
 * directory, PATH and WidgetUi::s_openSettleMs are restored by scope guards.
 */
#include "foundation/ui/WidgetUi.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <functional>

using namespace orvane;

namespace {

// Acts on the next modal dialog once it is up, so no test waits on a person.
void whenModal(std::function<void(QWidget *)> act)
{
    // The timer has no parent because it must outlive this function, and it deletes itself with
    // deleteLater once a modal is found. It polls every 10 ms because the WidgetUi call that opens
    // the dialog blocks in its own event loop, and that loop still dispatches this timer. If no
    // modal ever appears, the timer keeps polling.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            // Stopping before act runs confines the action to one modal, even if act itself lets
            // events be processed.
            timer->stop();
            timer->deleteLater();
            act(modal);
        }
    });
    timer->start();
}

} // namespace

class TestWidgetUi : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void busyNests();
    void message_data();
    void message();
    void question_data();
    void question();
    void buttonsSpeakPortuguese_data();
    void buttonsSpeakPortuguese();
    void longTitleIsNotCut();
    void longMessageFitsTheScreen();
    void detailsOnRequest();
    void offer_data();
    void offer();
    void inputBox_data();
    void inputBox();
    void openDocument_data();
    void openDocument();
    void startProgramTakesArgumentsLiterally();
    void startProgramFailures();
    void portugueseCatalogue();
    void installMakesItTheService();
};

void TestWidgetUi::initTestCase()
{
    // The "no icon, no title" row of message expects this display name as the window title, so it
    // must be set before that slot runs.
    QGuiApplication::setApplicationDisplayName("Orvane - Helvora");
}

void TestWidgetUi::busyNests()
{
    // setBusy is expected to nest by count: two true calls give depth 2, the first false keeps the
    // wait cursor, and the second restores the cross cursor pushed below. A third, unmatched false
    // must neither pop the cross cursor nor take busyDepth below 0.
    WidgetUi widgetUi;
    // Someone else's cursor must survive our own pushes and pops.
    QApplication::setOverrideCursor(Qt::CrossCursor);

    widgetUi.setBusy(true);
    widgetUi.setBusy(true);
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    widgetUi.setBusy(false);
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    widgetUi.setBusy(false);
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::CrossCursor);
    widgetUi.setBusy(false); // unmatched
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::CrossCursor);
    QCOMPARE(widgetUi.busyDepth(), 0);

    widgetUi.setBusy(true);
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    widgetUi.setBusy(false);

    // This pops the test's own cross cursor, so an empty override stack afterwards shows that
    // WidgetUi left no cursor of its own behind.
    QApplication::restoreOverrideCursor();
    QVERIFY(!QApplication::overrideCursor());
}

void TestWidgetUi::message_data()
{
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("boxIcon");
    QTest::addColumn<QString>("shownTitle");

    // Each row maps a MsgIcon to the QMessageBox icon it should produce, and the title that should
    // appear; an empty title falls back to the display name set in initTestCase.
    QTest::newRow("information") << int(MsgIcon::Information) << "Procurar" << int(QMessageBox::Information)
                                 << "Procurar";
    QTest::newRow("critical") << int(MsgIcon::Critical) << "Erro" << int(QMessageBox::Critical) << "Erro";
    QTest::newRow("exclamation") << int(MsgIcon::Exclamation) << "Aviso" << int(QMessageBox::Warning)
                                 << "Aviso";
    QTest::newRow("no icon, no title")
        << int(MsgIcon::None) << QString() << int(QMessageBox::NoIcon) << "Orvane - Helvora";
}

void TestWidgetUi::message()
{
    QFETCH(int, icon);
    QFETCH(QString, title);
    QFETCH(int, boxIcon);
    QFETCH(QString, shownTitle);

    WidgetUi widgetUi;
    QString seenText, seenTitle;
    int seenIcon = -1;
    whenModal([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        seenText = box->text();
        seenTitle = box->windowTitle();
        seenIcon = box->icon();
        // A plain message offers exactly one button, and clicking it is what lets the blocking
        // call return.
        QCOMPARE(box->buttons().size(), 1);
        box->button(QMessageBox::Ok)->click();
    });
    // The call blocks until the box is dismissed, so the checks below read values captured inside
    // the timer callback.
    widgetUi.message("PA não encontrado.", MsgIcon(icon), title);

    QCOMPARE(seenText, QString("PA não encontrado."));
    QCOMPARE(seenTitle, shownTitle);
    QCOMPARE(seenIcon, boxIcon);
}

void TestWidgetUi::question_data()
{
    QTest::addColumn<bool>("defaultYes");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("answer");

    // Return triggers the default button, so the first two rows prove that defaultYes decides
    // whether Yes or No is the default. The last two prove that an explicit click overrides it.
    QTest::newRow("Enter takes default Yes") << true << "enter" << true;
    QTest::newRow("Enter takes default No") << false << "enter" << false;
    QTest::newRow("No clicked") << true << "no" << false;
    QTest::newRow("Yes clicked") << false << "yes" << true;
}

void TestWidgetUi::question()
{
    QFETCH(bool, defaultYes);
    QFETCH(QString, action);
    QFETCH(bool, answer);

    WidgetUi widgetUi;
    int seenIcon = -1;
    whenModal([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        seenIcon = box->icon();
        if (action == "enter")
            QTest::keyClick(box, Qt::Key_Return);
        else
            box->button(action == "yes" ? QMessageBox::Yes : QMessageBox::No)->click();
    });
    QCOMPARE(widgetUi.question("Enviar o relatório?", MsgIcon::Question, "Orvane", defaultYes), answer);
    QCOMPARE(seenIcon, int(QMessageBox::Question));
}

namespace {
// Returns the labels of the visible buttons, sorted and with mnemonic ampersands removed, so
// comparisons ignore layout order and keyboard accelerators.
QStringList buttonTexts(QWidget *dialog)
{
    QStringList texts;
    for (const QAbstractButton *b : dialog->findChildren<QAbstractButton *>())
        if (b->isVisible())
            texts << b->text().remove(u'&');
    texts.sort();
    return texts;
}
} // namespace

void TestWidgetUi::buttonsSpeakPortuguese_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("buttons");
    QTest::newRow("question") << "question" << QStringList{"Não", "Sim"};
    QTest::newRow("message") << "message" << QStringList{"OK"};
    QTest::newRow("input box") << "input" << QStringList{"Cancelar", "OK"};
    QTest::newRow("offer") << "offer" << QStringList{"Abrir pasta", "OK"};
}

void TestWidgetUi::buttonsSpeakPortuguese()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, buttons);

    // No Qt catalogue is installed here: the texts are our own.
    WidgetUi widgetUi;
    QStringList seen;
    whenModal([&](QWidget *modal) {
        seen = buttonTexts(modal);
        // Escape closes each of the four dialog kinds. The dialogs' results are ignored because
        // only the labels matter here.
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    if (kind == "question")
        widgetUi.question("Deseja gravar?", MsgIcon::Question, "Orvane", true);
    else if (kind == "message")
        widgetUi.message("Gravado.", MsgIcon::Information, "Orvane");
    else if (kind == "input")
        widgetUi.inputBox("PA:", "Procurar", {});
    else
        widgetUi.offer("Criadas.", MsgIcon::Information, "Orvane", "Abrir pasta");
    QCOMPARE(seen, buttons);
}

void TestWidgetUi::longTitleIsNotCut()
{
    // A short text under a long title: the box is as wide as the title needs.
    const QString title = "Não é possível determinar o contrato de assistência desta chamada";
    // Bold application font metrics give a lower bound for the title text width. The box must be
    // strictly wider than that, or the title would be elided.
    WidgetUi widgetUi;
    int width = 0;
    whenModal([&](QWidget *modal) {
        width = modal->width();
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    widgetUi.message("OK?", MsgIcon::Information, title);
    QFont bold = QApplication::font();
    bold.setBold(true);
    QVERIFY2(width > QFontMetrics(bold).horizontalAdvance(title), qPrintable(QString::number(width)));
}

void TestWidgetUi::longMessageFitsTheScreen()
{
    // What a program that cannot start may say: far more lines than a screen holds.
    QStringList lines;
    for (int i = 0; i < 80; ++i)
        lines << QStringLiteral("linha %1 do que o programa escreveu ao terminar").arg(i);
    WidgetUi widgetUi;
    QRect box;
    QRect available;
    bool okInside = false;
    QString details;
    whenModal([&](QWidget *modal) {
        auto *messageBox = qobject_cast<QMessageBox *>(modal);
        QVERIFY(messageBox);
        details = messageBox->detailedText();
        box = modal->frameGeometry();
        available = modal->screen()->availableGeometry();
        QAbstractButton *ok = messageBox->button(QMessageBox::Ok);
        // The OK button's rectangle, mapped into dialog coordinates, must lie inside the dialog's
        // own rectangle, so the box can still be dismissed when the text is long.
        okInside =
            ok && ok->isVisible() &&
            QRect(QPoint(0, 0), modal->size()).contains(QRect(ok->mapTo(modal, QPoint(0, 0)), ok->size()));
        ok->click();
    });
    // Eighty joined lines are passed as one text; the box must show a cut version while keeping
    // the whole text as detailed text.
    widgetUi.message(lines.join(u'\n'), MsgIcon::Exclamation, "Erro");
    // frameGeometry includes the window decorations, and availableGeometry excludes desktop
    // panels. The whole window must therefore fit the usable screen area. On failure, the message
    // reports both sizes.
    QVERIFY2(available.contains(box), qPrintable(QStringLiteral("box %1x%2 at %3,%4 on %5x%6")
                                                     .arg(box.width())
                                                     .arg(box.height())
                                                     .arg(box.x())
                                                     .arg(box.y())
                                                     .arg(available.width())
                                                     .arg(available.height())));
    QVERIFY(okInside);
    // Cut on the box, whole behind "Mostrar detalhes".
    QCOMPARE(details, lines.join(u'\n'));
}

void TestWidgetUi::detailsOnRequest()
{
    WidgetUi widgetUi;
    QString shown;
    QString details;
    QStringList buttons;
    whenModal([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        shown = box->text();
        details = box->detailedText();
        // Button texts are kept raw here, so the details button must match "Mostrar detalhes…"
        // exactly, including the single ellipsis character.
        for (QAbstractButton *b : box->buttons())
            buttons << b->text();
        box->button(QMessageBox::Ok)->click();
    });
    widgetUi.messageWithDetails("Não foi possível abrir o programa.", MsgIcon::Exclamation, "Erro",
                                "xdg-email: no method available");
    QCOMPARE(shown, QString("Não foi possível abrir o programa."));
    QCOMPARE(details, QString("xdg-email: no method available"));
    QVERIFY2(buttons.contains("Mostrar detalhes…"), qPrintable(buttons.join(", ")));
}

void TestWidgetUi::offer_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("taken");
    QTest::newRow("action clicked") << "action" << true;
    QTest::newRow("OK clicked") << "ok" << false;
    QTest::newRow("Enter takes the action") << "enter" << true;
    QTest::newRow("Escape leaves it") << "escape" << false;
}

void TestWidgetUi::offer()
{
    QFETCH(QString, action);
    QFETCH(bool, taken);

    WidgetUi widgetUi;
    QString seenText;
    int seenIcon = -1;
    whenModal([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        seenText = box->text();
        seenIcon = box->icon();
        if (action == "enter" || action == "escape") {
            QTest::keyClick(box, action == "enter" ? Qt::Key_Return : Qt::Key_Escape);
            return;
        }
        // A button is clicked when its being "Abrir pasta" agrees with the row asking for the
        // action. For "action" that is the action button; for "ok" it is the first other button.
        // The return ends the loop after one click.
        for (QAbstractButton *b : box->buttons())
            if ((b->text() == "Abrir pasta") == (action == "action"))
                return b->click();
    });
    // The Return row expecting true shows the action button is the default. The Escape row
    // expecting false shows that Escape does not take the action.
    QCOMPARE(widgetUi.offer("Cartas criadas.", MsgIcon::Information, "Orvane", "Abrir pasta"), taken);
    QCOMPARE(seenText, QString("Cartas criadas."));
    QCOMPARE(seenIcon, int(QMessageBox::Information));
}

void TestWidgetUi::inputBox_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("typed");
    // An invalid QVariant marks a cancelled dialog, while the accepted-empty row holds a valid
    // empty string. The test thus tells "no answer" apart from "empty answer".
    QTest::addColumn<QVariant>("expected"); // null variant: cancelled

    QTest::newRow("typed and accepted") << true << "1234" << QVariant("1234");
    QTest::newRow("accepted empty") << true << "" << QVariant("");
    QTest::newRow("cancelled") << false << "1234" << QVariant();
}

void TestWidgetUi::inputBox()
{
    QFETCH(bool, accept);
    QFETCH(QString, typed);
    QFETCH(QVariant, expected);

    WidgetUi widgetUi;
    QString seenPrompt, seenTitle, seenDefault;
    whenModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<QInputDialog *>(modal);
        QVERIFY(dialog);
        seenPrompt = dialog->labelText();
        seenTitle = dialog->windowTitle();
        seenDefault = dialog->textValue();
        // The typed text replaces the "7" default shown by the dialog, so the accepted rows return
        // what was typed, not the default.
        dialog->setTextValue(typed);
        accept ? dialog->accept() : dialog->reject();
    });
    const std::optional<QString> got =
        widgetUi.inputBox("Digite o Nº de Pedido (PA):", "Procurar Pedido de Assistência", "7");

    QCOMPARE(seenPrompt, QString("Digite o Nº de Pedido (PA):"));
    QCOMPARE(seenTitle, QString("Procurar Pedido de Assistência"));
    QCOMPARE(seenDefault, QString("7"));
    // has_value must match the variant's validity. The string itself is compared only when the
    // dialog was accepted.
    QCOMPARE(got.has_value(), expected.isValid());
    if (got)
        QCOMPARE(*got, expected.toString());
}

void TestWidgetUi::openDocument_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");  // what the opener is given; empty: not run
    QTest::addColumn<QByteArray>("ending"); // how the stand-in opener ends
    QTest::addColumn<bool>("opened");

    // A file whose name looks like a host name is still the file.
    QTest::newRow("existing file named like a host") << "www.example.com"
                                                     << "file" << QByteArray("exit 0") << true;
    QTest::newRow("web address") << "https://orvane.example/ajuda"
                                 << "https://orvane.example/ajuda" << QByteArray("exit 0") << true;
    QTest::newRow("missing absolute path") << "/nao/existe/carta.doc"
                                           << "/nao/existe/carta.doc" << QByteArray("exit 0") << true;
    // xdg-open's answer when the desktop has no program for it, a file manager for a folder.
    QTest::newRow("no program to open it") << "www.example.com"
                                           << "file" << QByteArray("exit 3") << false;
    QTest::newRow("opener that fails") << "https://orvane.example/ajuda"
                                       << "https://orvane.example/ajuda" << QByteArray("exit 4") << false;
    // The opener that waits on the program it started has done its part.
    QTest::newRow("program still open") << "www.example.com"
                                        << "file" << QByteArray("exec sleep 5") << true;
    // Empty and all-blank inputs must fail without running the opener, so their expected column is
    // empty and no .arg file may appear.
    QTest::newRow("empty") << ""
                           << "" << QByteArray("exit 0") << false;
    QTest::newRow("blank") << "   "
                           << "" << QByteArray("exit 0") << false;
}

void TestWidgetUi::openDocument()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QFETCH(QByteArray, ending);
    QFETCH(bool, opened);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString oldCwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    auto restoreCwd = qScopeGuard([&] { QDir::setCurrent(oldCwd); });
    QFile file(dir.filePath("www.example.com"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    // The desktop's opener, first on PATH: it writes down what it was given.
    QTemporaryDir bin;
    QFile opener(bin.filePath("xdg-open"));
    QVERIFY(opener.open(QIODevice::WriteOnly));
    // The script writes its first argument, with no trailing newline, to a file named after itself
    // plus ".arg". It then runs the row's ending line, which sets the exit status or keeps the
    // process alive with sleep.
    opener.write("#!/bin/sh\nprintf '%s' \"$1\" > \"$0.arg\"\n" + ending + "\n");
    opener.close();
    // The owner-execute bit is needed for the shell script to be found and run through PATH.
    opener.setPermissions(opener.permissions() | QFile::ExeOwner);
    const QByteArray oldPath = qgetenv("PATH");
    // Prepending the directory with a colon makes this xdg-open shadow any system one for the rest
    // of the slot.
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + oldPath);
    auto restorePath = qScopeGuard([&] { qputenv("PATH", oldPath); });
    const int oldSettle = WidgetUi::s_openSettleMs;
    // With a 500 ms setting, the "exec sleep 5" row can return true without waiting for the sleep.
    // That row expects an opener still running after this time to count as opened.
    WidgetUi::s_openSettleMs = 500;
    auto restoreSettle = qScopeGuard([&] { WidgetUi::s_openSettleMs = oldSettle; });

    WidgetUi widgetUi;
    QCOMPARE(widgetUi.openDocument(input), opened);

    QFile given(opener.fileName() + ".arg");
    if (expected.isEmpty()) {
        // A missing .arg file here means the opener was never started for empty or blank input.
        QVERIFY(!given.exists());
        return;
    }
    // QTRY_VERIFY polls because the script may still be writing its argument after openDocument
    // has returned.
    QTRY_VERIFY(given.exists());
    QVERIFY(given.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(given.readAll()),
             expected == "file" ? dir.filePath("www.example.com") : expected);
}

void TestWidgetUi::startProgramTakesArgumentsLiterally()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Through a shell this would make "a" and expand $HOME.
    const QString name = dir.filePath("a; touch b $HOME");
    WidgetUi widgetUi;
    // The name goes to touch as one literal argument, so a single file named with the semicolon,
    // spaces and $HOME must appear. The absence of "a" shows no shell split the command.
    QVERIFY(widgetUi.startProgram("touch", {name}));
    QTRY_VERIFY(QFile::exists(name));
    QVERIFY(!QFile::exists(dir.filePath("a")));
}

void TestWidgetUi::startProgramFailures()
{
    WidgetUi widgetUi;
    // An empty program name and a path that does not exist must both report failure instead of a
    // started process.
    QVERIFY(!widgetUi.startProgram(QString(), {}));
    QVERIFY(!widgetUi.startProgram("/nao/existe/dwrcc", {"-c:"}));
}

void TestWidgetUi::portugueseCatalogue()
{
    // Debian's catalogue, where it is installed, turns Qt's own texts Portuguese.
    if (installPortugueseTranslation() == 0)
        QSKIP("Qt's Portuguese catalogue is not installed");
    // Once a catalogue is installed, one of Qt's own standard button texts must come back
    // translated.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Cancelar"));
}

void TestWidgetUi::installMakesItTheService()
{
    // installWidgetUi must make ui() return a WidgetUi. setUi(nullptr) then clears the service so
    // it does not outlive this slot.
    installWidgetUi();
    QVERIFY(dynamic_cast<WidgetUi *>(&ui()));
    setUi(nullptr);
}

// Because QtWidgets headers are included, QTEST_MAIN creates a QApplication, which the modal
// dialogs and override cursor require.
QTEST_MAIN(TestWidgetUi)
#include "tst_WidgetUi.moc"
