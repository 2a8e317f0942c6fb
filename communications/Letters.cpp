#include "communications/Letters.h"

#include "communications/LetterWriter.h"
#include "foundation/config/ConfigStore.h"
#include "foundation/errors/ErrorConvention.h"
#include "foundation/errors/OrvaneError.h"
#include "foundation/services/Clock.h"
#include "foundation/services/UiService.h"
#include "foundation/ui/ControlValues.h"
#include "foundation/ui/EditorHost.h"
#include "foundation/ui/MainHost.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace orvane {

namespace {
QString g_templateFolder;

QString runAction(EditorHost &editor, LetterWriter::Kind kind, const QString &procedure)
{
    QString folder;
    bool blocked = false;
    Procedure p{QStringLiteral("frmPedido"), procedure, ReportRule::Filtered};
    p.busy = true;
    guarded(p, [&] {
        MainHost *main = editor.mainHost();
        if (!main)
            throw OrvaneError(kErrConnectionClosed, QStringLiteral("The editor has no main window"));
        LetterWriter::Job job;
        job.kind = kind;
        job.clienteMainId = editor.clienteMainId();
        if (kind == LetterWriter::Letters && editor.singleUserLetters())
            job.userFilter = QStringLiteral(" AND utilizador_id = ") +
                             ControlSqlValue(editor.utilizadorBox(), FieldNumber2);
        job.templateFolder = templateFolder();
        job.desktopFolder = SpecialFolder(kFolderDesktop);
        job.today = clock().now().date();
        try {
            folder = LetterWriter(main->cnLic()).write(job);
        } catch (const OrvaneError &e) {
            if (e.number() != kErrPermissionDenied)
                throw;
            blocked = true;
        }
    });
    if (blocked)
        ui().message(
            QStringLiteral(
                "Tem uma impressão aberta. Feche esse ficheiro antes de iniciar uma nova impressão."),
            MsgIcon::Information, QStringLiteral("Impressões"));
    return folder;
}

void announce(const QString &folder)
{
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
} // namespace

QString templateFolder()
{
    if (!g_templateFolder.isEmpty())
        return g_templateFolder;
    // Installed, the templates are data under the prefix; in the build tree they lie beside
    // the program.
    const QString program = QCoreApplication::applicationDirPath();
    const QString installed = QDir::cleanPath(program + QStringLiteral("/../share/orvane/templates"));
    return QFileInfo::exists(installed + QStringLiteral("/Utilizador.doc")) ? installed : program;
}

void setTemplateFolder(const QString &folder)
{
    g_templateFolder = folder;
}

QString DoReport(EditorHost &editor)
{
    return runAction(editor, LetterWriter::Letters, QStringLiteral("DoReport"));
}

QString DoReportEnv(EditorHost &editor)
{
    return runAction(editor, LetterWriter::Envelopes, QStringLiteral("DoReportEnv"));
}

void Command12_Click(EditorHost &editor)
{
    announce(DoReport(editor));
}

void Command13_Click(EditorHost &editor)
{
    announce(DoReportEnv(editor));
}

} // namespace orvane
