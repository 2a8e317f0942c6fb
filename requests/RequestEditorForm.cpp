/*
 * Builds the request editor's window control by control: a header band with two pictures and three
 * labels, then a grid of lists, date pickers, text boxes and check boxes. Below the grid sit the
 * toolbar of end-user actions, the three e-mail report buttons and the Apagar, OK and Cancelar
 * buttons. Every control gets an object name, which is how the window's children are found by name
 * elsewhere. refreshActions enables each toolbar action and report button according to whether
 * editorAction finds something for its key, and fillFixedLists refills the priority and kind
 * lists. The constructor calls refreshActions last, once the toolbar and the report buttons exist.
 */
#include "requests/RequestEditorForm.h"

#include "foundation/ui/Accessibility.h"
#include "foundation/ui/DatePicker.h"
#include "foundation/ui/EditorHost.h"
#include "requests/HeaderBand.h"
#include "requests/RequestKinds.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

// Kept outside the namespace, since Q_INIT_RESOURCE cannot be used inside one; it registers the
// requests resource so that the ":/editor/" icons load, and the constructor calls it before making
// any picture.
static void initRequestsResources()
{
    Q_INIT_RESOURCE(requests);
}

namespace orvane {

namespace {

// Midnight of this day is what every picker is given as its no-date value.
const QDate kNoDate(1900, 1, 1);
// The minimum contents length, in characters, that every combo box of the window is sized to.
constexpr int kComboChars = 24;

// The key is the action's text, its object name, its key in m_toolbar and what refreshActions
// hands to editorAction; the tip is the tooltip; the icon is a file name under ":/editor/" without
// ".svg".
struct ToolKey {
    const char *key;
    const char *tip;
    const char *icon;
};

// The toolbar shows its actions in this order.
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

// The display format shows the time as well as the date, and the calendar pops up for choosing a
// day; the picker starts cleared.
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

// Besides placing the label, this names the buddy control after it for accessibility; the label is
// returned so that a caller can align it.
QLabel *addLabel(QGridLayout *grid, QWidget *parent, const QString &text, QWidget *buddy, int row, int column)
{
    auto *label = new QLabel(text, parent);
    setAccessibleFromLabel(buddy, label);
    grid->addWidget(label, row, column);
    return label;
}

// The button is made hidden and put in no layout, but as a child of the parent it can still be
// found by its object name.
QPushButton *hiddenButton(QWidget *parent, const char *name, const QString &text)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->hide();
    return button;
}

} // namespace

