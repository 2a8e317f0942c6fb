/*
 * Shows a top-level window over one option catalogue, chosen by OpType, where the user can search,
 * add, remove and pick ready-made texts. The caller builds it, sets OpType, and calls setTarget
 * with the connection, the text field and its button. It then calls Load, which sizes the window,
 * places it beside the button and fills it from an empty search. showEvent places it once more
 * when the frame size is known. OK or a double-click emits chosen with the entry's text. Any close
 * destroys the window because WA_DeleteOnClose is set.
 */
#include "requests/frmLista.h"

#include "foundation/db/Connection.h"
#include "foundation/errors/ErrorConvention.h"
#include "foundation/errors/OrvaneError.h"
#include "foundation/services/UiService.h"
#include "foundation/sqltext/ValueText.h"
#include "foundation/ui/Twips.h"
#include "requests/HeaderBand.h"
#include "requests/OptionCatalog.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

namespace orvane {

namespace {

const QString kObject = QStringLiteral("frmLista");

const ProcedureNames proc(kObject);

// Holds "#" followed by the option id, or an empty string when the option has no id. Remove strips
// the "#" before using the id.
constexpr int kKeyRole = Qt::UserRole + 1;

} // namespace

frmLista::frmLista(QWidget *owner)
    : QWidget(owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(kObject);
    setWindowTitle(QStringLiteral("Lista de Opções"));
    // The window is deleted whenever it closes, so each opening needs a new frmLista.
    setAttribute(Qt::WA_DeleteOnClose);

    auto *layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto *search = new QHBoxLayout;
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setAccessibleName(QStringLiteral("Procurar"));
    Command4 = new QPushButton(QStringLiteral("Procurar"), this);
    Command4->setObjectName(QStringLiteral("Command4"));
    search->addWidget(Text1);
    search->addWidget(Command4);
    layout->addLayout(search);

    auto *edit = new QHBoxLayout;
    Command1_1 = new QPushButton(QStringLiteral("Adicionar"), this);
    Command1_1->setObjectName(QStringLiteral("Command1_1"));
    Command1_2 = new QPushButton(QStringLiteral("Remover"), this);
    Command1_2->setObjectName(QStringLiteral("Command1_2"));
    edit->addWidget(Command1_1);
    edit->addWidget(Command1_2);
    edit->addStretch();
    layout->addLayout(edit);

    ListView1 = new QListWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setAccessibleName(QStringLiteral("Lista de Opções"));
    // Entries cannot be edited in place; they change only through Adicionar and Remover.
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setMinimumSize(360, 240);
    layout->addWidget(ListView1);

    auto *buttons = new QHBoxLayout;
    Command2 = new QPushButton(QStringLiteral("OK"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command3 = new QPushButton(QStringLiteral("Cancelar"), this);
    Command3->setObjectName(QStringLiteral("Command3"));
    buttons->addStretch();
    buttons->addWidget(Command2);
    buttons->addWidget(Command3);
    layout->addLayout(buttons);

    connect(Command4, &QPushButton::clicked, this, &frmLista::Command4_Click);
    connect(Command1_1, &QPushButton::clicked, this, [this] { Command1_Click(1); });
    connect(Command1_2, &QPushButton::clicked, this, [this] { Command1_Click(2); });
    connect(Command2, &QPushButton::clicked, this, &frmLista::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &frmLista::Command3_Click);
    // A double-click acts as OK.
    connect(ListView1, &QListWidget::itemDoubleClicked, this, [this] { Command2_Click(); });
    // Lets eventFilter run the search when focus leaves the search box.
    Text1->installEventFilter(this);

    setTabOrder(Text1, Command4);
    setTabOrder(Command4, Command1_1);
    setTabOrder(Command1_1, Command1_2);
    setTabOrder(Command1_2, ListView1);
    setTabOrder(ListView1, Command2);
    setTabOrder(Command2, Command3);
    keepTitleWhole(this);
}

frmLista::~frmLista() = default;

void frmLista::Load()
{
    guarded(proc("Form_Load"), [&] {
        // Sizes the window to its contents first, so that placeBesideField works from the real
        // frame size.
        adjustSize();
        placeBesideField();
        fill(QString());
    });
}

QPoint frmLista::besideField(const QRect &field, const QRect &button, const QSize &size, const QRect &room,
                             int gap)
{
    // QRect::right() is the last pixel, so right()+1 is the outer edge. Example: button right 320,
    // gap 4 gives x 325; a 300-wide list then ends at 625, which is inside a room ending at 1024.
    // With button right 800, x is 805 and the list would end at 1105, so it flips to
    // field.left()-300-4. For a field left of 100 that is -204, which the clamp raises to 0.
    int x = button.right() + 1 + gap;
    if (x + size.width() > room.right() + 1)
        x = field.left() - size.width() - gap; // on the other side
    // The max keeps the upper bound from falling below the lower one. A window wider than the room
    // is then pinned to the room's left edge instead of giving std::clamp an invalid range.
    x = std::clamp(x, room.left(), std::max(room.left(), room.right() + 1 - size.width()));
    // The top is level with the field, moved up or down only to keep the whole height inside the
    // room. For example, a field top of 700 with a height of 400 in a 768-high room gives y 368.
    const int y =
        std::clamp(field.top(), room.top(), std::max(room.top(), room.bottom() + 1 - size.height()));
    return {x, y};
}

void frmLista::setTarget(Connection *cn, QWidget *field, QWidget *button)
{
    m_cn = cn;
    m_field = field;
    m_button = button;
}

Connection &frmLista::cn()
{
    // Raised when setTarget was never called with a connection.
    if (!m_cn)
        throw OrvaneError(91, QStringLiteral("Object variable or With block variable not set"));
    return *m_cn;
}

void frmLista::placeBesideField()
{
    // Beside the text it writes into, so the eye does not travel to a screen corner.
    if (!m_field || !m_button)
        return;
    QWidget *field = m_field;
    QWidget *button = m_button;
    QScreen *screen = field->screen();
    if (!screen)
        return;
    // Uses screen coordinates, since this is a top-level window and is moved in global positions.
    const auto global = [](const QWidget *w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
    // The gap is 60 twips, converted to pixels.
    move(besideField(global(field), global(button), frameGeometry().size(), screen->availableGeometry(),
                     twipsToPixels(60)));
}

void frmLista::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Again with the window's frame, known only now, so that it stays on the screen.
    if (!m_placed) {
        m_placed = true;
        placeBesideField();
    }
}

void frmLista::fill(const QString &search)
{
    const QList<OptionCatalog::Option> options = OptionCatalog(OpType).search(cn(), search);
    // Cleared only after the query returns, so a failed search leaves the previous entries in
    // place.
    ListView1->clear();
    for (const OptionCatalog::Option &option : options)
        addEntry(option);
}

void frmLista::addEntry(const OptionCatalog::Option &option)
{
    auto *item = new QListWidgetItem(QIcon(QStringLiteral(":/editor/option.svg")), option.text, ListView1);
    // A null id stores an empty key, and Remover then deletes that entry from the list only.
    item->setData(kKeyRole, option.id.isNull() ? QString() : QStringLiteral("#") + option.id.toString());
}

void frmLista::Command4_Click()
{
    guarded(proc("Command4_Click", true), [&] { fill(Text1->text()); });
}

void frmLista::Command1_Click(int index)
{
    guarded(proc("Command1_Click"), [&] {
        const OptionCatalog catalog(OpType);
        if (index == 1) {
            const auto answer =
                ui().inputBox(QStringLiteral("Digite a descrição:"), windowTitle(), QString());
            // Cancelling the input or entering nothing adds no entry.
            if (!answer || answer->isEmpty())
                return;
            // The new option is appended at the end of the list, whatever the current search
            // filter.
            addEntry(catalog.add(cn(), *answer));
        } else if (index == 2) {
            if (ListView1->count() == 0)
                return;
            QListWidgetItem *item = ListView1->currentItem();
            if (!item)
                return;
            if (!ui().question(QStringLiteral("Deseja mesmo remover a opção '") + item->text() +
                                   QStringLiteral("'?"),
                               MsgIcon::Question, windowTitle(), false))
                return;
            const QString key = item->data(kKeyRole).toString();
            // mid(1) drops the "#", so "#42" removes catalogue id 42.
            if (!key.isEmpty())
                catalog.remove(cn(), key.mid(1).toInt());
            // Deleting the item also removes it from ListView1.
            delete item;
        }
    });
}

void frmLista::Command2_Click()
{
    guarded(proc("Command2_Click"), [&] {
        QListWidgetItem *item = ListView1->currentItem();
        if (ListView1->count() > 0 && item)
            Q_EMIT chosen(item->text());
    });
    // Runs after the guarded body, so OK closes the window whether or not an entry was chosen.
    close();
}

void frmLista::Command3_Click()
{
    close();
}

bool frmLista::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Text1 && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Switching windows or opening a popup does not rerun the search; only a real move out of
        // the box does.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            Command4_Click();
    }
    return QWidget::eventFilter(watched, event);
}

void frmLista::keyPressEvent(QKeyEvent *event)
{
    // Escape closes the window, which also destroys it.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // Enter searches from the search box and chooses from the list.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter in the search box searches; anywhere else it acts as OK.
        if (Text1->hasFocus())
            Command4_Click();
        else
            Command2_Click();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace orvane
