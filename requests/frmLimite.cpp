/*
 * Shows a fixed-size dialog that records how a request continues once the contracted hours run
 * out: one of three exclusive options, an approving user, and a verified flag. Load fills the user
 * list for Cliente_Main_ID, then shows any justification already stored for Assist_ID, so both ids
 * must be set first. OK checks the choice with Consumption::checkLimit and either reports the
 * problem or writes the update and sets m_recorded. Cancel, Escape and the close box set Cancelar
 * unless OK already saved. Every exit only hides the dialog, so the opener can still read Cancelar
 * afterwards.
 */
#include "requests/frmLimite.h"

#include "foundation/db/Connection.h"
#include "foundation/errors/ErrorConvention.h"
#include "foundation/services/UiService.h"
#include "foundation/sqltext/ValueText.h"
#include "foundation/ui/Accessibility.h"
#include "foundation/ui/ControlValues.h"
#include "foundation/ui/ListFill.h"
#include "requests/Consumption.h"
#include "requests/HeaderBand.h"
#include "requests/RequestStore.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace orvane {

namespace {

const QString kObject = QStringLiteral("frmLimite");

// Supplies the procedure label that each guarded handler below passes along, built from kObject.
const ProcedureNames proc(kObject);

} // namespace

frmLimite::frmLimite(Connection &cn, QWidget *owner) : QDialog(owner), m_cn(cn)
{
    setObjectName(kObject);
    setWindowTitle(QStringLiteral("Limite de Contrato"));
    // CustomizeWindowHint switches off the default decorations, so only the title and the close
    // box are shown, with no minimise or maximise button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto *layout = new QVBoxLayout(this);
    // Fixes the dialog at its layout's size hint, so it cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(makeHeaderBand(this, QStringLiteral("LIMITE DE HORAS CONTRATADAS FOI ATINGIDO.")));

    auto *options = new QLabel(QStringLiteral("Opções Disponíveis:"), this);
    QFont bold = options->font();
    bold.setBold(true);
    options->setFont(bold);
    layout->addWidget(options);

    Option1 = new QRadioButton(QStringLiteral("Proceder à renovação imediata do contrato;"), this);
    Option1->setObjectName(QStringLiteral("Option1"));
    auto *explanation = new QLabel(
        QStringLiteral(
            "Iniciar imediatamente um novo contrato, a partir da data de hoje, onde a intervenção será "
            "registada, beneficiando assim do preço hora mais barato. Os valores pendentes do anterior "
            "contrato excedido serão também facturados de imediato."),
        this);
    explanation->setWordWrap(true);
    // With word wrap on, this cap keeps the long explanation from widening the whole dialog.
    explanation->setMaximumWidth(420);
    QPalette grey = explanation->palette();
    grey.setColor(QPalette::WindowText, Qt::gray);
    explanation->setPalette(grey);
    Option2 = new QRadioButton(
        QStringLiteral("Agendar a intervenção para o início do próximo periodo do contrato;"), this);
    Option2->setObjectName(QStringLiteral("Option2"));
    Option3 = new QRadioButton(
        QStringLiteral("Realizar a intervenção sobre o regime de horas extra contrato;"), this);
    Option3->setObjectName(QStringLiteral("Option3"));
    // The group makes the radios exclusive. Its ids 1 to 3 match the numbers that Command1_Click
    // derives and that Load reads back. At first no radio is checked.
    auto *group = new QButtonGroup(this);
    group->addButton(Option1, 1);
    group->addButton(Option2, 2);
    group->addButton(Option3, 3);
    layout->addWidget(Option1);
    layout->addWidget(explanation);
    layout->addWidget(Option2);
    layout->addWidget(Option3);

    auto *approval = new QLabel(QStringLiteral("Aprovação dada por:"), this);
    FXUtilizador_ID = new QComboBox(this);
    FXUtilizador_ID->setObjectName(QStringLiteral("FXUtilizador_ID"));
    setAccessibleFromLabel(FXUtilizador_ID, approval);
    layout->addWidget(approval);
    layout->addWidget(FXUtilizador_ID);
    FXVerifiado = new QCheckBox(QStringLiteral("Verificado"), this);
    FXVerifiado->setObjectName(QStringLiteral("FXVerifiado"));
    layout->addWidget(FXVerifiado);

    auto *buttons = new QHBoxLayout;
    Command1 = new QPushButton(QStringLiteral("&OK"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    // Enter triggers OK.
    Command1->setDefault(true);
    Command2 = new QPushButton(QStringLiteral("Cancelar"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    layout->addLayout(buttons);

    connect(Command1, &QPushButton::clicked, this, &frmLimite::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmLimite::Command2_Click);
    keepTitleWhole(this);
}

frmLimite::~frmLimite() = default;

void frmLimite::Load()
{
    guarded(proc("Form_Load"), [&] {
        ControlFill(FXUtilizador_ID, RequestStore::usersSql(QString::number(Cliente_Main_ID)),
                    QStringLiteral("descrit"), QStringLiteral("utilizador_id"), m_cn, true);
        // Starts with no approver, so a currentIndex() of zero or more at OK means the user or the
        // stored record picked one.
        FXUtilizador_ID->setCurrentIndex(-1);
        const auto recorded = RequestStore(m_cn).justification(Assist_ID);
        // With no stored justification the form stays blank and no option is checked.
        if (!recorded)
            return;
        SetControlValue(FXUtilizador_ID, recorded->approver, FieldNumber2);
        SetControlValue(FXVerifiado, recorded->verified, FieldGeneral);
        // A null or non-numeric option, or any number other than 1, 2 or 3, leaves every radio
        // unchecked.
        const auto option = numberValue(recorded->option);
        if (option && *option == 1)
            Option1->setChecked(true);
        else if (option && *option == 2)
            Option2->setChecked(true);
        else if (option && *option == 3)
            Option3->setChecked(true);
    });
}

void frmLimite::Command1_Click()
{
    guarded(proc("Command1_Click"), [&] {
        // For example, Option2 checked gives 2. With none checked the value is 0, and checkLimit
        // judges it.
        const int option = Option1->isChecked() ? 1 : Option2->isChecked() ? 2 : Option3->isChecked() ? 3 : 0;
        const auto problem = Consumption::checkLimit(option, FXUtilizador_ID->currentIndex() >= 0);
        if (problem != Consumption::LimitProblem::None) {
            // Only the missing-option case gets the information icon; the other problems are shown
            // without an icon.
            ui().message(Consumption::limitMessage(problem),
                         problem == Consumption::LimitProblem::NoOption ? MsgIcon::Information
                                                                        : MsgIcon::None,
                         windowTitle());
            // Moves focus to the approver list only while the dialog is on screen.
            if (problem == Consumption::LimitProblem::NoApprover && isVisible())
                FXUtilizador_ID->setFocus();
            return;
        }
        m_cn.execute(Consumption::limitUpdateSql(option, ControlSqlValue(FXUtilizador_ID, FieldNumber2),
                                                 ControlSqlValue(FXVerifiado, FieldGeneral), Assist_ID));
        // Set only after execute returns. If the write throws, this line and the hide are skipped,
        // so the dialog stays open and a later close still counts as Cancelar.
        m_recorded = true;
        // The dialog is hidden, not accepted, and Cancelar stays false.
        hide();
    });
}

void frmLimite::Command2_Click()
{
    Cancelar = true;
    hide();
}

void frmLimite::reject()
{
    // The justification the save asks for cannot be skipped: leaving by Escape is "Cancelar".
    Cancelar = true;
    hide();
}

void frmLimite::closeEvent(QCloseEvent *event)
{
    // Nor by the close box.
    if (!m_recorded)
        Cancelar = true;
    // Only hide while shown, so the opener can still read Cancelar.
    if (isVisible()) {
        // Ignoring the event stops QDialog's own close handling, and hiding is enough.
        event->ignore();
        hide();
        return;
    }
    // Once the dialog is already hidden, Qt's normal close handling runs.
    QDialog::closeEvent(event);
}

} // namespace orvane