RequestEditorForm::RequestEditorForm(QDialog *window)
{
    initRequestsResources();
    window->setObjectName(QStringLiteral("frmPedido"));
    window->setWindowTitle(QStringLiteral("Pedido de Assistência"));
    // CustomizeWindowHint limits the frame to the hints listed, so the window has a title and a
    // close box but no minimise or maximise buttons.
    window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint);
    // Not modal, so other windows stay usable while a request is open.
    window->setModal(false);

    auto *outer = new QVBoxLayout(window);

    // Header band.
    QFrame *band = makeHeaderBand(window);
    // The band's layout is used as horizontal, so makeHeaderBand must give the band a QHBoxLayout.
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
    // An Ignored width lets a long banner be cut to the space the band has instead of widening the
    // window.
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
    // The text column takes the stretch, so the two pictures keep their size at either end of the
    // band.
    bandLayout->addLayout(bandText, 1);
    bandLayout->addWidget(Image2);
    outer->addWidget(band);

    auto *grid = new QGridLayout;
    outer->addLayout(grid);
    int row = 0;

    FXTipo = new QComboBox(window);
    FXTipo->setObjectName(QStringLiteral("FXTipo"));
    addLabel(grid, window, QStringLiteral("Tipo de Assistência:"), FXTipo, row, 0);
    grid->addWidget(FXTipo, row, 1);
    FXPrioridade_ID = new QComboBox(window);
    FXPrioridade_ID->setObjectName(QStringLiteral("FXPrioridade_ID"));
    // This bold font is used again for FXContacto further down.
    QFont bold = FXPrioridade_ID->font();
    bold.setBold(true);
    FXPrioridade_ID->setFont(bold);
    addLabel(grid, window, QStringLiteral("Nivel Prioridade:"), FXPrioridade_ID, row, 2);
    grid->addWidget(FXPrioridade_ID, row, 3);
    ++row;

    FXTipo_ID = new QComboBox(window);
    FXTipo_ID->setObjectName(QStringLiteral("FXTipo_ID"));
    addLabel(grid, window, QStringLiteral("Tipologia do Pedido:"), FXTipo_ID, row, 0);
    grid->addWidget(FXTipo_ID, row, 1);
    FXDate_Agendado = makePicker(window, "FXDate_Agendado");
    addLabel(grid, window, QStringLiteral("Agendamento:"), FXDate_Agendado, row, 2);
    grid->addWidget(FXDate_Agendado, row, 3);
    ++row;

    FXDate_Reported = makePicker(window, "FXDate_Reported");
    addLabel(grid, window, QStringLiteral("Reportado em:"), FXDate_Reported, row, 0);
    grid->addWidget(FXDate_Reported, row, 1);
    FXDate_For_Close = makePicker(window, "FXDate_For_Close");
    addLabel(grid, window, QStringLiteral("Deadline:"), FXDate_For_Close, row, 2);
    grid->addWidget(FXDate_For_Close, row, 3);
    ++row;

    FXCliente_Main_ID = new QComboBox(window);
    FXCliente_Main_ID->setObjectName(QStringLiteral("FXCliente_Main_ID"));
    addLabel(grid, window, QStringLiteral("Cliente:"), FXCliente_Main_ID, row, 0);
    // The customer list spans columns 1 and 2, which leaves column 3 for "Pendente em terceiros".
    grid->addWidget(FXCliente_Main_ID, row, 1, 1, 2);
    FXTerceiros = new QCheckBox(QStringLiteral("Pendente em terceiros"), window);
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

    FXContacto = new QLabel(window);
    FXContacto->setObjectName(QStringLiteral("FXContacto"));
    FXContacto->setFont(bold);
    {
        // Its row stays when it hides, so that the window keeps its height.
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        policy.setRetainSizeWhenHidden(true);
        FXContacto->setSizePolicy(policy);
    }
    // Hidden until a customer's contact is shown.
    FXContacto->hide();
    grid->addWidget(FXContacto, row, 1, 1, 3);
    ++row;

    FXUtilizador_ID = new QComboBox(window);
    FXUtilizador_ID->setObjectName(QStringLiteral("FXUtilizador_ID"));
    addLabel(grid, window, QStringLiteral("Utilizador:"), FXUtilizador_ID, row, 0);
    grid->addWidget(FXUtilizador_ID, row, 1);
    // buildToolbar creates Toolbar5, so it has to run before Toolbar5 is placed in the grid.
    buildToolbar(window);
    grid->addWidget(Toolbar5, row, 2, 1, 2);
    ++row;

    FXDescrit = new QPlainTextEdit(window);
    FXDescrit->setObjectName(QStringLiteral("FXDescrit"));
    FXDescrit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves to the next control instead of typing a tab character into the text.
    FXDescrit->setTabChangesFocus(true);
    // The label is aligned to the top, so it stays beside the first line of the tall text box.
    addLabel(grid, window, QStringLiteral("Problema Reportado:"), FXDescrit, row, 0)
        ->setAlignment(Qt::AlignTop);
    Command10 = new QPushButton(QStringLiteral("+"), window);
    Command10->setObjectName(QStringLiteral("Command10"));
    Command10->setAccessibleName(QStringLiteral("Lista de problemas"));
    // With auto-default off, Enter keeps pressing OK even when this button has the focus.
    Command10->setAutoDefault(false);
    grid->addWidget(FXDescrit, row, 1, 1, 3);
    grid->addWidget(Command10, row, 4, Qt::AlignTop);
    ++row;

    FXTecnico = new QComboBox(window);
    FXTecnico->setObjectName(QStringLiteral("FXTecnico"));
    // Any technician's name can be typed, but typed text is never added as a new entry of the
    // list.
    FXTecnico->setEditable(true);
    FXTecnico->setInsertPolicy(QComboBox::NoInsert);
    addLabel(grid, window, QStringLiteral("Técnico:"), FXTecnico, row, 0);
    grid->addWidget(FXTecnico, row, 1);
    ++row;

    FXDescrit_Closed = new QPlainTextEdit(window);
    FXDescrit_Closed->setObjectName(QStringLiteral("FXDescrit_Closed"));
    FXDescrit_Closed->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FXDescrit_Closed->setTabChangesFocus(true);
    addLabel(grid, window, QStringLiteral("Notas Técnicas:"), FXDescrit_Closed, row, 0)
        ->setAlignment(Qt::AlignTop);
    Command11 = new QPushButton(QStringLiteral("+"), window);
    Command11->setObjectName(QStringLiteral("Command11"));
    Command11->setAccessibleName(QStringLiteral("Lista de soluções"));
    Command11->setAutoDefault(false);
    grid->addWidget(FXDescrit_Closed, row, 1, 1, 3);
    grid->addWidget(Command11, row, 4, Qt::AlignTop);
    ++row;

    FXDate_Closed = makePicker(window, "FXDate_Closed");
    addLabel(grid, window, QStringLiteral("Data Conclusão:"), FXDate_Closed, row, 0);
    grid->addWidget(FXDate_Closed, row, 1);
    FXClosed = new QCheckBox(QStringLiteral("Relatório Fechado"), window);
    FXClosed->setObjectName(QStringLiteral("FXClosed"));
    grid->addWidget(FXClosed, row, 2);
    ++row;

    // Duration is kept as text, in minutes, and starts at "0".
    FXDuracao = new QLineEdit(QStringLiteral("0"), window);
    FXDuracao->setObjectName(QStringLiteral("FXDuracao"));
    FXDuracao->setAlignment(Qt::AlignRight);
    auto *duracao = new QHBoxLayout;
    duracao->addWidget(FXDuracao);
    duracao->addWidget(new QLabel(QStringLiteral("Min."), window));
    addLabel(grid, window, QStringLiteral("Duração:"), FXDuracao, row, 0);
    grid->addLayout(duracao, row, 1);
    FXActivo = new QCheckBox(QStringLiteral("Contador Activado"), window);
    FXActivo->setObjectName(QStringLiteral("FXActivo"));
    grid->addWidget(FXActivo, row, 2);
    FXGarantia = new QCheckBox(QStringLiteral("Garantia"), window);
    FXGarantia->setObjectName(QStringLiteral("FXGarantia"));
    grid->addWidget(FXGarantia, row, 3);
    ++row;

    const QString reportLabels[3] = {QStringLiteral("Relatório de Abertura:"),
                                     QStringLiteral("Relatório de Status:"),
                                     QStringLiteral("Relatório de Encerramento:")};
    auto *reports = new QHBoxLayout;
    // Index 0 is the opening report, 1 the status report and 2 the closing report; the buttons get
    // the object names "Command9_0" to "Command9_2".
    for (int i = 0; i < 3; ++i) {
        Command9[i] = new QPushButton(QStringLiteral("Enviar Email"), window);
        Command9[i]->setObjectName(QStringLiteral("Command9_%1").arg(i));
        Command9[i]->setAutoDefault(false);
        auto *label = new QLabel(reportLabels[i], window);
        label->setBuddy(Command9[i]);
        Command9[i]->setAccessibleName(reportLabels[i]);
        reports->addWidget(label);
        reports->addWidget(Command9[i]);
    }
    outer->addLayout(reports);

    auto *buttons = new QHBoxLayout;
    Command4 = new QPushButton(QStringLiteral("Apagar"), window);
    Command4->setObjectName(QStringLiteral("Command4"));
    Command4->setAutoDefault(false);
    Command1 = new QPushButton(QStringLiteral("OK"), window);
    Command1->setObjectName(QStringLiteral("Command1"));
    // OK is the dialog's default button; every other push button here has auto-default off, so
    // Enter always means OK.
    Command1->setDefault(true);
    Command2 = new QPushButton(QStringLiteral("&Cancelar"), window);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setAutoDefault(false);
    buttons->addWidget(Command4);
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    outer->addLayout(buttons);

    // Each hidden button is paired with a toolbar key in m_keyButtons; the key, not the button's
    // text, matches kToolKeys, so Command13, shown as "Envel.", goes with "Envol".
    Command3 = hiddenButton(window, "Command3", QStringLiteral("Novo"));
    Command14 = hiddenButton(window, "Command14", QStringLiteral("Abrir"));
    Command12 = hiddenButton(window, "Command12", QStringLiteral("Cartas"));
    Command13 = hiddenButton(window, "Command13", QStringLiteral("Envel."));
    Command6 = hiddenButton(window, "Command6", QStringLiteral("Terminal"));
    Command7 = hiddenButton(window, "Command7", QStringLiteral("Status"));
    m_keyButtons = {{Command3, QStringLiteral("Novo")},     {Command14, QStringLiteral("Abrir")},
                    {Command12, QStringLiteral("Cartas")},  {Command13, QStringLiteral("Envol")},
                    {Command6, QStringLiteral("Terminal")}, {Command7, QStringLiteral("Status")}};

    // A combo box as wide as its longest entry would make the window's width change with
    // every request; the window keeps one size and the boxes share it.
    for (QComboBox *combo : window->findChildren<QComboBox *>()) {
        // This runs after every combo box exists; with this policy a box's width follows the
        // 24-character minimum instead of its entries.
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
    // Each call links one control to the next, so the 26 entries give 25 links, from FXTipo to
    // Command4.
    for (size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    // Last, because it enables actions of the toolbar and the report buttons, which only exist
    // from here on.
    refreshActions();
}

void RequestEditorForm::buildToolbar(QDialog *window)
{
    Toolbar5 = new QToolBar(window);
    Toolbar5->setObjectName(QStringLiteral("Toolbar5"));
    Toolbar5->setIconSize(QSize(16, 16));
    for (const ToolKey &k : kToolKeys) {
        const QString key = QString::fromLatin1(k.key);
        QAction *action = Toolbar5->addAction(
            QIcon(QStringLiteral(":/editor/%1.svg").arg(QString::fromLatin1(k.icon))), key);
        action->setObjectName(key);
        action->setToolTip(QString::fromUtf8(k.tip));
        // widgetForAction can give null, hence the check; otherwise the tool button is named after
        // its key, as in "Toolbar5_Novo", so that it can be found by name.
        if (QWidget *button = Toolbar5->widgetForAction(action))
            button->setObjectName(QStringLiteral("Toolbar5_") + key);
        m_toolbar.insert(key, action);
    }
    applyTooltipNames(Toolbar5);
}

void RequestEditorForm::refreshActions()
{
    for (auto it = m_toolbar.cbegin(); it != m_toolbar.cend(); ++it) {
        const QString &key = it.key();
        bool available = true;
        // "Carta" is available when either "Carta" or "Cartas" is found; "Consumo" and "Limite"
        // stay enabled whatever editorAction returns, and any other key is enabled only when
        // editorAction gives a non-null result for it.
        if (key == QLatin1String("Carta"))
            available = editorAction(QStringLiteral("Carta")) || editorAction(QStringLiteral("Cartas"));
        else if (key != QLatin1String("Consumo") && key != QLatin1String("Limite"))
            available = editorAction(key) != nullptr;
        it.value()->setEnabled(available);
    }
    // The report buttons are keyed "Email0" to "Email2"; for example Command9[2] is enabled only
    // when editorAction("Email2") is not null.
    for (int i = 0; i < 3; ++i)
        Command9[i]->setEnabled(editorAction(QStringLiteral("Email%1").arg(i)) != nullptr);
}

void RequestEditorForm::fillFixedLists()
{
    FXPrioridade_ID->clear();
    // The item data, 1 to 3, is the priority's id, which is what the list's choice carries as its
    // id.
    FXPrioridade_ID->addItem(QStringLiteral("Prioridade Baixa"), 1);
    FXPrioridade_ID->addItem(QStringLiteral("Prioridade Média"), 2);
    FXPrioridade_ID->addItem(QStringLiteral("Prioridade Máxima (Urgente)"), 3);
    // Index -1 leaves no priority selected after the refill, so the choice has no id until one is
    // picked.
    FXPrioridade_ID->setCurrentIndex(-1);
    FXTipo->clear();
    FXTipo->addItems(RequestKinds::texts());
    // In this list a kind is its index, the same number chooseKind gives; after the refill the
    // kind at index 0 is selected.
    FXTipo->setCurrentIndex(0);
}

} // namespace orvane
