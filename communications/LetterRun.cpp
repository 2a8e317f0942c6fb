/*
 * Runs a letter or envelope job for the request editor under guarded() and reports the result to
 * the technician. runLetterJob assembles a LetterWriter::Job from the editor callback, the
 * template folder, the desktop and today's date, and returns the folder LetterWriter wrote to;
 * announceLetters then offers to open it. The template folder is a process-wide override set by
 * setTemplateFolder, and without one it is searched for under the install prefix, then beside the
 * program.
 */
#include "communications/LetterRun.h"

#include "foundation/config/ConfigStore.h"
#include "foundation/errors/ErrorConvention.h"
#include "foundation/errors/OrvaneError.h"
#include "foundation/services/Clock.h"
#include "foundation/services/UiService.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace orvane {

namespace {
QString g_templateFolder;
} // namespace

QString templateFolder()
{
    // An override from setTemplateFolder wins; setting empty text brings back the search below.
    if (!g_templateFolder.isEmpty())
        return g_templateFolder;
    // Installed, the templates are data under the prefix; in the build tree they lie beside
    // the program.
    const QString program = QCoreApplication::applicationDirPath();
    const QString installed = QDir::cleanPath(program + QStringLiteral("/../share/orvane/templates"));
    // The installed folder counts only if it holds Utilizador.doc; e.g. a program in /usr/bin
    // looks in /usr/share/orvane/templates.
    return QFileInfo::exists(installed + QStringLiteral("/Utilizador.doc")) ? installed : program;
}

void setTemplateFolder(const QString &folder)
{
    g_templateFolder = folder;
}

QString runLetterJob(Connection *cnLic, LetterWriter::Kind kind, const QString &procedure,
                     const std::function<void(LetterWriter::Job &)> &fromEditor)
{
    QString folder;
    bool blocked = false;
    Procedure p{QStringLiteral("frmPedido"), procedure, ReportRule::Filtered};
    p.busy = true;
    // Errors other than a denied permission are handled by guarded under procedure p, and folder
    // then stays empty.
    guarded(p, [&] {
        if (!cnLic)
            throw OrvaneError(kErrConnectionClosed, QStringLiteral("The editor has no main window"));
        LetterWriter::Job job;
        job.kind = kind;
        if (fromEditor)
            fromEditor(job);
        // Set after fromEditor, so the callback cannot change the template folder, desktop or
        // date.
        job.templateFolder = templateFolder();
        job.desktopFolder = SpecialFolder(kFolderDesktop);
        job.today = clock().now().date();
        try {
            folder = LetterWriter(*cnLic).write(job);
        } catch (const OrvaneError &e) {
            // A denied permission is caught here instead, so it yields the message below rather
            // than the error convention's handling; folder stays empty.
            if (e.number() != kErrPermissionDenied)
                throw;
            blocked = true;
        }
    });
    // Shown once guarded has returned, outside the busy procedure.
    if (blocked)
        ui().message(
            QStringLiteral(
                "Tem uma impressão aberta. Feche esse ficheiro antes de iniciar uma nova impressão."),
            MsgIcon::Information, QStringLiteral("Impressões"));
    return folder;
}

void announceLetters(const QString &folder)
{
    // An empty folder means the run failed or was blocked; nothing is announced.
    if (folder.isEmpty())
        return;
    const QString title = QString::fromLatin1(kAppLabel);
    const QString shown = QDir::toNativeSeparators(folder);
    if (!ui().offer(QStringLiteral("As cartas foram criadas com sucesso.\n\nPasta: ") + shown,
                    MsgIcon::Information, title, QStringLiteral("Abrir pasta")))
        return;
    // A desktop without a file manager would otherwise swallow the click.
    if (!ui().openDocument(folder))
        ui().message(QStringLiteral("Não foi possível abrir a pasta ") + shown + u'.', MsgIcon::Exclamation,
                     title);
}

} // namespace orvane
