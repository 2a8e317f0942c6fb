#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QQueue>
#include <functional>
#include <optional>

namespace orvane {

class Reporter;

// The class General on the session bus. Calls are served one after the other: a call
// that arrives while another is running (a Report's dialog is open) or while saved
// reports are being sent waits, and its caller with it, until its turn.
class General : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.vantora.Faultline.General")
public:
    static constexpr const char *kService = "org.vantora.Faultline";
    static constexpr const char *kPath = "/General";
    // The error a Report gets when its report could not be saved.
    static constexpr const char *kNotSavedError = "org.vantora.Faultline.Error.NotSaved";

    General(Reporter &reporter, QDBusConnection bus, QObject *parent = nullptr);
    ~General() override;

    // Exports the object and takes the name; false when the name is taken or there is no bus.
    bool publish();
    // Gives the name up, or takes it again; calls already routed here still arrive.
    void releaseName();
    bool takeName();
    // No call is running or waiting.
    bool isIdle() const { return !m_running && m_queue.isEmpty(); }

public Q_SLOTS:
    void CheckReports(const QDBusMessage &call);
    void Report(const QString &stApplication, const QString &stModule, const QString &stClass,
                const QString &stProcedure, const QString &stDescription, const QDBusMessage &call);
    // The parent object is the D-Bus address (bus name, object path) of an object of the
    // caller offering Minimize and SQLCancelConnection; empty texts for none. Flags are
    // accepted and not read.
    void SQLReconnectShow(const QDBusMessage &call);
    void SQLReconnectShow(const QString &parentService, const QString &parentPath, int flags,
                          const QDBusMessage &call);
    void SQLReconnectShutdown(const QDBusMessage &call);
    void SQLReconnectShutdown(const QString &parentService, const QString &parentPath, int flags,
                              const QDBusMessage &call);
    void SQLReconnectShowOK(const QDBusMessage &call);
    void SQLReconnectShowOK(const QString &parentService, const QString &parentPath, int flags,
                            const QDBusMessage &call);
    void SQLReconnectShowBad(const QDBusMessage &call);
    void SQLReconnectShowBad(const QString &parentService, const QString &parentPath, int flags,
                             const QDBusMessage &call);

Q_SIGNALS:
    // A call came in.
    void called();
    // The reporter asked to end and no call is left to serve.
    void finished();

private:
    // A call's work gives the reason it failed, or nothing.
    using Work = std::function<std::optional<QString>()>;
    struct Pending {
        QDBusMessage call;
        Work work;
    };
    void enqueue(const QDBusMessage &call, Work work);
    void enqueue(const QDBusMessage &call, std::function<void()> work);
    void scheduleNext();
    void runNext();
    void endWhenIdle();

    Reporter &m_reporter;
    QDBusConnection m_bus;
    QQueue<Pending> m_queue;
    bool m_running = false;
    bool m_endRequested = false;
};

} // namespace orvane
