/*
 * A read-only window showing a customer's contract hours for the current period and the previous
 * one side by side, highlighting the figures that Consumption::marks flags. The constructor lays
 * the boxes out in a grid, with the current period in column 1 and the previous one in column 2.
 * Load fills them from RequestStore::renewal for Cliente_Main_ID, which has to be set before Load
 * runs. The previous consumption is not read from the database; it is computed from the tags the
 * boxes hold after SetControlValue, so those boxes are filled first. mark and isMarked share the
 * "marked" property.
 */
#include "requests/frmConsumo.h"

#include "foundation/db/Connection.h"
#include "foundation/errors/ErrorConvention.h"
#include "foundation/ui/ControlValues.h"
#include "requests/Consumption.h"
#include "requests/HeaderBand.h"
#include "requests/RequestStore.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace orvane {

namespace {

// Set by mark and read by isMarked, so a highlight can be checked without comparing fonts or
// colours.
const char *const kMarkedProperty = "marked";

// A read-only, centred box painted with the palette's button colour as its background.
QLineEdit *makeBox(QWidget *parent, const char *name, const QString &accessible)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setReadOnly(true);
    box->setAlignment(Qt::AlignCenter);
    box->setAccessibleName(accessible);
    QPalette pal = box->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    box->setPalette(pal);
    return box;
}

} // namespace

