#pragma once

#include "mainwindow/AppSession.h"
#include "mainwindow/LoginPrompt.h"
#include "tests/support/Probes.h"

#include <QList>
#include <QPair>
#include <QQueue>
#include <QStringList>

namespace orvane::test {

// Technicians and one request in each queue. Dates are relative to now.
extern const char *const kQueueFixtureSql;

// Answers the login window from a queue; cancels once the queue is empty.
struct ScriptedLogin : LoginPrompt {
    QQueue<LoginAnswer> answers;
    QList<QPair<QString, QString>> proposals; // what the window was filled with, per showing

    LoginAnswer askLogin(const QString &user, const QString &password) override;
    void install(AppSession &session) { session.setLoginPrompt(this); }
    void answer(const QString &user, const QString &password) { answers.enqueue({false, user, password}); }
    void cancel() { answers.enqueue({true, {}, {}}); }
};

} // namespace orvane::test
