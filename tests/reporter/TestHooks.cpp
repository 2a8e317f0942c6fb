/*
 * Installs one application-wide event filter that logs the showing and hiding of top-level windows
 * whose object names begin with "frm", and presses the configured button of such a window after it
 * shows. When a log path is given, it also swaps the UI service for one that writes message boxes
 * and opened documents to that log instead of blocking. install parses the answer list, creates
 * the hooks object as a child of qApp, and so must run after the QApplication exists. Every log
 * line is appended by reopening the file, so message, window and click lines land in the order
 * they happen.
 */
#include "tests/reporter/TestHooks.h"

#include "foundation/services/UiService.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace orvane {

namespace {

// Escapes carriage returns and line feeds as backslash sequences so a multi-line text stays on one
// log line; a line break becomes the two characters backslash and n.
QString flat(QString text)
{
    return text.replace(QLatin1Char('\r'), QLatin1String("\\r"))
        .replace(QLatin1Char('\n'), QLatin1String("\\n"));
}

} // namespace

class LoggingUi : public UiService {
public:
    explicit LoggingUi(const TestHooks &hooks) : m_hooks(hooks) {}
    // Each line is tab-separated: the word message, the title, then the flattened text; the icon
    // is not recorded.
    void message(const QString &text, MsgIcon, const QString &title) override
    {
        m_hooks.log(QStringLiteral("message\t") + title + QLatin1Char('\t') + flat(text));
    }
    // Logged like a message box and answered with the caller's default at once, so no question
    // waits for a user.
    bool question(const QString &text, MsgIcon icon, const QString &title, bool defaultYes) override
    {
        message(text, icon, title);
        return defaultYes;
    }
    std::optional<QString> inputBox(const QString &, const QString &, const QString &) override
    {
        return std::nullopt;
    }
    // Only records the path and reports success; nothing is opened.
    bool openDocument(const QString &path) override
    {
        m_hooks.log(QStringLiteral("open\t") + path);
        return true;
    }
    bool startProgram(const QString &, const QStringList &) override { return false; }
    void setBusy(bool) override {}

private:
    const TestHooks &m_hooks;
};

// Parented to qApp so the hooks live as long as the application.
TestHooks::TestHooks(QString logPath, QHash<QString, QString> answers)
    : QObject(qApp), m_logPath(std::move(logPath)), m_answers(std::move(answers))
{
}

void TestHooks::install(const QString &logPath, const QString &answerList)
{
    QHash<QString, QString> answers;
    // Empty entries are dropped and an entry without exactly one '=' is ignored, so
    // "frmMsg=Command2;bad;x=y=z" keeps only frmMsg; a repeated window name keeps its last button.
    for (const QString &pair : answerList.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList parts = pair.split(QLatin1Char('='));
        if (parts.size() == 2)
            answers.insert(parts[0].trimmed(), parts[1].trimmed());
    }
    auto *hooks = new TestHooks(logPath, answers);
    qApp->installEventFilter(hooks);
    if (!logPath.isEmpty()) {
        // A function-level static, so a second install keeps the first LoggingUi, bound to the
        // first hooks object.
        static LoggingUi logging(*hooks);
        setUi(&logging);
    }
}

void TestHooks::log(const QString &line) const
{
    if (m_logPath.isEmpty())
        return;
    // Opening in append mode for each line keeps no handle open, so lines already written are in
    // the file even if the process is killed.
    QFile f(m_logPath);
    if (f.open(QIODevice::Append))
        f.write((line + QLatin1Char('\n')).toUtf8());
}

bool TestHooks::eventFilter(QObject *watched, QEvent *event)
{
    if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        if (w->isWindow() && w->objectName().startsWith(QLatin1String("frm"))) {
            const bool shown = event->type() == QEvent::Show;
            log(QLatin1String(shown ? "show\t" : "hide\t") + w->objectName());
            // A press is scheduled on every show of a named window, not only the first.
            if (shown && m_answers.contains(w->objectName()))
                answer(w, m_answers.value(w->objectName()));
        }
    }
    return QObject::eventFilter(watched, event);
}

void TestHooks::answer(QWidget *window, const QString &button)
{
    // Polls every 200 ms because the button may appear or be enabled only after the window shows.
    auto *poll = new QTimer(this);
    // QPointer becomes null if the window is deleted, so the timer stops instead of touching a
    // freed widget.
    QPointer<QWidget> target(window);
    connect(poll, &QTimer::timeout, this, [this, poll, target, button] {
        if (!target || !target->isVisible()) {
            poll->deleteLater();
            return;
        }
        auto *b = target->findChild<QAbstractButton *>(button);
        if (!b || !b->isVisible() || !b->isEnabled())
            return;
        // The timer is released before the click, giving at most one press per show, and the click
        // is logged before it runs, so it precedes any hide it causes.
        poll->deleteLater();
        log(QStringLiteral("click\t") + target->objectName() + QLatin1Char('.') + button);
        b->click();
    });
    poll->start(200);
}

} // namespace orvane
