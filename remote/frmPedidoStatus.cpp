/*
 * Builds a fixed-size status window of nine caption and value rows and fills it as a StatusCheck
 * reports. The rows come from kLines, whose order matches StatusLine. valueLabel finds a row's
 * value label again by object name, so the names in kLines must stay unique among the window's
 * children. setLine writes the text, colours it and stores the error flag in a dynamic property
 * that isError reads back. Command7_Click opens the window, reads the records through the editor's
 * main host and then pings, holding the window in a QPointer so that reports stop once the window
 * is gone.
 */
#include "remote/frmPedidoStatus.h"

#include "foundation/errors/ErrorConvention.h"
#include "foundation/errors/OrvaneError.h"
#include "foundation/services/UiService.h"
#include "foundation/ui/ControlValues.h"
#include "foundation/ui/EditorHost.h"
#include "foundation/ui/MainHost.h"
#include "remote/IcmpEcho.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace orvane {

namespace {

// The name of the dynamic property that holds each value label's error flag, so isError needs only
// the label to answer.
constexpr const char *kErrorProperty = "statusError";

// One row: its caption, the object name of its value label, and whether it is visible before any
// value arrives.
struct LineLayout {
    const char *caption;
    const char *name;
    bool shownAtStart;
};

// In the order of StatusLine.
const LineLayout kLines[] = {
    {"Posto de Trabalho (IP):", "FXPosto_Trabalho_Label", false},
    {"Administrator (Password):", "FXPassword_Administrator_Label", false},
    {"Utilizador (Domain):", "FXDomain", false},
    {"Utilizador (Username):", "FXNome_Utilizador_Label", false},
    {"Utilizador (Password):", "FXPassword_Label", false},
    {"Teste de Ligação (Ping):", "FXPing_Label", false},
    {"Email:", "FXEmail", false},
    {"Orvane Nome de Utilizador:", "FXOrvaneUsername", true},
    {"Orvane Palavra-Passe:", "FXOrvanePassword", true},
};

// The colour that is not an error is read from the label's Highlight role, which this function
// never changes, so painting a label again keeps the same colour.
void paint(QLabel *label, bool error)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, error ? QColor(Qt::red) : label->palette().color(QPalette::Highlight));
    label->setPalette(p);
    label->setProperty(kErrorProperty, error);
}

} // namespace

frmPedidoStatus::frmPedidoStatus(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmPedidoStatus"));
    setWindowTitle(QStringLiteral("Status"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // Closing the window deletes it, which is why Command7_Click keeps it in a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);

    auto *header = new QLabel(QStringLiteral("Status da ligação ao utilizador"), this);
    header->setObjectName(QStringLiteral("Label1"));
    QFont hf = header->font();
    hf.setBold(true);
    header->setFont(hf);

    auto *form = new QFormLayout;
    // These are in the same order as kLines; the loop stores the i-th label it creates into the
    // i-th member, so reordering one list and not the other binds the members to the wrong rows.
    QLabel **targets[] = {&FXPosto_Trabalho_Label,
                          &FXPassword_Administrator_Label,
                          &FXDomain,
                          &FXNome_Utilizador_Label,
                          &FXPassword_Label,
                          &FXPing_Label,
                          &FXEmail,
                          &FXOrvaneUsername,
                          &FXOrvanePassword};
    for (size_t i = 0; i < std::size(kLines); ++i) {
        auto *value = new QLabel(this);
        value->setObjectName(QLatin1String(kLines[i].name));
        QFont f = value->font();
        f.setBold(true);
        value->setFont(f);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        paint(value, false);
        auto *caption = new QLabel(QString::fromUtf8(kLines[i].caption), this);
        caption->setBuddy(value);
        value->setAccessibleName(caption->text());
        form->addRow(caption, value);
        // The two Orvane rows start with a placeholder text; every other row stays hidden until
        // setLine shows it.
        if (kLines[i].shownAtStart)
            value->setText(QStringLiteral("(não existe)"));
        else
            value->hide();
        *targets[i] = value;
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addLayout(form);
    // The dialog takes the layout's size, so it grows as setLine reveals the hidden rows.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(380);
}

frmPedidoStatus::~frmPedidoStatus() = default;

QLabel *frmPedidoStatus::valueLabel(StatusLine line) const
{
    // int(line) indexes kLines, so line must be one of its nine entries.
    return findChild<QLabel *>(QLatin1String(kLines[int(line)].name));
}

void frmPedidoStatus::setLine(StatusLine line, const LineValue &value)
{
    QLabel *label = valueLabel(line);
    // Only the two Orvane rows go through SetControlValue with FieldGeneral; every other row gets
    // its text set directly.
    if (line == StatusLine::OrvaneUsername || line == StatusLine::OrvanePassword)
        SetControlValue(label, value.text, FieldGeneral);
    else
        label->setText(value.text);
    // Only the Workstation row keeps the reported tag on its label.
    if (line == StatusLine::Workstation)
        setControlTag(label, value.tag);
    paint(label, value.error);
    // This is what first shows a row that started hidden.
    label->show();
}

bool frmPedidoStatus::isError(const QLabel *label)
{
    return label->property(kErrorProperty).toBool();
}

frmPedidoStatus *Command7_Click(EditorHost &editor)
{
    // Goes null if the user closes the window, and so deletes it, before the checks finish.
    QPointer<frmPedidoStatus> window;
    guarded(Procedure{QStringLiteral("frmPedido"), QStringLiteral("Command7_Click")}, [&] {
        BusyCursor busy;
        // The window is shown and drawn before the slow record reads, so it appears at once.
        window = new frmPedidoStatus(editor.editorWindow());
        window->show();
        window->repaint();
        MainHost *host = editor.mainHost();
        // The window is already open when this error is raised inside guarded.
        if (!host)
            throw OrvaneError(91, QStringLiteral("Object variable or With block variable not set"));
        QComboBox *users = editor.utilizadorBox();
        std::optional<int> user;
        // With no row selected, no user is passed and the check covers the customer alone.
        if (users && users->currentIndex() >= 0)
            user = users->currentData().toInt();

        StatusCheck check([&window](StatusLine line, const LineValue &value) {
            if (window)
                window->setLine(line, value);
        });
        // The window is drawn again so that the record rows appear before the ping starts.
        check.readRecords(host->cnLic(), editor.clienteMainId(), user);
        window->repaint();
        check.ping(pinger());
    });
    // This is null if the window was closed before the end.
    return window;
}

} // namespace orvane
