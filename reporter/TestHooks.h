#pragma once

#include <QHash>
#include <QObject>

namespace orvane {

// Lets an automated test drive a running reporter that it cannot reach in-process:
//   FAULTLINE_TEST_LOG=<file>      message boxes do not block and are written to the file,
//                                  as are the showing and hiding of the windows;
//   FAULTLINE_TEST_ANSWERS=<list>  "window=button;..." presses that button of that window
//                                  shortly after it shows, as soon as it is enabled.
// Without these variables nothing is installed.
class TestHooks : public QObject {
    Q_OBJECT
public:
    static void installFromEnvironment();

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
