/*
 * Connects the editor's letters and envelopes commands to runLetterJob. Each action passes the
 * main host's cnLic (null when there is no main host), the letter kind, its own procedure name and
 * a callback that fills the job with the editor's customer. The click handlers pass the returned
 * folder to announceLetters.
 */
#include "communications/Letters.h"

#include "foundation/ui/ControlValues.h"
#include "foundation/ui/EditorHost.h"
#include "foundation/ui/MainHost.h"

#include <QComboBox>

namespace orvane {

namespace {
QString runAction(EditorHost &editor, LetterWriter::Kind kind, const QString &procedure)
{
    MainHost *main = editor.mainHost();
    return runLetterJob(main ? &main->cnLic() : nullptr, kind, procedure, [&](LetterWriter::Job &job) {
        job.clienteMainId = editor.clienteMainId();
        // Only letters take the user filter, so envelopes cover every user of the customer even
        // while the single-user flag is set.
        if (kind == LetterWriter::Letters && editor.singleUserLetters())
            job.userFilter = QStringLiteral(" AND utilizador_id = ") +
                             ControlSqlValue(editor.utilizadorBox(), FieldNumber2);
    });
}
} // namespace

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
    announceLetters(DoReport(editor));
}

void Command13_Click(EditorHost &editor)
{
    announceLetters(DoReportEnv(editor));
}

} // namespace orvane