frmConsumo::frmConsumo(Connection &cn, QWidget *owner)
    : QWidget(owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_cn(cn)
{
    setObjectName(QStringLiteral("frmConsumo"));
    setWindowTitle(QStringLiteral("Consumo de Horas"));

    auto *layout = new QVBoxLayout(this);
    // The window takes the size of its layout and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(makeHeaderBand(this, QStringLiteral("Análise do Consumo de Horas do Contrato")));

    auto *grid = new QGridLayout;
    layout->addLayout(grid);
    grid->addWidget(new QLabel(QStringLiteral("Período Actual:"), this), 0, 1, Qt::AlignCenter);
    grid->addWidget(new QLabel(QStringLiteral("Período Anterior:"), this), 0, 2, Qt::AlignCenter);

    // The label's buddy is the current-period box; a null previous leaves column 2 empty, as on
    // the next-period row.
    const auto row = [&](int r, const QString &text, QLineEdit *current, QLineEdit *previous) {
        auto *label = new QLabel(text, this);
        label->setBuddy(current);
        grid->addWidget(label, r, 0);
        grid->addWidget(current, r, 1);
        if (previous)
            grid->addWidget(previous, r, 2);
        return label;
    };
    FXData_Renova = makeBox(this, "FXData_Renova", QStringLiteral("Data Inicio do período actual"));
    FXData_Renova_Last =
        makeBox(this, "FXData_Renova_Last", QStringLiteral("Data Inicio do período anterior"));
    FXLimite_Mensal = makeBox(this, "FXLimite_Mensal", QStringLiteral("Horas Contratadas do período actual"));
    FXLimite_Mensal2 =
        makeBox(this, "FXLimite_Mensal2", QStringLiteral("Horas Contratadas do período anterior"));
    FXDuracao_Actual_Horas =
        makeBox(this, "FXDuracao_Actual_Horas", QStringLiteral("Horas Consumidas do período actual"));
    FXDuracao_Facturadas_Horas =
        makeBox(this, "FXDuracao_Facturadas_Horas", QStringLiteral("Horas Consumidas do período anterior"));
    FXConsumo = makeBox(this, "FXConsumo", QStringLiteral("Consumo do período actual"));
    FXConsumo2 = makeBox(this, "FXConsumo2", QStringLiteral("Consumo do período anterior"));
    FXData_Renova_Next = makeBox(this, "FXData_Renova_Next", QStringLiteral("Próximo Período"));

    row(1, QStringLiteral("Data Inicio:"), FXData_Renova, FXData_Renova_Last);
    row(2, QStringLiteral("Horas Contratadas:"), FXLimite_Mensal, FXLimite_Mensal2);
    Label5 = row(3, QStringLiteral("Horas Consumidas:"), FXDuracao_Actual_Horas, FXDuracao_Facturadas_Horas);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label6 = row(4, QStringLiteral("Consumo %:"), FXConsumo, FXConsumo2);
    Label6->setObjectName(QStringLiteral("Label6"));
    QLabel *next = row(5, QStringLiteral("Próximo Período:"), FXData_Renova_Next, nullptr);
    QFont bold = next->font();
    bold.setBold(true);
    next->setFont(bold);
    keepTitleWhole(this);
}

frmConsumo::~frmConsumo() = default;

void frmConsumo::Load()
{
    Procedure p;
    p.object = QStringLiteral("frmConsumo");
    p.procedure = QStringLiteral("Form_Load");
    p.busy = true;
    guarded(p, [&] {
        const auto r = RequestStore(m_cn).renewal(Cliente_Main_ID);
        // With no renewal row every box stays empty and nothing is marked.
        if (!r)
            return;
        SetControlValue(FXData_Renova, r->dataRenova, FieldDate);
        SetControlValue(FXData_Renova_Last, r->dataRenovaLast, FieldDate);
        SetControlValue(FXData_Renova_Next, r->dataRenovaNext, FieldDate);
        SetControlValue(FXLimite_Mensal, r->limiteMensal, FieldNumber2);
        // Both contracted-hours boxes take the same limiteMensal.
        SetControlValue(FXLimite_Mensal2, r->limiteMensal, FieldNumber2);
        SetControlValue(FXDuracao_Actual_Horas, r->duracaoActualHoras, FieldNumber2);
        SetControlValue(FXDuracao_Facturadas_Horas, r->duracaoFacturadasHoras, FieldNumber2);
        SetControlValue(FXConsumo, r->consumo, FieldPercent);

        Consumption::Input in;
        in.dataRenova = r->dataRenova;
        in.consumo = r->consumo;
        // The inputs are read back from the box tags set just above, so they follow whatever
        // SetControlValue stored.
        in.limite = controlTag(FXLimite_Mensal);
        in.limite2 = controlTag(FXLimite_Mensal2);
        in.previousHours = controlTag(FXDuracao_Facturadas_Horas);
        const Consumption::Marks marks = Consumption::marks(in);
        SetControlValue(FXConsumo2, marks.consumo2, FieldPercent);
        if (marks.current) {
            mark(FXConsumo);
            mark(FXDuracao_Actual_Horas);
            // The labels can be marked twice, by either period, and marking is repeatable with the
            // same result.
            mark(Label6);
            mark(Label5);
        }
        if (marks.previous) {
            mark(FXConsumo2);
            mark(FXDuracao_Facturadas_Horas);
            mark(Label6);
            mark(Label5);
        }
    });
}

// Sets both WindowText and Text so the colour shows on labels and on line edits alike.
void frmConsumo::mark(QWidget *control)
{
    QFont font = control->font();
    font.setBold(true);
    control->setFont(font);
    QPalette pal = control->palette();
    pal.setColor(QPalette::WindowText, QColor(192, 0, 0));
    pal.setColor(QPalette::Text, QColor(192, 0, 0));
    control->setPalette(pal);
    control->setProperty(kMarkedProperty, true);
}

bool frmConsumo::isMarked(const QWidget *control)
{
    // A control that was never marked has no property, which converts to false.
    return control->property(kMarkedProperty).toBool();
}

void frmConsumo::keyPressEvent(QKeyEvent *event)
{
    // Escape closes the window instead of being passed on.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmConsumo::showEvent(QShowEvent *event)
{
    // Runs after the base show handling on every show, centring the window on its owner's window;
    // without an owner the position is left unchanged.
    QWidget::showEvent(event);
    if (QWidget *owner = parentWidget())
        move(owner->window()->frameGeometry().center() - rect().center());
}

} // namespace orvane
