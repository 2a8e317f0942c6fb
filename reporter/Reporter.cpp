/*
 * Takes error reports and shows the reconnect splashes. Report drops memory and connection
 * failures, then either opens the report dialog or appends the record to the machine's report
 * file. CheckReports opens a single frmCheck window over that file and passes its sending and end
 * signals on. Every window is held through a QPointer, so once one is closed and deleted the next
 * call makes a new one.
 */
#include "reporter/Reporter.h"

#include "foundation/services/Clock.h"
#include "foundation/services/UiService.h"
#include "reporter/ReporterSettings.h"
#include "reporter/frmCheck.h"
#include "reporter/frmMsg.h"
#include "reporter/frmSQL.h"
#include "reporter/frmSQLBad.h"
#include "reporter/frmSQLOK.h"

namespace orvane {

namespace {

// Case-insensitive; an empty list gives false.
bool containsAny(const QString &text, std::initializer_list<const char16_t *> needles)
{
    for (const char16_t *n : needles)
        if (text.contains(QString::fromUtf16(n), Qt::CaseInsensitive))
            return true;
    return false;
}

// A splash still on screen is reused. Otherwise a new one replaces the pointer, and repaint paints
// it at once rather than at a later pass of the event loop.
template <typename Window> void showSplash(QPointer<Window> &slot, const ParentObject &parent)
{
    // A closed splash is only waiting to be deleted: it no longer counts.
    if (slot && slot->isVisible())
        return;
    slot = new Window;
    slot->ParentObjForm = parent;
    slot->show();
    slot->raise();
    slot->repaint();
}

} // namespace

Reporter::Reporter(QObject *parent) : QObject(parent) {}

// A QPointer whose window is already gone is null, and deleting null does nothing.
Reporter::~Reporter()
{
    delete m_check;
    delete m_sql;
    delete m_sqlOk;
    delete m_sqlBad;
}

bool Reporter::isSending() const
{
    return m_check && m_check->isSending();
}

std::optional<QString> Reporter::Report(const QString &stApplication, const QString &stModule,
                                        const QString &stClass, const QString &stProcedure,
                                        const QString &stDescription)
{
    // A memory failure is only announced. No dialog is shown, no record is saved and no reason is
    // returned.
    if (stDescription.contains(QLatin1String("Out of memory"), Qt::CaseInsensitive)) {
        ui().message(QStringLiteral("ATENÇÃO: foi detectada uma falha de memória no seu sistema.\n\r\n\r"
                                    "Deve reiniciar a aplicação o mais brevemente possível."),
                     MsgIcon::Information, kCaption);
        return std::nullopt;
    }
    // The caller's reconnect windows deal with lost connections.
    if (containsAny(stDescription, {u"Falha na Ligação", u"Falha na Ligacão", u"Falha na Ligacao"}))
        return std::nullopt;

    // With the dialog on, frmMsg takes the report and nothing is written here; exec blocks until
    // it closes.
    if (ReporterSettings::showDialog()) {
        frmMsg dialog;
        dialog.pApplication = stApplication;
        dialog.pModule = stModule;
        dialog.pClass = stClass;
        dialog.pProcedure = stProcedure;
        dialog.pDescription = stDescription;
        dialog.exec();
        return std::nullopt;
    }
    // Otherwise the record is saved with the current time to the minute.
    return appendToFile({stApplication, stModule, stClass, stProcedure, stDescription,
                         ReportRecord::fileTime(clock().now())});
}

std::optional<QString> Reporter::appendToFile(const ReportRecord &record)
{
    const ReportFile file = ReportFile::standard();
    const ReportFile::Result written = file.append(record);
    // Only a missing folder is told to the user here. Every failure also goes back to the caller
    // as text naming the file's path.
    if (written.outcome == ReportFile::Outcome::NoFolder)
        ui().message(
            QStringLiteral("Erro: Não foi possível criar a pasta de sistema. Contacte o Administrador."),
            MsgIcon::Critical, QStringLiteral("Pasta de Sistema"));
    if (written.ok())
        return std::nullopt;
    return QStringLiteral("report not saved in %1: %2").arg(file.path(), written.why);
}

void Reporter::CheckReports()
{
    const ReportFile file = ReportFile::standard();
    const std::optional<QStringList> lines = file.readLines();
    // A missing file returns quietly, and so does one of fewer than eight lines, which can hold no
    // whole record.
    if (!lines || lines->size() < ReportRecord::kLineCount)
        return;
    // The window made here serves every later call until it closes and deletes itself.
    if (!m_check) {
        m_check = new frmCheck(file);
        connect(m_check, &frmCheck::sendingChanged, this, &Reporter::sendingChanged);
        connect(m_check, &frmCheck::endRequested, this, &Reporter::endRequested);
    }
    // While a batch runs, resetting the bar would undo its progress, so the line count is set only
    // when idle.
    if (!m_check->isSending())
        m_check->setLineCount(int(lines->size()));
    m_check->show();
    m_check->raise();
    m_check->activateWindow();
}

void Reporter::SQLReconnectShow(const ParentObject &Frm)
{
    showSplash(m_sql, Frm);
}

void Reporter::SQLReconnectShowOK(const ParentObject &Frm)
{
    showSplash(m_sqlOk, Frm);
}

void Reporter::SQLReconnectShowBad(const ParentObject &Frm)
{
    showSplash(m_sqlBad, Frm);
}

void Reporter::SQLReconnectShutdown(const ParentObject &)
{
    // Only the connecting splash is closed here; the argument is not used.
    if (m_sql)
        m_sql->close();
}

} // namespace orvane
