#include "requests/frmPedido.h"

#include "foundation/db/Connection.h"
#include "foundation/errors/ErrorConvention.h"
#include "foundation/errors/OrvaneError.h"
#include "foundation/services/Clock.h"
#include "foundation/services/UiService.h"
#include "foundation/sqltext/ValueText.h"
#include "foundation/ui/Accessibility.h"
#include "foundation/ui/ControlValues.h"
#include "foundation/ui/ListFill.h"
#include "foundation/ui/MainHost.h"
#include "requests/HeaderBand.h"
#include "requests/ModalRunner.h"
#include "requests/RequestDraft.h"
#include "requests/RequestKinds.h"
#include "requests/RequestRules.h"
#include "requests/RequestStore.h"
#include "requests/frmConflito.h"
#include "requests/frmConsumo.h"
#include "requests/frmLimite.h"
#include "requests/frmLista.h"
#include "requests/frmPedidoNovo.h"
#include "worktime/WorkCounter.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonValue>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

static void initRequestsResources()
{
    Q_INIT_RESOURCE(requests);
}

namespace orvane {

namespace {

const QString kObject = QStringLiteral("frmPedido");
const QString kAppTitle = QStringLiteral("OrvaneManager");
const QDate kNoDate(1900, 1, 1);
const char *const kLockedProperty = "locked";

Procedure proc(const char *name, bool busy = false)
{
    Procedure p;
    p.object = kObject;
    p.procedure = QString::fromLatin1(name);
    p.busy = busy;
    return p;
}

struct ToolKey {
    const char *key;
    const char *tip;
    const char *icon;
};

const ToolKey kToolKeys[] = {
    {"Novo", "Novo Utilizador", "novo"},
    {"Abrir", "Abrir Utilizador", "abrir"},
    {"Msg", "Enviar Mensagem", "msg"},
    {"Status", "Status", "status"},
    {"Terminal", "Ligação por Terminal", "terminal"},
    {"Carta", "Produzir Cartas para utilizador selecionado", "carta"},
    {"Cartas", "Produzir Cartas para todos os utilizadores deste cliente", "cartas"},
    {"Envol", "Produzir Cartas de Envelopes para todos os utilizadores", "envol"},
    {"Consumo", "Consumo de Horas", "consumo"},
    {"Limite", "Justificação de Limites", "limite"},
};

QDateTimeEdit *makePicker(QWidget *parent, const char *name)
{
    auto *picker = new QDateTimeEdit(parent);
    picker->setObjectName(QString::fromLatin1(name));
    picker->setDisplayFormat(QStringLiteral("dd-MM-yyyy  HH:mm"));
    picker->setCalendarPopup(true);
    picker->setDate(kNoDate);
    picker->setTime(QTime(0, 0));
    return picker;
}

void setPicker(QDateTimeEdit *picker, const QDateTime &value)
{
    // Date and time apart, so no time zone moves the day.
    picker->setDate(value.date());
    picker->setTime(value.time());
}

QDateTime pickerRaw(const QDateTimeEdit *picker)
{
    return QDateTime(picker->date(), picker->time());
}

// The picker's date, or none while it holds the no-date value.
QDateTime pickerValue(const QDateTimeEdit *picker)
{
    if (picker->date() == kNoDate)
        return {};
    return pickerRaw(picker);
}

void setBackground(QWidget *control, QPalette::ColorRole role)
{
    QPalette pal = control->palette();
    pal.setColor(QPalette::Base, control->palette().color(role));
    control->setPalette(pal);
}

QLabel *addLabel(QGridLayout *grid, QWidget *parent, const QString &text, QWidget *buddy, int row, int column)
{
    auto *label = new QLabel(text, parent);
    setAccessibleFromLabel(buddy, label);
    grid->addWidget(label, row, column);
    return label;
}

QPushButton *hiddenButton(QWidget *parent, const char *name, const QString &text)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->hide();
    return button;
}

bool isKeyboardFocusChange(QEvent *event)
{
    const auto reason = static_cast<QFocusEvent *>(event)->reason();
    // Switching windows or opening a drop-down is not entering or leaving the field.
    return reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason;
}

// ControlFill adds to a cleared list and Qt then selects the first entry; the lists
// start with no selection.
void refill(QComboBox *combo, const QString &sql, const QString &textColumn, const QString &idColumn,
            Connection &cn)
{
    ControlFill(combo, sql, textColumn, idColumn, cn, true);
    combo->setCurrentIndex(-1);
}

// The text box shows every line break as a line feed; the records keep the carriage
// return and line feed they have always had.
QString storedText(const QPlainTextEdit *edit)
{
    QString text = edit->toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

void reselect(QComboBox *combo, const QVariant &id)
{
    if (id.isValid() && !id.isNull())
        SetControlValue(combo, id, FieldNumber2);
}

} // namespace

frmPedido::frmPedido(QWidget *owner) : QDialog(owner)
{
    initRequestsResources();
    buildUi();
    m_draftTimer = new QTimer(this);
    m_draftTimer->setObjectName(QStringLiteral("draftTimer"));
    m_draftTimer->setInterval(kDraftIntervalMs);
    connect(m_draftTimer, &QTimer::timeout, this, &frmPedido::writeDraft);
}

// An editor that goes without being saved or discarded (the program ends, the main window
// closes) leaves its draft to be offered again.
frmPedido::~frmPedido() = default;

void frmPedido::buildUi()
{
    setObjectName(kObject);
    setWindowTitle(QStringLiteral("Pedido de Assistência"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);

    auto *outer = new QVBoxLayout(this);
    outer->setSizeConstraint(QLayout::SetFixedSize);

    // Header band.
    QFrame *band = makeHeaderBand(this);
    auto *bandLayout = static_cast<QHBoxLayout *>(band->layout());
    Image1 = new QLabel(band);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(QIcon(QStringLiteral(":/editor/header-request.svg")).pixmap(32, 32));
    FXAssist_ID = new QLabel(QStringLiteral("(...)"), band);
    FXAssist_ID->setObjectName(QStringLiteral("FXAssist_ID"));
    styleBandLabel(FXAssist_ID);
    Label2 = new QLabel(band);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    styleBandLabel(Label2);
    FXDate_Created = new QLabel(QStringLiteral("(date created)"), band);
    FXDate_Created->setObjectName(QStringLiteral("FXDate_Created"));
    FXDate_Created->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    styleBandLabel(FXDate_Created);
    Image2 = new QLabel(band);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setPixmap(QIcon(QStringLiteral(":/editor/header-report.svg")).pixmap(32, 32));
    auto *bandText = new QVBoxLayout;
    bandText->addWidget(FXAssist_ID);
    bandText->addWidget(Label2);
    bandText->addWidget(FXDate_Created);
    bandLayout->addWidget(Image1);
    bandLayout->addLayout(bandText, 1);
    bandLayout->addWidget(Image2);
    outer->addWidget(band);

    auto *grid = new QGridLayout;
    outer->addLayout(grid);
    int row = 0;

    FXTipo = new QComboBox(this);
    FXTipo->setObjectName(QStringLiteral("FXTipo"));
    addLabel(grid, this, QStringLiteral("Tipo de Assistência:"), FXTipo, row, 0);
    grid->addWidget(FXTipo, row, 1);
    FXPrioridade_ID = new QComboBox(this);
    FXPrioridade_ID->setObjectName(QStringLiteral("FXPrioridade_ID"));
    QFont bold = FXPrioridade_ID->font();
    bold.setBold(true);
    FXPrioridade_ID->setFont(bold);
    addLabel(grid, this, QStringLiteral("Nivel Prioridade:"), FXPrioridade_ID, row, 2);
    grid->addWidget(FXPrioridade_ID, row, 3);
    ++row;

    FXTipo_ID = new QComboBox(this);
    FXTipo_ID->setObjectName(QStringLiteral("FXTipo_ID"));
    addLabel(grid, this, QStringLiteral("Tipologia do Pedido:"), FXTipo_ID, row, 0);
    grid->addWidget(FXTipo_ID, row, 1);
    FXDate_Agendado = makePicker(this, "FXDate_Agendado");
    addLabel(grid, this, QStringLiteral("Agendamento:"), FXDate_Agendado, row, 2);
    grid->addWidget(FXDate_Agendado, row, 3);
    ++row;

    FXDate_Reported = makePicker(this, "FXDate_Reported");
    addLabel(grid, this, QStringLiteral("Reportado em:"), FXDate_Reported, row, 0);
    grid->addWidget(FXDate_Reported, row, 1);
    FXDate_For_Close = makePicker(this, "FXDate_For_Close");
    addLabel(grid, this, QStringLiteral("Deadline:"), FXDate_For_Close, row, 2);
    grid->addWidget(FXDate_For_Close, row, 3);
    ++row;

    FXCliente_Main_ID = new QComboBox(this);
    FXCliente_Main_ID->setObjectName(QStringLiteral("FXCliente_Main_ID"));
    addLabel(grid, this, QStringLiteral("Cliente:"), FXCliente_Main_ID, row, 0);
    grid->addWidget(FXCliente_Main_ID, row, 1, 1, 2);
    FXTerceiros = new QCheckBox(QStringLiteral("Pendente em terceiros"), this);
    FXTerceiros->setObjectName(QStringLiteral("FXTerceiros"));
    {
        QFont f = FXTerceiros->font();
        f.setBold(true);
        FXTerceiros->setFont(f);
        QPalette pal = FXTerceiros->palette();
        pal.setColor(QPalette::WindowText, QColor(0, 0, 128));
        FXTerceiros->setPalette(pal);
    }
    grid->addWidget(FXTerceiros, row, 3);
    ++row;

    FXContacto = new QLabel(this);
    FXContacto->setObjectName(QStringLiteral("FXContacto"));
    FXContacto->setFont(bold);
    FXContacto->hide();
    grid->addWidget(FXContacto, row, 1, 1, 3);
    ++row;

    FXUtilizador_ID = new QComboBox(this);
    FXUtilizador_ID->setObjectName(QStringLiteral("FXUtilizador_ID"));
    addLabel(grid, this, QStringLiteral("Utilizador:"), FXUtilizador_ID, row, 0);
    grid->addWidget(FXUtilizador_ID, row, 1);
    buildToolbar();
    grid->addWidget(Toolbar5, row, 2, 1, 2);
    ++row;

    FXDescrit = new QPlainTextEdit(this);
    FXDescrit->setObjectName(QStringLiteral("FXDescrit"));
    FXDescrit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FXDescrit->setTabChangesFocus(true);
    addLabel(grid, this, QStringLiteral("Problema Reportado:"), FXDescrit, row, 0)
        ->setAlignment(Qt::AlignTop);
    Command10 = new QPushButton(QStringLiteral("+"), this);
    Command10->setObjectName(QStringLiteral("Command10"));
    Command10->setAccessibleName(QStringLiteral("Lista de problemas"));
    Command10->setAutoDefault(false);
    grid->addWidget(FXDescrit, row, 1, 1, 3);
    grid->addWidget(Command10, row, 4, Qt::AlignTop);
    ++row;

    FXTecnico = new QComboBox(this);
    FXTecnico->setObjectName(QStringLiteral("FXTecnico"));
    FXTecnico->setEditable(true);
    FXTecnico->setInsertPolicy(QComboBox::NoInsert);
    addLabel(grid, this, QStringLiteral("Técnico:"), FXTecnico, row, 0);
    grid->addWidget(FXTecnico, row, 1);
    ++row;

    FXDescrit_Closed = new QPlainTextEdit(this);
    FXDescrit_Closed->setObjectName(QStringLiteral("FXDescrit_Closed"));
    FXDescrit_Closed->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FXDescrit_Closed->setTabChangesFocus(true);
    addLabel(grid, this, QStringLiteral("Notas Técnicas:"), FXDescrit_Closed, row, 0)
        ->setAlignment(Qt::AlignTop);
    Command11 = new QPushButton(QStringLiteral("+"), this);
    Command11->setObjectName(QStringLiteral("Command11"));
    Command11->setAccessibleName(QStringLiteral("Lista de soluções"));
    Command11->setAutoDefault(false);
    grid->addWidget(FXDescrit_Closed, row, 1, 1, 3);
    grid->addWidget(Command11, row, 4, Qt::AlignTop);
    ++row;

    FXDate_Closed = makePicker(this, "FXDate_Closed");
    addLabel(grid, this, QStringLiteral("Data Conclusão:"), FXDate_Closed, row, 0);
    grid->addWidget(FXDate_Closed, row, 1);
    FXClosed = new QCheckBox(QStringLiteral("Relatório Fechado"), this);
    FXClosed->setObjectName(QStringLiteral("FXClosed"));
    grid->addWidget(FXClosed, row, 2);
    ++row;

    FXDuracao = new QLineEdit(QStringLiteral("0"), this);
    FXDuracao->setObjectName(QStringLiteral("FXDuracao"));
    FXDuracao->setAlignment(Qt::AlignRight);
    auto *duracao = new QHBoxLayout;
    duracao->addWidget(FXDuracao);
    duracao->addWidget(new QLabel(QStringLiteral("Min."), this));
    addLabel(grid, this, QStringLiteral("Duração:"), FXDuracao, row, 0);
    grid->addLayout(duracao, row, 1);
    FXActivo = new QCheckBox(QStringLiteral("Contador Activado"), this);
    FXActivo->setObjectName(QStringLiteral("FXActivo"));
    grid->addWidget(FXActivo, row, 2);
    FXGarantia = new QCheckBox(QStringLiteral("Garantia"), this);
    FXGarantia->setObjectName(QStringLiteral("FXGarantia"));
    grid->addWidget(FXGarantia, row, 3);
    ++row;

    const QString reportLabels[3] = {QStringLiteral("Relatório de Abertura:"),
                                     QStringLiteral("Relatório de Status:"),
                                     QStringLiteral("Relatório de Encerramento:")};
    auto *reports = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        Command9[i] = new QPushButton(QStringLiteral("Enviar Email"), this);
        Command9[i]->setObjectName(QStringLiteral("Command9_%1").arg(i));
        Command9[i]->setAutoDefault(false);
        auto *label = new QLabel(reportLabels[i], this);
        label->setBuddy(Command9[i]);
        Command9[i]->setAccessibleName(reportLabels[i]);
        reports->addWidget(label);
        reports->addWidget(Command9[i]);
        connect(Command9[i], &QPushButton::clicked, this, [this, i] { Command9_Click(i); });
    }
    outer->addLayout(reports);

    auto *buttons = new QHBoxLayout;
    Command4 = new QPushButton(QStringLiteral("Apagar"), this);
    Command4->setObjectName(QStringLiteral("Command4"));
    Command4->setAutoDefault(false);
    Command1 = new QPushButton(QStringLiteral("OK"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setDefault(true);
    Command2 = new QPushButton(QStringLiteral("&Cancelar"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setAutoDefault(false);
    buttons->addWidget(Command4);
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    outer->addLayout(buttons);

    Command3 = hiddenButton(this, "Command3", QStringLiteral("Novo"));
    Command14 = hiddenButton(this, "Command14", QStringLiteral("Abrir"));
    Command12 = hiddenButton(this, "Command12", QStringLiteral("Cartas"));
    Command13 = hiddenButton(this, "Command13", QStringLiteral("Envel."));
    Command6 = hiddenButton(this, "Command6", QStringLiteral("Terminal"));
    Command7 = hiddenButton(this, "Command7", QStringLiteral("Status"));
    connect(Command3, &QPushButton::clicked, this, [this] { Toolbar5_ButtonClick(QStringLiteral("Novo")); });
    connect(Command14, &QPushButton::clicked, this,
            [this] { Toolbar5_ButtonClick(QStringLiteral("Abrir")); });
    connect(Command12, &QPushButton::clicked, this,
            [this] { Toolbar5_ButtonClick(QStringLiteral("Cartas")); });
    connect(Command13, &QPushButton::clicked, this,
            [this] { Toolbar5_ButtonClick(QStringLiteral("Envol")); });
    connect(Command6, &QPushButton::clicked, this,
            [this] { Toolbar5_ButtonClick(QStringLiteral("Terminal")); });
    connect(Command7, &QPushButton::clicked, this,
            [this] { Toolbar5_ButtonClick(QStringLiteral("Status")); });

    connect(Command1, &QPushButton::clicked, this, &frmPedido::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmPedido::Command2_Click);
    connect(Command4, &QPushButton::clicked, this, &frmPedido::Command4_Click);
    connect(Command10, &QPushButton::clicked, this, &frmPedido::Command10_Click);
    connect(Command11, &QPushButton::clicked, this, &frmPedido::Command11_Click);
    connect(FXClosed, &QCheckBox::clicked, this, &frmPedido::FXClosed_Click);
    connect(FXActivo, &QCheckBox::clicked, this, &frmPedido::FXActivo_Click);
    connect(FXCliente_Main_ID, &QComboBox::activated, this, &frmPedido::FXCliente_Main_ID_Click);

    auto *save = new QShortcut(QKeySequence::Save, this);
    connect(save, &QShortcut::activated, this, &frmPedido::Command1_Click);

    for (QWidget *w : {static_cast<QWidget *>(FXCliente_Main_ID), static_cast<QWidget *>(FXUtilizador_ID),
                       static_cast<QWidget *>(FXTipo_ID), static_cast<QWidget *>(FXTecnico),
                       static_cast<QWidget *>(FXDate_Closed), static_cast<QWidget *>(FXDescrit),
                       static_cast<QWidget *>(FXDescrit_Closed)})
        w->installEventFilter(this);
    for (QDateTimeEdit *picker : {FXDate_Agendado, FXDate_Closed}) {
        picker->installEventFilter(this);
        if (auto *edit = picker->findChild<QLineEdit *>())
            edit->installEventFilter(this);
    }

    QWidget *order[] = {FXTipo,           FXPrioridade_ID,   FXTipo_ID,   FXDate_Agendado,  FXDate_Reported,
                        FXDate_For_Close, FXCliente_Main_ID, FXTerceiros, FXUtilizador_ID,  Toolbar5,
                        FXDescrit,        Command10,         FXTecnico,   FXDescrit_Closed, Command11,
                        FXDate_Closed,    FXClosed,          FXDuracao,   FXActivo,         FXGarantia,
                        Command9[0],      Command9[1],       Command9[2], Command1,         Command2,
                        Command4};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    refreshActions();
}

void frmPedido::buildToolbar()
{
    Toolbar5 = new QToolBar(this);
    Toolbar5->setObjectName(QStringLiteral("Toolbar5"));
    Toolbar5->setIconSize(QSize(16, 16));
    for (const ToolKey &k : kToolKeys) {
        const QString key = QString::fromLatin1(k.key);
        const QString tip = QString::fromUtf8(k.tip);
        QAction *action = Toolbar5->addAction(
            QIcon(QStringLiteral(":/editor/%1.svg").arg(QString::fromLatin1(k.icon))), key);
        action->setObjectName(key);
        action->setToolTip(tip);
        if (QWidget *button = Toolbar5->widgetForAction(action))
            button->setObjectName(QStringLiteral("Toolbar5_") + key);
        connect(action, &QAction::triggered, this, [this, key] { Toolbar5_ButtonClick(key); });
        m_toolbar.insert(key, action);
    }
    applyTooltipNames(Toolbar5);
}

void frmPedido::refreshActions()
{
    for (auto it = m_toolbar.cbegin(); it != m_toolbar.cend(); ++it) {
        const QString &key = it.key();
        bool available = true;
        if (key == QLatin1String("Carta"))
            available = editorAction(QStringLiteral("Carta")) || editorAction(QStringLiteral("Cartas"));
        else if (key != QLatin1String("Consumo") && key != QLatin1String("Limite"))
            available = editorAction(key) != nullptr;
        it.value()->setEnabled(available);
    }
    for (int i = 0; i < 3; ++i)
        Command9[i]->setEnabled(editorAction(QStringLiteral("Email%1").arg(i)) != nullptr);
}

Connection &frmPedido::cn()
{
    if (!Main)
        throw OrvaneError(91, QStringLiteral("Object variable or With block variable not set"));
    return Main->cnLic();
}

bool frmPedido::Load()
{
    refreshActions();
    Fill();
    if (m_discarded)
        return false;
    SetComboDropDown(FXPrioridade_ID, 25, 2.0);
    m_draftTimer->start();
    return true;
}

void frmPedido::adoptDraft(std::unique_ptr<RequestDraft> draft, const QJsonObject &content)
{
    m_draft = std::move(draft);
    m_pendingDraft = content;
}

void frmPedido::Fill()
{
    guarded(proc("Fill"), [&] {
        FXPrioridade_ID->clear();
        FXPrioridade_ID->addItem(QStringLiteral("Prioridade Baixa"), 1);
        FXPrioridade_ID->addItem(QStringLiteral("Prioridade Média"), 2);
        FXPrioridade_ID->addItem(QStringLiteral("Prioridade Máxima (Urgente)"), 3);
        FXPrioridade_ID->setCurrentIndex(-1);

        FXTipo->clear();
        FXTipo->addItems(RequestKinds::texts());
        FXTipo->setCurrentIndex(0);

        if (Assist_ID != 0) {
            m_loaded = RequestStore(cn()).readRow(Assist_ID);
            if (m_loaded.found) {
                const RequestRow &row = m_loaded;
                const auto field = [&](const char *name) { return row.value(QString::fromLatin1(name)); };
                const auto addOwn = [&](QComboBox *combo, const char *name, const char *id) {
                    const QVariant text = field(name);
                    if (!text.isNull())
                        combo->addItem(text.toString(), field(id));
                };
                addOwn(FXCliente_Main_ID, "cliente", "cliente_main_id");
                if (!field("cliente").isNull())
                    FillContacto(field("cliente_main_id").toInt());
                addOwn(FXUtilizador_ID, "utilizador", "utilizador_id");
                addOwn(FXTipo_ID, "tipo", "tipo_id");
                // Qt selects an added first entry; the values below decide the selection.
                FXCliente_Main_ID->setCurrentIndex(-1);
                FXUtilizador_ID->setCurrentIndex(-1);
                FXTipo_ID->setCurrentIndex(-1);

                const QVariant cliente = field("cliente_main_id");
                if (!cliente.isNull())
                    Cliente_Main_ID = cliente.toInt();

                SetControlValue(FXDate_Agendado, field("date_agendado"), FieldGeneral);
                SetControlValue(FXDate_Reported, field("date_reported"), FieldGeneral);
                SetControlValue(FXCliente_Main_ID, cliente, FieldNumber2);
                SetControlValue(FXTipo_ID, field("tipo_id"), FieldNumber2);
                SetControlValue(FXUtilizador_ID, field("utilizador_id"), FieldNumber2);
                SetControlValue(FXDescrit, field("descrit"), FieldText);
                SetControlValue(FXTecnico, field("tecnico"), FieldText);
                SetControlValue(FXDescrit_Closed, field("descrit_closed"), FieldGeneral);
                SetControlValue(FXDate_Closed, field("date_closed"), FieldGeneral);
                SetControlValue(FXDuracao, field("duracao"), FieldNumber2);
                SetControlValue(FXGarantia, field("garantia"), FieldGeneral);
                SetControlValue(FXClosed, field("closed"), FieldGeneral);
                SetControlValue(FXTerceiros, field("terceiros"), FieldGeneral);
                SetControlValue(FXDate_For_Close, field("date_for_close"), FieldGeneral);
                SetControlValue(FXActivo, field("activo"), FieldGeneral);
                SetControlValue(FXPrioridade_ID, field("prioridade_id"), FieldNumber2);

                FXActivo->setEnabled(!FXClosed->isChecked());
                FXTipo->setCurrentIndex(RequestKinds::fromFlags(field("remote"), field("internet"),
                                                                field("presente"), field("software")));

                FXAssist_ID->setText(QStringLiteral("Pedido Nº ") + field("assist_id").toString());
                const auto created = dateValue(field("date_created"));
                FXDate_Created->setText(created ? created->toString(QStringLiteral("dd-MM-yyyy HH:mm"))
                                                : QString());
            }
        } else if (!m_pendingDraft) {
            frmPedidoNovo chooser(this);
            runModal(chooser);
            if (chooser.Cancelar) {
                discard();
                return;
            }
            if (chooser.FXTipo->currentIndex() >= 0)
                FXTipo->setCurrentIndex(chooser.FXTipo->currentIndex());
        }
        if (Assist_ID == 0) {
            const QDateTime now = clock().now();
            setPicker(FXDate_Reported, now);

            if (Cliente_Main_ID != 0) {
                Recordset rs = cn().execute(
                    QStringLiteral("SELECT cliente_main_id, descrit, prazo_resposta FROM tbClients_Main "
                                   "WHERE cliente_main_id = ") +
                    QString::number(Cliente_Main_ID));
                if (!rs.eof()) {
                    FXCliente_Main_ID->addItem(rs.field(QStringLiteral("descrit")).toString(),
                                               rs.field(QStringLiteral("cliente_main_id")));
                    FXCliente_Main_ID->setCurrentIndex(FXCliente_Main_ID->count() - 1);
                    if (const auto deadline =
                            RequestRules::presetDeadline(now, rs.field(QStringLiteral("prazo_resposta"))))
                        setPicker(FXDate_For_Close, *deadline);
                }
                rs.close();
            }

            Command4->hide();
            FXAssist_ID->setText(QStringLiteral("Pedido Nº (Novo)"));
            FXDate_Created->setText(now.toString(QStringLiteral("dd-MM-yyyy HH:mm")));
        }

        PaintDuracao();
        QCoreApplication::processEvents();
        PaintClosed();

        takeSnapshot();
        if (m_pendingDraft) {
            applyDraft(*m_pendingDraft);
            m_pendingDraft.reset();
        } else if (Assist_ID != 0 && !m_reloading) {
            offerDraft();
        }
    });
}

void frmPedido::FillContacto(int clienteId)
{
    guarded(proc("FillContacto"), [&] {
        if (clienteId == 0) {
            FXContacto->hide();
            return;
        }
        Recordset rs =
            cn().execute(QStringLiteral("SELECT contacto FROM vwClients_Main WHERE cliente_main_id = ") +
                         QString::number(clienteId));
        const QVariant contacto = rs.eof() ? QVariant() : rs.field(QStringLiteral("contacto"));
        rs.close();
        if (contacto.isNull()) {
            FXContacto->hide();
            return;
        }
        SetControlValue(FXContacto, contacto, FieldGeneral);
        FXContacto->show();
    });
}

void frmPedido::FXCliente_Main_ID_Click()
{
    if (!isVisible())
        return;
    guarded(proc("FXCliente_Main_ID_Click"), [&] {
        if (FXCliente_Main_ID->count() == 0 || FXCliente_Main_ID->currentIndex() < 0) {
            FillContacto(0);
            return;
        }
        const int id = FXCliente_Main_ID->currentData().toInt();
        if (id == Cliente_Main_ID)
            return;
        FXUtilizador_ID->clear();
        Cliente_Main_ID = id;
        Recordset rs = cn().execute(
            QStringLiteral("SELECT contrato, prazo_resposta FROM tbClients_Main WHERE cliente_main_id = ") +
            QString::number(id));
        if (!rs.eof())
            setPicker(FXDate_For_Close, RequestRules::deadlineOnCustomerChange(
                                            pickerRaw(FXDate_Reported), rs.field(QStringLiteral("contrato")),
                                            rs.field(QStringLiteral("prazo_resposta"))));
        rs.close();
        FillContacto(id);
        Image1->show();
        Image2->show();
        Label2->setText(QStringLiteral("Relatório de Produção"));
        PaintClosed();
    });
}

void frmPedido::FXCliente_Main_ID_GotFocus()
{
    guarded(proc("FXCliente_Main_ID_GotFocus", true), [&] {
        const QString sql =
            QStringLiteral("SELECT cliente_main_id, descrit FROM tbClients_Main ORDER BY descrit");
        if (FXCliente_Main_ID->count() == 0) {
            refill(FXCliente_Main_ID, sql, QStringLiteral("descrit"), QStringLiteral("cliente_main_id"),
                   cn());
        } else if (FXCliente_Main_ID->count() == 1) {
            const QVariant id = FXCliente_Main_ID->currentData();
            refill(FXCliente_Main_ID, sql, QStringLiteral("descrit"), QStringLiteral("cliente_main_id"),
                   cn());
            reselect(FXCliente_Main_ID, id);
        }
    });
    SetComboDropDown(FXCliente_Main_ID, 25, 1.0);
}

void frmPedido::FXUtilizador_ID_GotFocus()
{
    guarded(proc("FXUtilizador_ID_GotFocus", true), [&] {
        if (FXCliente_Main_ID->currentIndex() < 0 || FXUtilizador_ID->count() > 1)
            return;
        const QString sql =
            QStringLiteral("SELECT utilizador_id, descrit FROM tbUtilizadores WHERE cliente_main_id = ") +
            ControlSqlValue(FXCliente_Main_ID, FieldNumber2) + QStringLiteral(" ORDER BY descrit");
        const QVariant id = FXUtilizador_ID->currentData();
        refill(FXUtilizador_ID, sql, QStringLiteral("descrit"), QStringLiteral("utilizador_id"), cn());
        reselect(FXUtilizador_ID, id);
    });
    SetComboDropDown(FXUtilizador_ID, 25, 1.0);
}

void frmPedido::FXTipo_ID_GotFocus()
{
    guarded(proc("FXTipo_ID_GotFocus", true), [&] {
        const QVariant id = FXTipo_ID->currentData();
        refill(FXTipo_ID,
               QStringLiteral("SELECT tipo_id, descrit FROM tbAssist_Tipos WHERE ") +
                   RequestKinds::typeFilter(FXTipo->currentIndex()) + QStringLiteral(" ORDER BY descrit"),
               QStringLiteral("descrit"), QStringLiteral("tipo_id"), cn());
        if (id.toInt() != 0)
            reselect(FXTipo_ID, id);
    });
    SetComboDropDown(FXTipo_ID, 25, 1.0);
}

void frmPedido::FXTecnico_GotFocus()
{
    guarded(proc("FXTecnico_GotFocus", true), [&] {
        if (FXTecnico->count() != 0)
            return;
        const QString typed = FXTecnico->currentText();
        FXTecnico->clear();
        Recordset rs = cn().execute(QStringLiteral("SELECT username FROM tbUsers WHERE cliente_main_id = 0 "
                                                   "or cliente_main_id is null ORDER BY username"));
        for (; !rs.eof(); rs.moveNext()) {
            const QVariant name = rs.field(QStringLiteral("username"));
            if (!name.isNull() && !name.toString().isEmpty())
                FXTecnico->addItem(name.toString());
        }
        rs.close();
        FXTecnico->setCurrentIndex(FXTecnico->findText(typed));
        // A name typed by hand that is not a technician's stays as it was.
        FXTecnico->setEditText(typed);
    });
    SetComboDropDown(FXTecnico, 25, 1.0);
}

void frmPedido::FXDate_Agendado_DblClick()
{
    setPicker(FXDate_Agendado, clock().now().addDays(1));
}

void frmPedido::FXDate_Closed_DblClick()
{
    setPicker(FXDate_Closed, QDateTime(clock().now().date(), QTime(0, 0)));
}

bool frmPedido::FXDate_Closed_Validate()
{
    bool accepted = true;
    guarded(proc("FXDate_Closed_Validate"), [&] {
        // The no-date value is not a closing date; refusing it would trap the focus.
        const QDateTime closed = pickerValue(FXDate_Closed);
        if (!closed.isValid())
            return;
        const auto start = RequestStore(cn()).renovationStart(Cliente_Main_ID);
        if (start && closed < *start) {
            accepted = false;
            ui().message(
                QStringLiteral("Não é possivel fechar este registo com a data indicada. A data de inicio da "
                               "renovação contratual é ") +
                    QLocale().toString(start->date(), QLocale::ShortFormat),
                MsgIcon::Information, kAppTitle);
        }
    });
    return accepted;
}

void frmPedido::PaintClosed()
{
    guarded(proc("PaintClosed"), [&] {
        const auto period = RequestStore(cn()).period(Cliente_Main_ID);
        if (!period || !period->dataRenova)
            return;
        if (pickerRaw(FXDate_Closed) < *period->dataRenova && FXClosed->isChecked()) {
            for (QWidget *w : {static_cast<QWidget *>(FXDate_Reported), static_cast<QWidget *>(FXDate_Closed),
                               static_cast<QWidget *>(FXClosed), static_cast<QWidget *>(FXGarantia),
                               static_cast<QWidget *>(FXActivo)})
                w->setEnabled(false);
            lockControl(FXCliente_Main_ID);
            lockControl(FXUtilizador_ID);
            lockControl(FXDuracao);
        }
        if (RequestRules::limitReached(period->consumo)) {
            Image1->hide();
            Image2->hide();
            Label2->setText(
                QStringLiteral("Relatório de Produção - LIMITE DE HORAS CONTRATADAS FOI ATINGIDO."));
        }
    });
}

void frmPedido::lockControl(QWidget *control)
{
    control->setProperty(kLockedProperty, true);
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        edit->setReadOnly(true);
    else
        control->installEventFilter(this);
    setBackground(control, QPalette::Button);
}

bool frmPedido::isLocked(const QWidget *control)
{
    return control->property(kLockedProperty).toBool();
}

void frmPedido::PaintDuracao()
{
    const bool readOnly = FXActivo->isChecked() || isLocked(FXDuracao);
    FXDuracao->setReadOnly(readOnly);
    setBackground(FXDuracao, readOnly ? QPalette::Button : QPalette::Base);
    if (!readOnly)
        FXDuracao->setPalette(QPalette());
}

void frmPedido::FXActivo_Click()
{
    guarded(proc("FXActivo_Click"), [&] {
        if (Assist_ID == 0) {
            ui().message(QStringLiteral("Grave primeiro este registo antes de enviar o relatório."),
                         MsgIcon::Information, kAppTitle);
            FXActivo->setChecked(false);
            return;
        }
        WorkCounter counter(cn(), Main ? Main->userName() : QString());
        if (const auto total = counter.editorToggle(Assist_ID, FXActivo->isChecked())) {
            // Booked here: the new total is the loaded one, and a duration typed before the
            // counter ran stays the technician's change on top of it.
            const qint64 typed = ownDurationChange();
            FXDuracao->setText(QString::number(*total + typed));
            m_loaded.values.insert(QStringLiteral("duracao"), *total);
            m_loadedForm.duracao = QString::number(*total);
        }
        if (Main)
            Main->Fill_Working();
        PaintDuracao();
    });
}

void frmPedido::FXClosed_Click()
{
    if (!isVisible())
        return;
    guarded(proc("FXClosed_Click"), [&] {
        const auto check = RequestRules::closeCheck(FXClosed->isChecked(), FXActivo->isChecked(),
                                                    FXDescrit_Closed->toPlainText(), FXDuracao->text());
        switch (check.refusal) {
        case RequestRules::CloseCheck::CounterRunning:
            ui().message(
                QStringLiteral("Não é possivel fechar este registo enquando tiver o contador activo."),
                MsgIcon::Information, kAppTitle);
            FXClosed->setChecked(false);
            return;
        case RequestRules::CloseCheck::NoNotes:
            ui().message(QStringLiteral("Não é possivel fechar este registo sem indicar as notas técnicas."),
                         MsgIcon::Information, kAppTitle);
            FXClosed->setChecked(false);
            focusIfVisible(FXDescrit_Closed);
            return;
        case RequestRules::CloseCheck::None:
            break;
        }
        if (check.setDateClosed)
            setPicker(FXDate_Closed, clock().now());
        if (FXDuracao->text() != check.duracao)
            FXDuracao->setText(check.duracao);
        FXActivo->setEnabled(check.activoEnabled);
    });
}

RequestForm frmPedido::readForm() const
{
    RequestForm f;
    f.cliente = ControlSqlValue(FXCliente_Main_ID, FieldNumber2);
    f.tipo = ControlSqlValue(FXTipo_ID, FieldNumber2);
    f.utilizador = ControlSqlValue(FXUtilizador_ID, FieldNumber2);
    f.prioridade = ControlSqlValue(FXPrioridade_ID, FieldNumber2);
    f.dateReported = pickerValue(FXDate_Reported);
    f.dateAgendado = pickerValue(FXDate_Agendado);
    f.dateForClose = pickerValue(FXDate_For_Close);
    f.dateClosed = pickerValue(FXDate_Closed);
    f.descrit = storedText(FXDescrit);
    f.descritClosed = storedText(FXDescrit_Closed);
    f.tecnico = FXTecnico->currentText();
    f.duracao = FXDuracao->text();
    f.closed = FXClosed->isChecked();
    f.terceiros = FXTerceiros->isChecked();
    f.garantia = FXGarantia->isChecked();
    f.kind = FXTipo->currentIndex();
    return f;
}

void frmPedido::Command1_Click()
{
    guarded(proc("Command1_Click"), [&] { save(); });
}

bool frmPedido::save()
{
    {
        BusyCursor busy;
        const auto problem =
            RequestRules::checkSave(FXCliente_Main_ID->currentIndex() >= 0, FXDuracao->text(),
                                    FXTecnico->currentText(), FXTipo_ID->currentIndex() >= 0);
        if (problem != RequestRules::SaveProblem::None) {
            busy.release();
            ui().message(RequestRules::saveMessage(problem), MsgIcon::Information, windowTitle());
            focusIfVisible(
                problem == RequestRules::SaveProblem::NoCustomer  ? static_cast<QWidget *>(FXCliente_Main_ID)
                : problem == RequestRules::SaveProblem::NoTecnico ? static_cast<QWidget *>(FXTecnico)
                                                                  : static_cast<QWidget *>(FXTipo_ID));
            return false;
        }
        if (!FXDuracao->text().trimmed().isEmpty() && !RequestRules::durationMinutes(FXDuracao->text())) {
            busy.release();
            ui().message(QStringLiteral("O valor de \"Duração\" tem de ser um número de minutos (por exemplo "
                                        "90, e não 1h30)."),
                         MsgIcon::Information, windowTitle());
            focusIfVisible(FXDuracao);
            return false;
        }
    }

    const RequestForm form = readForm();
    if (Assist_ID == 0) {
        insertNew(form);
    } else {
        RequestStore::SaveResult result;
        {
            BusyCursor busy;
            result = RequestStore(cn()).saveExisting(Assist_ID, m_loaded, m_loadedForm, form, false);
        }
        if (result.kind == RequestStore::SaveResult::Conflict) {
            frmConflito conflict(Assist_ID, result, this);
            runModal(conflict);
            switch (conflict.choice) {
            case frmConflito::Choice::BackToEditing:
                return false;
            case frmConflito::Choice::Reload:
                reloadKeeping(form);
                return false;
            case frmConflito::Choice::Overwrite:
                break;
            }
            BusyCursor busy;
            result = RequestStore(cn()).saveExisting(Assist_ID, m_loaded, m_loadedForm, form, true);
        }
        if (result.kind == RequestStore::SaveResult::Deleted) {
            if (!ui().question(QStringLiteral("O pedido Nº %1 foi apagado depois de o abrir, noutro posto ou "
                                              "noutra janela.\n\nDeseja gravar o que escreveu como um novo "
                                              "pedido?")
                                   .arg(Assist_ID),
                               MsgIcon::Question, windowTitle(), true))
                return false;
            insertNew(form);
        } else {
            m_loaded = result.row;
            showTotal(m_loaded.value(QStringLiteral("duracao")));
            takeSnapshot();
            if (Main)
                Main->Fill_Assist(Assist_ID);
        }
    }
    discardDraft();

    RequestStore store(cn());
    if (store.justificationMissing(Assist_ID) && Image1->isHidden()) {
        frmLimite limite(cn(), this);
        limite.Cliente_Main_ID = Cliente_Main_ID;
        limite.Assist_ID = Assist_ID;
        limite.Load();
        runModal(limite);
        if (limite.Cancelar) {
            ui().message(
                QStringLiteral(
                    "Tem de indicar uma das opções para a justificação do limite de horas atingido."),
                MsgIcon::Information, kAppTitle);
            return true;
        }
    }

    const bool closing = FXClosed->isChecked();
    switch (store.reportState(Assist_ID, closing)) {
    case RequestStore::ReportState::NoRow:
    case RequestStore::ReportState::AlreadySent:
        discard();
        return true;
    case RequestStore::ReportState::NotSent:
        break;
    }
    const QString text =
        (closing ? QStringLiteral("Ainda não foi enviado o relatório de encerramento ao cliente.")
                 : QStringLiteral("Ainda não foi enviado o relatório de abertura ao cliente.")) +
        QStringLiteral("\n\r\n\r") + QStringLiteral("Deseja enviar por email este relatório agora?");
    const QString title =
        closing ? QStringLiteral("Relatório de Encerramento?") : QStringLiteral("Relatório de Abertura?");
    if (ui().question(text, MsgIcon::Question, title, true))
        runAction(closing ? QStringLiteral("Email2") : QStringLiteral("Email0"));
    else
        discard();
    return true;
}

void frmPedido::insertNew(const RequestForm &form)
{
    BusyCursor busy;
    RequestStore store(cn());
    // The number is known once the insert is committed: a failed save leaves it 0, so the
    // next OK inserts once.
    Assist_ID = store.insertNew(form);
    FXAssist_ID->setText(QStringLiteral("Pedido Nº ") + QString::number(Assist_ID));
    Command4->hide();
    // Saved as the window shows it, whatever fails from here on.
    takeSnapshot();
    m_loaded = store.readRow(Assist_ID);
    if (Main)
        Main->Fill_Assist(Assist_ID);
}

void frmPedido::showTotal(const QVariant &total)
{
    const auto minutes = numberValue(total);
    if (!minutes || RequestRules::durationMinutes(FXDuracao->text()) == qRound64(*minutes))
        return;
    SetControlValue(FXDuracao, total, FieldNumber2);
}

void frmPedido::takeSnapshot()
{
    m_loadedForm = readForm();
    m_haveSnapshot = true;
}

bool frmPedido::hasUnsavedChanges() const
{
    return m_haveSnapshot && !m_discarded && !RequestRules::sameForm(readForm(), m_loadedForm);
}

qint64 frmPedido::ownDurationChange() const
{
    const auto now = RequestRules::durationMinutes(FXDuracao->text());
    if (!now)
        return 0;
    return *now - RequestRules::durationMinutes(m_loadedForm.duracao).value_or(0);
}

void frmPedido::reloadKeeping(const RequestForm &typed)
{
    // What the technician wrote in the text fields goes to the clipboard, to paste back.
    struct Text {
        const char *label;
        QString RequestForm::*field;
    };
    const Text texts[] = {{"Problema Reportado", &RequestForm::descrit},
                          {"Notas Técnicas", &RequestForm::descritClosed},
                          {"Técnico", &RequestForm::tecnico}};
    QStringList kept;
    for (const Text &t : texts) {
        QString mine = typed.*t.field;
        if (mine == m_loadedForm.*t.field || mine.trimmed().isEmpty())
            continue;
        mine.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        kept << QString::fromUtf8(t.label) + QStringLiteral(":\n") + mine;
    }
    if (!kept.isEmpty())
        QGuiApplication::clipboard()->setText(kept.join(QStringLiteral("\n\n")));

    m_reloading = true;
    FXCliente_Main_ID->clear();
    FXUtilizador_ID->clear();
    FXTipo_ID->clear();
    Fill();
    m_reloading = false;
    ui().message(kept.isEmpty()
                     ? QStringLiteral("O pedido foi recarregado com as alterações feitas entretanto.")
                     : QStringLiteral("O pedido foi recarregado com as alterações feitas entretanto. O "
                                      "texto que escreveu foi copiado para a área de transferência, "
                                      "para o colar onde precisar."),
                 MsgIcon::Information, windowTitle());
}

void frmPedido::Command2_Click()
{
    leave();
}

void frmPedido::reject()
{
    leave();
}

void frmPedido::leave()
{
    if (m_discarded)
        return;
    if (!hasUnsavedChanges()) {
        discardDraft();
        discard();
        return;
    }
    QMessageBox box(QMessageBox::Question, windowTitle(),
                    QStringLiteral("Este pedido tem alterações que não foram gravadas.\n\nDeseja gravá-las?"),
                    QMessageBox::NoButton, this);
    QPushButton *yes = box.addButton(QStringLiteral("&Sim"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("&Não"), QMessageBox::NoRole);
    QPushButton *cancel = box.addButton(QStringLiteral("&Cancelar"), QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(cancel);
    runModal(box);
    if (box.clickedButton() == no) {
        discardDraft();
        discard();
    } else if (box.clickedButton() == yes) {
        // As "OK": the save closes the editor, or keeps it open for what it still asks.
        Command1_Click();
    }
}

void frmPedido::Command4_Click()
{
    guarded(proc("Command4_Click"), [&] {
        if (!ui().question(QStringLiteral("Tem a certeza que pretende apagar este registo?"),
                           MsgIcon::Question, QStringLiteral("Remover Registo"), false))
            return;
        const auto refuse = [&](const QString &text) {
            ui().message(text, MsgIcon::Information, windowTitle());
        };
        if (Cliente_Main_ID == 0) {
            refuse(QStringLiteral("Este ficheiro ainda nao foi gravado. Não pode apagar este registo."));
            return;
        }
        if (FXClosed->isChecked()) {
            refuse(QStringLiteral("Não é possível apagar este registo porque o pedido ja está fechado."));
            return;
        }
        if (Assist_ID == 0) {
            refuse(QStringLiteral("Não é possivel apagar este registo."));
            return;
        }
        RequestStore(cn()).remove(Assist_ID);
        if (Main) {
            Main->Fill_Working();
            Main->Fill_Assist(0);
        }
        discardDraft();
        discard();
    });
}

void frmPedido::Command10_Click()
{
    guarded(proc("Command10_Click", true), [&] {
        auto *list = new frmLista(this);
        list->MainForm = this;
        list->OpType = 1;
        list->Load();
        list->show();
    });
}

void frmPedido::Command11_Click()
{
    guarded(proc("Command11_Click", true), [&] {
        auto *list = new frmLista(this);
        list->MainForm = this;
        list->OpType = 2;
        list->Load();
        list->show();
    });
}

bool frmPedido::requireCustomer()
{
    if (FXCliente_Main_ID->currentIndex() >= 0)
        return true;
    ui().message(QStringLiteral("Tem de indicar o cliente primeiro."), MsgIcon::Information, kAppTitle);
    return false;
}

void frmPedido::Toolbar5_ButtonClick(const QString &key)
{
    guarded(proc("Toolbar5_ButtonClick"), [&] {
        if (key == QLatin1String("Consumo")) {
            auto *window = new frmConsumo(cn(), this);
            window->setAttribute(Qt::WA_DeleteOnClose);
            window->Cliente_Main_ID = Cliente_Main_ID;
            window->Load();
            window->show();
        } else if (key == QLatin1String("Limite")) {
            frmLimite limite(cn(), this);
            limite.Cliente_Main_ID = Cliente_Main_ID;
            limite.Assist_ID = Assist_ID;
            limite.Load();
            runModal(limite);
        } else if (key == QLatin1String("Novo")) {
            if (requireCustomer())
                runAction(key);
        } else if (key == QLatin1String("Abrir")) {
            if (!requireCustomer())
                return;
            if (FXUtilizador_ID->currentIndex() < 0) {
                ui().message(QStringLiteral("Tem de indicar primeiro o utilizador."), MsgIcon::Information,
                             windowTitle());
                focusIfVisible(FXUtilizador_ID);
                return;
            }
            runAction(key);
        } else if (key == QLatin1String("Carta")) {
            struct Flag {
                bool &on;
                explicit Flag(bool &f) : on(f) { on = true; }
                ~Flag() { on = false; }
            } single(m_singleUserLetters);
            runAction(editorAction(key) ? key : QStringLiteral("Cartas"));
        } else {
            runAction(key);
        }
    });
}

void frmPedido::Command9_Click(int index)
{
    runAction(QStringLiteral("Email%1").arg(index));
}

void frmPedido::launchTerminal()
{
    runAction(QStringLiteral("Terminal"));
}

void frmPedido::runAction(const QString &key)
{
    if (const EditorAction *action = editorAction(key))
        (*action)(*this);
}

void frmPedido::focusIfVisible(QWidget *control)
{
    if (isVisible())
        control->setFocus(Qt::OtherFocusReason);
}

void frmPedido::discard()
{
    m_discarded = true;
    hide();
    deleteLater();
}

void frmPedido::closeEvent(QCloseEvent *event)
{
    // The close box, as "&Cancelar": the editor goes by discard(), or stays when asked to.
    if (m_discarded) {
        event->accept();
        return;
    }
    event->ignore();
    leave();
}

RequestDraft &frmPedido::draft()
{
    if (!m_draft)
        m_draft = std::make_unique<RequestDraft>(RequestDraft::keyOf(cn().connectionString()));
    return *m_draft;
}

void frmPedido::discardDraft()
{
    if (m_draft)
        m_draft->remove();
    m_lastDraft = QJsonObject();
}

void frmPedido::writeDraft()
{
    if (!Main || m_discarded || !m_haveSnapshot)
        return;
    if (!hasUnsavedChanges()) {
        discardDraft();
        return;
    }
    const QJsonObject content = draftContent();
    RequestDraft &d = draft();
    if (content == m_lastDraft && d.exists())
        return;
    if (d.write(Assist_ID, content))
        m_lastDraft = content;
}

void frmPedido::offerDraft()
{
    if (!Main)
        return;
    auto found = draft().adoptOrphan(Assist_ID);
    if (!found)
        return;
    const QString question =
        QStringLiteral("Existe um rascunho deste pedido, escrito em %1, com alterações que não foram "
                       "gravadas.\n\nDeseja recuperá-lo?")
            .arg(found->written.toString(QStringLiteral("dd-MM-yyyy HH:mm")));
    if (ui().question(question, MsgIcon::Question, windowTitle(), true))
        applyDraft(found->content);
    else
        discardDraft();
}

QJsonObject frmPedido::draftContent() const
{
    const auto combo = [](const QComboBox *c) -> QJsonValue {
        if (c->currentIndex() < 0)
            return QJsonValue();
        return QJsonObject{{QStringLiteral("id"), c->currentData().toString()},
                           {QStringLiteral("text"), c->currentText()}};
    };
    const auto picker = [](const QDateTimeEdit *p) {
        return pickerRaw(p).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    };
    return QJsonObject{
        {QStringLiteral("assist_id"), Assist_ID},
        {QStringLiteral("kind"), FXTipo->currentIndex()},
        {QStringLiteral("cliente"), combo(FXCliente_Main_ID)},
        {QStringLiteral("utilizador"), combo(FXUtilizador_ID)},
        {QStringLiteral("tipo"), combo(FXTipo_ID)},
        {QStringLiteral("prioridade"), combo(FXPrioridade_ID)},
        {QStringLiteral("date_reported"), picker(FXDate_Reported)},
        {QStringLiteral("date_agendado"), picker(FXDate_Agendado)},
        {QStringLiteral("date_for_close"), picker(FXDate_For_Close)},
        {QStringLiteral("date_closed"), picker(FXDate_Closed)},
        {QStringLiteral("descrit"), FXDescrit->toPlainText()},
        {QStringLiteral("descrit_closed"), FXDescrit_Closed->toPlainText()},
        {QStringLiteral("tecnico"), FXTecnico->currentText()},
        {QStringLiteral("duracao"), FXDuracao->text()},
        {QStringLiteral("closed"), FXClosed->isChecked()},
        {QStringLiteral("terceiros"), FXTerceiros->isChecked()},
        {QStringLiteral("garantia"), FXGarantia->isChecked()},
    };
}

void frmPedido::applyDraft(const QJsonObject &o)
{
    const auto combo = [](QComboBox *c, const QJsonValue &v) {
        if (!v.isObject()) {
            c->setCurrentIndex(-1);
            return;
        }
        const QString id = v.toObject().value(QStringLiteral("id")).toString();
        for (int i = 0; i < c->count(); ++i) {
            if (c->itemData(i).toString() == id) {
                c->setCurrentIndex(i);
                return;
            }
        }
        c->addItem(v.toObject().value(QStringLiteral("text")).toString(), id.toLongLong());
        c->setCurrentIndex(c->count() - 1);
    };
    const auto picker = [](QDateTimeEdit *p, const QJsonValue &v) {
        const QDateTime dt = QDateTime::fromString(v.toString(), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        if (dt.isValid())
            setPicker(p, dt);
    };
    FXTipo->setCurrentIndex(o.value(QStringLiteral("kind")).toInt(FXTipo->currentIndex()));
    combo(FXCliente_Main_ID, o.value(QStringLiteral("cliente")));
    if (FXCliente_Main_ID->currentIndex() >= 0)
        Cliente_Main_ID = FXCliente_Main_ID->currentData().toInt();
    combo(FXUtilizador_ID, o.value(QStringLiteral("utilizador")));
    combo(FXTipo_ID, o.value(QStringLiteral("tipo")));
    combo(FXPrioridade_ID, o.value(QStringLiteral("prioridade")));
    picker(FXDate_Reported, o.value(QStringLiteral("date_reported")));
    picker(FXDate_Agendado, o.value(QStringLiteral("date_agendado")));
    picker(FXDate_For_Close, o.value(QStringLiteral("date_for_close")));
    picker(FXDate_Closed, o.value(QStringLiteral("date_closed")));
    FXDescrit->setPlainText(o.value(QStringLiteral("descrit")).toString());
    FXDescrit_Closed->setPlainText(o.value(QStringLiteral("descrit_closed")).toString());
    FXTecnico->setEditText(o.value(QStringLiteral("tecnico")).toString());
    if (!FXDuracao->isReadOnly())
        FXDuracao->setText(o.value(QStringLiteral("duracao")).toString());
    FXClosed->setChecked(o.value(QStringLiteral("closed")).toBool());
    FXTerceiros->setChecked(o.value(QStringLiteral("terceiros")).toBool());
    FXGarantia->setChecked(o.value(QStringLiteral("garantia")).toBool());
    if (FXClosed->isChecked())
        FXActivo->setEnabled(false);
}

void frmPedido::focusNotes()
{
    const auto focus = [this] {
        if (!isVisible())
            return;
        raise();
        activateWindow();
        FXDescrit_Closed->setFocus(Qt::OtherFocusReason);
    };
    focus();
    // Again once the message that came before has given the focus back to its own window.
    QTimer::singleShot(0, this, focus);
}

bool frmPedido::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (widget && isLocked(widget)) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::Wheel:
            return true;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key != Qt::Key_Tab && key != Qt::Key_Backtab)
                return true;
            break;
        }
        default:
            break;
        }
    }

    if (event->type() == QEvent::FocusIn && isKeyboardFocusChange(event)) {
        if (watched == FXCliente_Main_ID)
            FXCliente_Main_ID_GotFocus();
        else if (watched == FXUtilizador_ID)
            FXUtilizador_ID_GotFocus();
        else if (watched == FXTipo_ID)
            FXTipo_ID_GotFocus();
        else if (watched == FXTecnico)
            FXTecnico_GotFocus();
    } else if (event->type() == QEvent::FocusOut && watched == FXDate_Closed &&
               isKeyboardFocusChange(event)) {
        if (!FXDate_Closed_Validate())
            QTimer::singleShot(0, FXDate_Closed, [picker = FXDate_Closed] { picker->setFocus(); });
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        QObject *picker = watched->inherits("QDateTimeEdit") ? watched : watched->parent();
        if (picker == FXDate_Agendado)
            FXDate_Agendado_DblClick();
        else if (picker == FXDate_Closed)
            FXDate_Closed_DblClick();
    } else if (event->type() == QEvent::KeyPress && (watched == FXDescrit || watched == FXDescrit_Closed)) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers().testFlag(Qt::ControlModifier)) {
            Command1_Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace orvane
