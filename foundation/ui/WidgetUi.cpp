#include "foundation/ui/WidgetUi.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>
#include <QUrl>

#include <fcntl.h>
#include <unistd.h>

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
    case MsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// A box without a title carries the program's name, as the users know it.
QString boxTitle(const QString &title)
{
    return title.isEmpty() ? QGuiApplication::applicationDisplayName() : title;
}

} // namespace

WidgetUi::WidgetUi() = default;

WidgetUi::~WidgetUi()
{
    if (&ui() == this)
        setUi(nullptr);
}

void WidgetUi::message(const QString &text, MsgIcon icon, const QString &title)
{
    QMessageBox box(boxIcon(icon), boxTitle(title), text, QMessageBox::Ok, QApplication::activeWindow());
    box.setWindowFlag(Qt::WindowStaysOnTopHint, m_boxesOnTop);
    box.exec();
}

bool WidgetUi::question(const QString &text, MsgIcon icon, const QString &title, bool defaultYes)
{
    QMessageBox box(boxIcon(icon), boxTitle(title), text, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    box.setWindowFlag(Qt::WindowStaysOnTopHint, m_boxesOnTop);
    box.setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> WidgetUi::inputBox(const QString &prompt, const QString &title,
                                          const QString &defaultText)
{
    bool ok = false;
    const QString text = QInputDialog::getText(QApplication::activeWindow(), boxTitle(title), prompt,
                                               QLineEdit::Normal, defaultText, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

bool WidgetUi::openDocument(const QString &pathOrUrl)
{
    if (pathOrUrl.trimmed().isEmpty())
        return false;
    // An existing file is always a file, even when its name could pass for a host name.
    const QFileInfo file(pathOrUrl);
    const QUrl url = file.exists() ? QUrl::fromLocalFile(file.absoluteFilePath())
                                   : QUrl::fromUserInput(pathOrUrl, QDir::currentPath());
    return url.isValid() && QDesktopServices::openUrl(url);
}

bool WidgetUi::startProgram(const QString &program, const QStringList &arguments)
{
    if (program.isEmpty())
        return false;
    return QProcess::startDetached(program, arguments);
}

bool WidgetUi::startProgramWithInput(const QString &program, const QStringList &arguments,
                                     const QByteArray &input)
{
    if (program.isEmpty())
        return false;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    // The input goes into the pipe before the program starts, so nothing here waits for it to
    // read; input larger than the pipe holds fails instead of blocking.
    ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
    const bool written = ::write(fds[1], input.constData(), size_t(input.size())) == input.size();
    ::close(fds[1]);
    bool started = false;
    if (written) {
        QProcess process;
        process.setProgram(program);
        process.setArguments(arguments);
        process.setStandardInputFile(QStringLiteral("/proc/self/fd/%1").arg(fds[0]));
        started = process.startDetached();
    }
    ::close(fds[0]);
    return started;
}

void WidgetUi::setBusy(bool busy)
{
    // Counted so that nested procedures keep the hourglass until the outermost one ends;
    // only our own entry is ever popped from the application's cursor stack.
    if (busy) {
        if (m_busyDepth++ == 0)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (m_busyDepth > 0) {
        if (--m_busyDepth == 0)
            QApplication::restoreOverrideCursor();
    }
}

void installWidgetUi()
{
    static WidgetUi instance;
    setUi(&instance);
}

} // namespace orvane
