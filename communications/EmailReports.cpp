/*
 * Turns the request editor's on-screen state into a ReportForm and hands it, with the main
 * window's cnLic connection and the editor window, to mailReport when an "Enviar Email" button is
 * pressed. Controls are found by object name under the editor window; a missing window or control
 * leaves the matching field at its default. An unsaved request is refused with a message before
 * anything is read.
 */
#include "communications/EmailReports.h"

#include "communications/ReportMailer.h"
#include "foundation/errors/ErrorConvention.h"
#include "foundation/services/UiService.h"
#include "foundation/ui/ControlValues.h"
#include "foundation/ui/EditorHost.h"
#include "foundation/ui/MainHost.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QWidget>

namespace orvane {

namespace {
// An unselected box (index -1) or item data in UserRole that does not convert to int gives no id.
std::optional<int> selectedId(const QComboBox *box)
{
    if (!box || box->currentIndex() < 0)
        return std::nullopt;
    bool ok = false;
    const int id = box->currentData(Qt::UserRole).toInt(&ok);
    return ok ? std::optional<int>(id) : std::nullopt;
}

QString textOf(QWidget *window, const char *name)
{
    const QWidget *control = window ? window->findChild<QWidget *>(QLatin1String(name)) : nullptr;
    return control ? controlText(control) : QString();
}

// A partially checked box counts as ticked, since only Unchecked gives false.
bool tickedOf(QWidget *window, const char *name)
{
    const auto *box = window ? window->findChild<QCheckBox *>(QLatin1String(name)) : nullptr;
    return box && box->checkState() != Qt::Unchecked;
}

} // namespace

ReportForm readReportForm(EditorHost &editor)
{
    QWidget *window = editor.editorWindow();
    ReportForm form;
    form.assistId = editor.assistId();
    // Without FXTipo, tipoIndex stays -1, so presente() is false and tipoText stays empty.
    if (const auto *tipo = window ? window->findChild<QComboBox *>(QStringLiteral("FXTipo")) : nullptr) {
        form.tipoIndex = tipo->currentIndex();
        form.tipoText = tipo->currentText();
    }
    if (const auto *date =
            window ? window->findChild<QDateTimeEdit *>(QStringLiteral("FXDate_Reported")) : nullptr)
        form.dateReported = date->dateTime();
    if (const QComboBox *box = editor.clienteBox()) {
        form.clienteText = box->currentText();
        form.clienteId = selectedId(box);
    }
    if (const QComboBox *box = editor.utilizadorBox()) {
        form.utilizadorText = box->currentText();
        form.utilizadorId = selectedId(box);
    }
    form.descrit = textOf(window, "FXDescrit");
    form.descritClosed = textOf(window, "FXDescrit_Closed");
    form.duracao = textOf(window, "FXDuracao");
    form.tecnico = textOf(window, "FXTecnico");
    form.terceiros = tickedOf(window, "FXTerceiros");
    form.garantia = tickedOf(window, "FXGarantia");
    return form;
}

void Command9_Click(EditorHost &editor, int index)
{
    // Id 0 marks a request not yet saved; no form is read and no mail prepared then.
    if (editor.assistId() == 0) {
        ui().message(QStringLiteral("Grave primeiro este registo antes de enviar o relatório."),
                     MsgIcon::Information, QString::fromLatin1(kAppLabel));
        return;
    }
    MainHost *main = editor.mainHost();
    // With no main host a null connection pointer is passed on as it is.
    mailReport(main ? &main->cnLic() : nullptr, readReportForm(editor), index, editor.editorWindow());
}

} // namespace orvane
