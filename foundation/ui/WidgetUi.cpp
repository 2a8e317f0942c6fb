#include "foundation/ui/WidgetUi.h"

#include "foundation/services/HandOver.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSpacerItem>
#include <QStandardPaths>
#include <QTranslator>
#include <QUrl>

#include <algorithm>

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

// The title bar is the window manager's, drawn in its own font and next to its own buttons;
// this much beside the text keeps a short box from cutting its title.
constexpr int kTitleBarExtra = 160;

void fitTitle(QMessageBox &box)
{
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    QFont font = box.font();
    font.setBold(true);
    const int wanted = QFontMetrics(font).horizontalAdvance(box.windowTitle()) + kTitleBarExtra;
    grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0,
                  1, grid->columnCount());
}

// Our own texts on the buttons, so the boxes speak Portuguese even without Qt's catalogue.
void nameButtons(QMessageBox &box)
{
    const struct {
        QMessageBox::StandardButton button;
        const char16_t *text;
    } names[] = {{QMessageBox::Ok, u"OK"},
                 {QMessageBox::Yes, u"Sim"},
                 {QMessageBox::No, u"Não"},
                 {QMessageBox::Cancel, u"Cancelar"}};
    for (const auto &n : names) {
        if (QAbstractButton *b = box.button(n.button))
            b->setText(QString::fromUtf16(n.text));
    }
}

void prepare(QMessageBox &box, bool onTop)
{
    box.setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    nameButtons(box);
    fitTitle(box);
}

// The details button names itself anew each time it is pressed, through Qt's catalogue.
class BoxTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        if (qstrcmp(context, "QMessageBox") != 0)
            return {};
        if (qstrcmp(source, "Show Details...") == 0)
            return QStringLiteral("Mostrar detalhes…");
        if (qstrcmp(source, "Hide Details...") == 0)
            return QStringLiteral("Ocultar detalhes…");
        return {};
    }
};

void installBoxTexts()
{
    static bool installed = false;
    if (installed || !QCoreApplication::instance())
        return;
    installed = QCoreApplication::installTranslator(new BoxTexts(QCoreApplication::instance()));
}

// Room kept below a box for the window manager's title bar and frame, and above it for
// the details once shown.
constexpr int kFrameAllowance = 60;
constexpr int kDetailsRoom = 140;

// The first `length` characters of the text, ended at a line break when one is near.
QString shortened(const QString &text, qsizetype length)
{
    QString head = text.left(length);
    const qsizetype lineEnd = head.lastIndexOf(u'\n');
    if (lineEnd > length / 2)
        head.truncate(lineEnd);
    return head.trimmed() + QStringLiteral(" …");
}

// A message box never taller than its screen: a text that would make it so is cut, and
// shown whole behind "Mostrar detalhes".
class FittedBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event);
        if (!m_fitted) {
            m_fitted = true;
            fitScreen();
        }
    }

private:
    void fitScreen()
    {
        const QScreen *shownOn = screen();
        if (!shownOn)
            return;
        const QRect available = shownOn->availableGeometry();
        const int room = available.height() - kFrameAllowance;
        if (minimumHeight() > room - (detailedText().isEmpty() ? 0 : kDetailsRoom)) {
            const QString full = text();
            const QString details = detailedText();
            setDetailedText(details.isEmpty() ? full : full + QStringLiteral("\n\n") + details);
            // The box sizes itself to its text at each change: the longest head that fits.
            qsizetype fits = 0;
            qsizetype tooLong = full.size();
            while (tooLong - fits > 1) {
                const qsizetype middle = (fits + tooLong) / 2;
                setText(shortened(full, middle));
                (minimumHeight() <= room - kDetailsRoom ? fits : tooLong) = middle;
            }
            setText(shortened(full, fits));
        }
        // Whole on the screen, whatever the window it is centred on.
        const QSize size = frameGeometry().size().boundedTo(available.size());
        move(std::clamp(x(), available.left(), available.right() + 1 - size.width()),
             std::clamp(y(), available.top(), available.bottom() + 1 - size.height()));
    }

    bool m_fitted = false;
};

} // namespace

int installPortugueseTranslation()
{
    // European Portuguese first; the Brazilian catalogue fills what it lacks. A translator
    // installed later is searched first.
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    int loaded = 0;
    for (const char *name : {"qtbase_pt_BR", "qt_pt_BR", "qtbase_pt_PT", "qt_pt_PT"}) {
        auto *translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(QString::fromLatin1(name), folder) &&
            QCoreApplication::installTranslator(translator))
            ++loaded;
        else
            delete translator;
    }
    return loaded;
}

int WidgetUi::s_openSettleMs = 3000;

WidgetUi::WidgetUi()
{
    installBoxTexts();
}

WidgetUi::~WidgetUi()
{
    if (&ui() == this)
        setUi(nullptr);
}

void WidgetUi::message(const QString &text, MsgIcon icon, const QString &title)
{
    messageWithDetails(text, icon, title, QString());
}

void WidgetUi::messageWithDetails(const QString &text, MsgIcon icon, const QString &title,
                                  const QString &details)
{
    FittedBox box(boxIcon(icon), boxTitle(title), text, QMessageBox::Ok, QApplication::activeWindow());
    if (!details.isEmpty())
        box.setDetailedText(details);
    prepare(box, m_boxesOnTop);
    box.exec();
}

bool WidgetUi::question(const QString &text, MsgIcon icon, const QString &title, bool defaultYes)
{
    FittedBox box(boxIcon(icon), boxTitle(title), text, QMessageBox::Yes | QMessageBox::No,
                  QApplication::activeWindow());
    prepare(box, m_boxesOnTop);
    box.setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

bool WidgetUi::offer(const QString &text, MsgIcon icon, const QString &title, const QString &actionText)
{
    FittedBox box(boxIcon(icon), boxTitle(title), text, QMessageBox::NoButton, QApplication::activeWindow());
    QPushButton *action = box.addButton(actionText, QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Ok);
    prepare(box, m_boxesOnTop);
    box.setDefaultButton(action);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
    return box.clickedButton() == action;
}

std::optional<QString> WidgetUi::inputBox(const QString &prompt, const QString &title,
                                          const QString &defaultText)
{
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(boxTitle(title));
    dialog.setLabelText(prompt);
    dialog.setTextValue(defaultText);
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("Cancelar"));
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint, m_boxesOnTop);
    // Wide enough for its title, which the window manager would otherwise cut.
    dialog.setMinimumWidth(QFontMetrics(dialog.font()).horizontalAdvance(dialog.windowTitle()) +
                           kTitleBarExtra);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

bool WidgetUi::openDocument(const QString &pathOrUrl)
{
    if (pathOrUrl.trimmed().isEmpty())
        return false;
    // An existing file is always a file, even when its name could pass for a host name.
    const QFileInfo file(pathOrUrl);
    const QUrl url = file.exists() ? QUrl::fromLocalFile(file.absoluteFilePath())
                                   : QUrl::fromUserInput(pathOrUrl, QDir::currentPath());
    if (!url.isValid())
        return false;
    // xdg-open starts fine and then ends with an error when the desktop has no program for
    // the document: only its exit status tells.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return QDesktopServices::openUrl(url);
    return handOver(opener, {url.isLocalFile() ? url.toLocalFile() : url.toString()}, s_openSettleMs).ok();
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
