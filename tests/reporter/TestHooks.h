#pragma once

#include <QHash>
#include <QObject>

namespace orvane {

// Lets a test drive a reporter process that it cannot reach in-process; only the test
// build of the program has it:
//   logPath  message boxes do not block and are written to the file, as are the showing
//            and hiding of the windows;
//   answers  "window=button;..." presses that button of that window shortly after it
//            shows, as soon as it is enabled.
class TestHooks : public QObject {
    Q_OBJECT
public:
    static void install(const QString &logPath, const QString &answers);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TestHooks(QString logPath, QHash<QString, QString> answers);
    void log(const QString &line) const;
    void answer(QWidget *window, const QString &button);

    QString m_logPath;
    QHash<QString, QString> m_answers;
    friend class LoggingUi;
};

} // namespace orvane
