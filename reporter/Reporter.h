#pragma once

#include "reporter/ParentObject.h"
#include "reporter/ReportFile.h"

#include <QObject>
#include <QPointer>

namespace orvane {

class frmCheck;
class frmSQL;
class frmSQLBad;
class frmSQLOK;

// What the class General does, apart from how its calls arrive.
class Reporter : public QObject {
    Q_OBJECT
public:
    explicit Reporter(QObject *parent = nullptr);
    ~Reporter() override;

    static inline const QString kCaption = QStringLiteral("Faultline");

    void CheckReports();
    // Returns when the user has closed whatever it showed: the reason when the report was
    // to be saved and could not be, nothing otherwise.
    std::optional<QString> Report(const QString &stApplication, const QString &stModule,
                                  const QString &stClass, const QString &stProcedure,
                                  const QString &stDescription);

    void SQLReconnectShow(const ParentObject &Frm = {});
    void SQLReconnectShutdown(const ParentObject &Frm = {});
    void SQLReconnectShowOK(const ParentObject &Frm = {});
    void SQLReconnectShowBad(const ParentObject &Frm = {});

    // Saved reports are being sent: the report file must not change under the batch.
    bool isSending() const;

Q_SIGNALS:
    void sendingChanged(bool sending);
    // The user is done with the saved reports; the reporter is to end.
    void endRequested();

private:
    std::optional<QString> appendToFile(const ReportRecord &record);

    QPointer<frmCheck> m_check;
    // A closed splash releases its reference, so a later reconnect can show it again.
    QPointer<frmSQL> m_sql;
    QPointer<frmSQLOK> m_sqlOk;
    QPointer<frmSQLBad> m_sqlBad;
};

} // namespace orvane
