#pragma once

#include "mainwindow/frmMain.h"
#include "tests/support/Probes.h"

#include <QList>
#include <QPair>
#include <QQueue>
#include <QStringList>

namespace orvane::test {

// Technicians and one request in each queue. Dates are relative to now.
extern const char *const kQueueFixtureSql;

// Answers the login window from a queue; cancels once the queue is empty.
struct ScriptedLogin {
    QQueue<frmMain::LoginAnswer> answers;
    QList<QPair<QString, QString>> proposals; // what the window was filled with, per showing

    void install(frmMain &window);
    void answer(const QString &user, const QString &password) { answers.enqueue({false, user, password}); }
    void cancel() { answers.enqueue({true, {}, {}}); }
};

} // namespace orvane::test
