#include "requests/frmPedido.h"

#include "foundation/config/ConfigStore.h"
#include "foundation/db/Connection.h"
#include "foundation/errors/ErrorConvention.h"
#include "foundation/errors/OrvaneError.h"
#include "foundation/services/Clock.h"
#include "foundation/services/UiService.h"
#include "foundation/ui/Accessibility.h"
#include "foundation/ui/ColumnLayout.h"
#include "foundation/ui/ControlValues.h"
#include "foundation/ui/DatePicker.h"
#include "foundation/ui/ListFill.h"
#include "foundation/ui/MainHost.h"
#include "requests/HeaderBand.h"
#include "requests/ModalRunner.h"
#include "requests/OptionCatalog.h"
#include "requests/RequestDraft.h"
#include "requests/RequestFormBinding.h"
#include "requests/RequestKinds.h"
#include "requests/frmConflito.h"
#include "requests/frmConsumo.h"
#include "requests/frmLimite.h"
#include "requests/frmLista.h"
#include "requests/frmPedidoNovo.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

static void initRequestsResources()
{
    Q_INIT_RESOURCE(requests);
}

namespace orvane {

namespace {

const QString kObject = QStringLiteral("frmPedido");
const QDate kNoDate(1900, 1, 1);
const QString kSizeValue = QStringLiteral("Tamanho_frmPedido");
constexpr int kComboChars = 24;

const ProcedureNames proc(kObject);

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
    auto *picker = new DateTimePicker(parent);
    picker->setObjectName(QString::fromLatin1(name));
    picker->setDisplayFormat(QStringLiteral("dd-MM-yyyy  HH:mm"));
    picker->setCalendarPopup(true);
    picker->setNoDate(QDateTime(kNoDate, QTime(0, 0)));
    picker->clearDate();
    return picker;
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

void reselect(QComboBox *combo, const QVariant &id)
{
    if (id.isValid() && !id.isNull())
        SetControlValue(combo, id, FieldNumber2);
}

} // namespace

frmPedido::frmPedido(QWidget *owner) : QDialog(owner)
{
    initRequestsResources();
    m_editor = new RequestEditor(*this, this);
    buildUi();
    bindForm();
}

frmPedido::~frmPedido() = default;

void frmPedido::buildUi()
{
    setObjectName(kObject);
    setWindowTitle(QStringLiteral("Pedido de Assistência"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);

    auto *outer = new QVBoxLayout(this);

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
    Label2->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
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
    {
        // Its row stays when it hides, so that the window keeps its height.
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        policy.setRetainSizeWhenHidden(true);
        FXContacto->setSizePolicy(policy);
    }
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
        connect(Command9[i], &QPushButton::clicked, this,
                [this, i] { runAction(QStringLiteral("Email%1").arg(i)); });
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
    connect(Command3, &QPushButton::clicked, this, [this] { toolbarClick(QStringLiteral("Novo")); });
    connect(Command14, &QPushButton::clicked, this, [this] { toolbarClick(QStringLiteral("Abrir")); });
    connect(Command12, &QPushButton::clicked, this, [this] { toolbarClick(QStringLiteral("Cartas")); });
    connect(Command13, &QPushButton::clicked, this, [this] { toolbarClick(QStringLiteral("Envol")); });
    connect(Command6, &QPushButton::clicked, this, [this] { toolbarClick(QStringLiteral("Terminal")); });
    connect(Command7, &QPushButton::clicked, this, [this] { toolbarClick(QStringLiteral("Status")); });

    const auto save = [this] {
        m_binding->read();
        m_editor->save();
    };
    connect(Command1, &QPushButton::clicked, this, save);
    connect(Command2, &QPushButton::clicked, m_editor, &RequestEditor::leave);
    connect(Command4, &QPushButton::clicked, m_editor, &RequestEditor::remove);
    connect(Command10, &QPushButton::clicked, this, [this] { openList(1); });
    connect(Command11, &QPushButton::clicked, this, [this] { openList(2); });
    connect(FXClosed, &QCheckBox::clicked, this, &frmPedido::FXClosed_Click);
    connect(FXActivo, &QCheckBox::clicked, this, [this] {
        m_binding->read();
        m_editor->toggleCounter();
    });
    connect(FXCliente_Main_ID, &QComboBox::activated, this, &frmPedido::FXCliente_Main_ID_Click);
    connect(new QShortcut(QKeySequence::Save, this), &QShortcut::activated, this, save);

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

    // A combo box as wide as its longest entry would make the window's width change with
    // every request; the window keeps one size and the boxes share it.
    for (QComboBox *combo : findChildren<QComboBox *>()) {
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(kComboChars);
    }

    // Down each column of the form in turn, the "+" of a text right after it.
    QWidget *order[] = {FXTipo,          FXTipo_ID,        FXDate_Reported,   FXPrioridade_ID,
                        FXDate_Agendado, FXDate_For_Close, FXCliente_Main_ID, FXUtilizador_ID,
                        FXDescrit,       Command10,        FXTecnico,         FXDescrit_Closed,
                        Command11,       FXDate_Closed,    FXDuracao,         FXTerceiros,
                        Toolbar5,        FXClosed,         FXActivo,          FXGarantia,
                        Command9[0],     Command9[1],      Command9[2],       Command1,
                        Command2,        Command4};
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
        connect(action, &QAction::triggered, this, [this, key] { toolbarClick(key); });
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

void frmPedido::bindForm()
{
    m_binding = new RequestFormBinding(
        *m_editor, {FXTipo,           FXCliente_Main_ID,
                    FXUtilizador_ID,  FXTipo_ID,
                    FXPrioridade_ID,  FXTecnico,
                    FXDate_Reported,  FXDate_Agendado,
                    FXDate_For_Close, FXDate_Closed,
                    FXDescrit,        FXDescrit_Closed,
                    FXDuracao,        FXClosed,
                    FXTerceiros,      FXGarantia,
                    FXActivo,         FXContacto,
                    FXAssist_ID,      FXDate_Created,
                    Label2,           Image1,
                    Image2,           Command4},
        [this](QWidget *control) {
            // A locked list keeps its entry: the mouse and keys that would change it are held here.
            if (!qobject_cast<QLineEdit *>(control))
                control->installEventFilter(this);
        },
        this);
    connect(m_editor, &RequestEditor::formChanged, this, [this] {
        m_binding->show();
        Assist_ID = m_editor->assistId();
        Cliente_Main_ID = m_editor->clienteMainId();
    });
    connect(m_editor, &RequestEditor::listCleared, this, &frmPedido::clearList);
    connect(m_editor, &RequestEditor::finished, this, &frmPedido::discard);
    connect(m_editor, &RequestEditor::saved, this, [this](int id) {
        if (Main)
            Main->Fill_Assist(id);
    });
    connect(m_editor, &RequestEditor::removed, this, [this] {
        if (Main) {
            Main->Fill_Working();
            Main->Fill_Assist(0);
        }
    });
    connect(m_editor, &RequestEditor::countersChanged, this, [this] {
        if (Main)
            Main->Fill_Working();
    });
}

void frmPedido::clearList(const QString &control)
{
    if (auto *combo = findChild<QComboBox *>(control))
        combo->clear();
}

bool frmPedido::Load()
{
    refreshActions();
    FXPrioridade_ID->clear();
    FXPrioridade_ID->addItem(QStringLiteral("Prioridade Baixa"), 1);
    FXPrioridade_ID->addItem(QStringLiteral("Prioridade Média"), 2);
    FXPrioridade_ID->addItem(QStringLiteral("Prioridade Máxima (Urgente)"), 3);
    FXPrioridade_ID->setCurrentIndex(-1);
    FXTipo->clear();
    FXTipo->addItems(RequestKinds::texts());
    FXTipo->setCurrentIndex(0);
    m_binding->read();

    m_editor->setConnection(Main ? &Main->cnLic() : nullptr, Main ? Main->userName() : QString());
    if (!m_editor->load(Assist_ID, Cliente_Main_ID))
        return false;
    restoreSize();
    SetComboDropDown(FXPrioridade_ID, 25, 2.0);
    return true;
}

void frmPedido::adoptDraft(std::unique_ptr<RequestDraft> draft, const QJsonObject &content)
{
    m_editor->adoptDraft(std::move(draft), content);
}

std::optional<int> frmPedido::chooseKind()
{
    frmPedidoNovo chooser(this);
    runModal(chooser);
    if (chooser.Cancelar)
        return std::nullopt;
    return chooser.FXTipo->currentIndex();
}

RequestEditor::ConflictChoice frmPedido::resolveConflict(int assistId,
                                                         const RequestStore::SaveResult &conflict)
{
    frmConflito window(assistId, conflict, this);
    runModal(window);
    switch (window.choice) {
    case frmConflito::Choice::Reload:
        return RequestEditor::ConflictChoice::Reload;
    case frmConflito::Choice::Overwrite:
        return RequestEditor::ConflictChoice::Overwrite;
    case frmConflito::Choice::BackToEditing:
        break;
    }
    return RequestEditor::ConflictChoice::BackToEditing;
}

bool frmPedido::justifyLimit(int clienteId, int assistId)
{
    frmLimite limite(cn(), this);
    limite.Cliente_Main_ID = clienteId;
    limite.Assist_ID = assistId;
    limite.Load();
    runModal(limite);
    return !limite.Cancelar;
}

RequestEditor::LeaveChoice frmPedido::confirmLeave()
{
    QMessageBox box(QMessageBox::Question, windowTitle(),
                    QStringLiteral("Este pedido tem alterações que não foram gravadas.\n\nDeseja gravá-las?"),
                    QMessageBox::NoButton, this);
    QPushButton *yes = box.addButton(QStringLiteral("&Sim"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("&Não"), QMessageBox::NoRole);
    QPushButton *cancel = box.addButton(QStringLiteral("&Cancelar"), QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(cancel);
    runModal(box);
    if (box.clickedButton() == no)
        return RequestEditor::LeaveChoice::Discard;
    if (box.clickedButton() == yes)
        return RequestEditor::LeaveChoice::Save;
    return RequestEditor::LeaveChoice::Stay;
}

void frmPedido::focusControl(const QString &name)
{
    if (!isVisible())
        return;
    if (auto *control = findChild<QWidget *>(name))
        control->setFocus(Qt::OtherFocusReason);
}

void frmPedido::startReport(int index)
{
    runAction(QStringLiteral("Email%1").arg(index));
}

void frmPedido::keepText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

void frmPedido::FXCliente_Main_ID_Click()
{
    if (!isVisible())
        return;
    m_binding->read();
    m_editor->changeCustomer();
}

void frmPedido::FXCliente_Main_ID_GotFocus()
{
    guarded(proc("FXCliente_Main_ID_GotFocus", true), [&] {
        if (FXCliente_Main_ID->count() == 0) {
            refill(FXCliente_Main_ID, RequestStore::customersSql(), QStringLiteral("descrit"),
                   QStringLiteral("cliente_main_id"), cn());
        } else if (FXCliente_Main_ID->count() == 1) {
            const QVariant id = FXCliente_Main_ID->currentData();
            refill(FXCliente_Main_ID, RequestStore::customersSql(), QStringLiteral("descrit"),
                   QStringLiteral("cliente_main_id"), cn());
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
        const QVariant id = FXUtilizador_ID->currentData();
        refill(FXUtilizador_ID, RequestStore::usersSql(ControlSqlValue(FXCliente_Main_ID, FieldNumber2)),
               QStringLiteral("descrit"), QStringLiteral("utilizador_id"), cn());
        reselect(FXUtilizador_ID, id);
    });
    SetComboDropDown(FXUtilizador_ID, 25, 1.0);
}

void frmPedido::FXTipo_ID_GotFocus()
{
    guarded(proc("FXTipo_ID_GotFocus", true), [&] {
        const QVariant id = FXTipo_ID->currentData();
        refill(FXTipo_ID, RequestStore::typesSql(FXTipo->currentIndex()), QStringLiteral("descrit"),
               QStringLiteral("tipo_id"), cn());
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
        FXTecnico->addItems(RequestStore(cn()).technicians());
        FXTecnico->setCurrentIndex(FXTecnico->findText(typed));
        // A name typed by hand that is not a technician's stays as it was.
        FXTecnico->setEditText(typed);
    });
    SetComboDropDown(FXTecnico, 25, 1.0);
}

bool frmPedido::FXDate_Closed_Validate()
{
    m_binding->read();
    return m_editor->validateDateClosed();
}

void frmPedido::FXClosed_Click()
{
    if (!isVisible())
        return;
    m_binding->read();
    m_editor->closeCheck();
}

void frmPedido::reject()
{
    m_editor->leave();
}

void frmPedido::openList(int opType)
{
    guarded(proc(opType == 1 ? "Command10_Click" : "Command11_Click", true), [&] {
        auto *list = new frmLista(this);
        list->setTarget(&cn(), opType == 1 ? FXDescrit : FXDescrit_Closed,
                        opType == 1 ? Command10 : Command11);
        list->OpType = opType;
        connect(list, &frmLista::chosen, this, [this, opType](const QString &chosen) {
            QPlainTextEdit *target = opType == 1 ? FXDescrit : FXDescrit_Closed;
            target->setPlainText(OptionCatalog(opType).append(target->toPlainText(), chosen, clock().now()));
        });
        list->Load();
        list->show();
    });
}

bool frmPedido::requireCustomer()
{
    if (FXCliente_Main_ID->currentIndex() >= 0)
        return true;
    ui().message(QStringLiteral("Tem de indicar o cliente primeiro."), MsgIcon::Information, windowTitle());
    return false;
}

void frmPedido::toolbarClick(const QString &key)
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
                focusControl(QStringLiteral("FXUtilizador_ID"));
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

void frmPedido::launchTerminal()
{
    runAction(QStringLiteral("Terminal"));
}

void frmPedido::runAction(const QString &key)
{
    if (const EditorAction *action = editorAction(key))
        (*action)(*this);
}

QString frmPedido::sizeUser() const
{
    return Main ? Main->userName() : QString();
}

void frmPedido::restoreSize()
{
    QSize size = sizeHint();
    const QString user = sizeUser();
    if (!user.isEmpty()) {
        const QStringList kept = ObterValorString(ColumnLayout::userKey(user), kSizeValue, QString())
                                     .value_or(QString())
                                     .split(QLatin1Char('x'));
        if (kept.size() == 2 && kept.at(0).toInt() > 0 && kept.at(1).toInt() > 0)
            size = QSize(kept.at(0).toInt(), kept.at(1).toInt());
    }
    // The text boxes give way on a low screen rather than the buttons going off it.
    if (const QScreen *screen = this->screen())
        size = size.boundedTo(screen->availableGeometry().size());
    resize(size.expandedTo(minimumSizeHint()));
    m_openedSize = this->size();
}

void frmPedido::hideEvent(QHideEvent *event)
{
    const QString user = sizeUser();
    // Only a size the user gave it: another editor left as it opened keeps the user's.
    if (!user.isEmpty() && !event->spontaneous() && size() != m_openedSize)
        DefinirValorString(ColumnLayout::userKey(user), kSizeValue,
                           QStringLiteral("%1x%2").arg(width()).arg(height()));
    QDialog::hideEvent(event);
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
    m_editor->leave();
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
            m_editor->setAgendadoTomorrow();
        else if (picker == FXDate_Closed)
            m_editor->setClosedToday();
    } else if (event->type() == QEvent::KeyPress && (watched == FXDescrit || watched == FXDescrit_Closed)) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers().testFlag(Qt::ControlModifier)) {
            m_binding->read();
            m_editor->save();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace orvane
