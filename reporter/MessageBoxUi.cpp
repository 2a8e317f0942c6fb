/*
 * Serves UiService requests with Qt: modal message and question boxes kept on top, a text prompt,
 * opening a path or URL with the desktop, starting a detached program, and the wait cursor.
 */
#include "reporter/MessageBoxUi.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>
#include <QUrl>

namespace orvane {

namespace {

QMessageBox::Icon boxIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Exclamation:
        return QMessageBox::Warning;
    case MsgIcon::Critical:
        return QMessageBox::Critical;
    case MsgIcon::Question:
        return QMessageBox::Question;
    // None falls through to NoIcon, which is also the result for any value the switch does not
    // name.
    case MsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

void MessageBoxUi::message(const QString &text, MsgIcon icon, const QString &title)
{
    QMessageBox box(boxIcon(icon), title, text, QMessageBox::Ok);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    // exec blocks in its own event loop until the box is closed.
    box.exec();
}

bool MessageBoxUi::question(const QString &text, MsgIcon icon, const QString &title, bool defaultYes)
{
    QMessageBox box(boxIcon(icon), title, text, QMessageBox::Yes | QMessageBox::No);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
    // Any result other than Yes, including closing the box, counts as false.
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> MessageBoxUi::inputBox(const QString &prompt, const QString &title,
                                              const QString &defaultText)
{
    bool ok = false;
    const QString text = QInputDialog::getText(nullptr, title, prompt, QLineEdit::Normal, defaultText, &ok);
    // Cancel gives nullopt. An accepted empty field gives an empty string, which is not nullopt.
    return ok ? std::optional<QString>(text) : std::nullopt;
}

bool MessageBoxUi::openDocument(const QString &pathOrUrl)
{
    const QUrl url = QFileInfo::exists(pathOrUrl) ? QUrl::fromLocalFile(pathOrUrl) : QUrl(pathOrUrl);
    return QDesktopServices::openUrl(url);
}

bool MessageBoxUi::startProgram(const QString &program, const QStringList &arguments)
{
    // The program runs on its own and is not waited for. The result only tells whether it started.
    return QProcess::startDetached(program, arguments);
}

void MessageBoxUi::setBusy(bool busy)
{
    // Qt stacks override cursors, so each setBusy(true) needs exactly one matching setBusy(false).
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

} // namespace orvane
