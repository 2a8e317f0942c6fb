/*
 * Builds the frame shared by the record windows: a red title band over a grid form, with the "&OK"
 * and "&Cancelar" buttons placed below it by finishForm. Each add* call puts its field on the next
 * grid row and appends it to m_tabOrder, and finishForm, called once after the last field, chains
 * that list into the tab order. saveRecord runs a subclass's write callback inside a
 * DbTransaction; when the callback reports that its row is gone, the user is asked and the
 * callback runs again with key 0 to insert a new row. Escape and "&Cancelar" both end in close(),
 * which closeEvent accepts.
 */
#include "customers/RecordWindow.h"

#include "customers/CustomerSql.h"
#include "foundation/db/Connection.h"
#include "foundation/db/Transaction.h"
#include "foundation/errors/ErrorConvention.h"
#include "foundation/errors/OrvaneError.h"
#include "foundation/services/UiService.h"
#include "foundation/ui/Accessibility.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace orvane {

namespace {

// Builds the fixed two-line heading in bold white on red; autoFillBackground is what makes a
// QFrame paint its palette's Window colour.
QWidget *makeHeaderBand(QWidget *parent)
{
    auto *band = new QFrame(parent);
    band->setObjectName(QStringLiteral("HeaderBand"));
    band->setAutoFillBackground(true);
    QPalette palette = band->palette();
    palette.setColor(QPalette::Window, QColor(192, 0, 0));
    palette.setColor(QPalette::WindowText, Qt::white);
    band->setPalette(palette);

    auto *layout = new QVBoxLayout(band);
    layout->setContentsMargins(12, 8, 12, 8);
    for (const QString &text :
         {QStringLiteral("Pedido de Assistência Informática"), QStringLiteral("Relatório de Produção")}) {
        auto *label = new QLabel(text, band);
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
        layout->addWidget(label);
    }
    return band;
}

} // namespace

// The buttons are created here so subclass constructors can connect Command2 at once, but they get
// no place in a layout until finishForm adds them.
RecordWindow::RecordWindow(Connection &cnLic, QWidget *owner, const QString &caption)
    : QDialog(owner), m_cn(cnLic)
{
    setWindowTitle(caption);
    auto *outer = new QVBoxLayout(this);
    outer->setSizeConstraint(QLayout::SetFixedSize); // fixed border
    outer->setContentsMargins(0, 0, 0, 8);
    outer->addWidget(makeHeaderBand(this));
    // The grid is added to the outer layout before any field exists, so its rows always sit
    // between the band and the button line that finishForm appends later.
    m_form = new QGridLayout;
    m_form->setContentsMargins(12, 8, 12, 0);
    outer->addLayout(m_form);

    Command2 = new QPushButton(QStringLiteral("&OK"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setDefault(true); // Enter saves
    Command1 = new QPushButton(QStringLiteral("&Cancelar"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    connect(Command1, &QPushButton::clicked, this, &QWidget::close);
}

void RecordWindow::reject()
{
    // Escape behaves as the close box, so a window opened with delete-on-close goes away.
    close();
}

void RecordWindow::closeEvent(QCloseEvent *event)
{
    // QDialog would turn the close into reject(), which closes again and is refused.
    event->accept();
}

QLineEdit *RecordWindow::addTextField(const char *name, const QString &label)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(name));
    // Each field takes the row after those already added, with its label in column 0 and the
    // control in column 1.
    const int row = m_form->rowCount();
    auto *caption = new QLabel(label, this);
    setAccessibleFromLabel(edit, caption);
    m_form->addWidget(caption, row, 0);
    m_form->addWidget(edit, row, 1);
    edit->setMinimumWidth(260);
    m_tabOrder.append(edit);
    return edit;
}

QComboBox *RecordWindow::addListField(const char *name, const QString &label, QWidget *beside)
{
    auto *combo = new QComboBox(this);
    combo->setObjectName(QLatin1String(name));
    const int row = m_form->rowCount();
    auto *caption = new QLabel(label, this);
    setAccessibleFromLabel(combo, caption);
    m_form->addWidget(caption, row, 0);
    // With a companion widget, the combo and that widget share column 1 on one line, and the combo
    // takes the spare width (stretch 1).
    if (beside) {
        auto *line = new QHBoxLayout;
        line->addWidget(combo, 1);
        line->addWidget(beside);
        m_form->addLayout(line, row, 1);
    } else {
        m_form->addWidget(combo, row, 1);
    }
    m_tabOrder.append(combo);
    // A toolbar lays its buttons out only when first shown: take them from its actions.
    if (auto *bar = qobject_cast<QToolBar *>(beside)) {
        for (QAction *action : bar->actions()) {
            QWidget *button = bar->widgetForAction(action);
            // Only buttons that accept Tab focus join the order; frmUtilizador gives its toolbar
            // buttons Qt::TabFocus so that they are included.
            if (button && (button->focusPolicy() & Qt::TabFocus))
                m_tabOrder.append(button);
        }
    }
    return combo;
}

QCheckBox *RecordWindow::addCheckField(const char *name, const QString &caption)
{
    auto *box = new QCheckBox(caption, this);
    box->setObjectName(QLatin1String(name));
    // A check box carries its own caption, so column 0 of its row stays empty.
    m_form->addWidget(box, m_form->rowCount(), 1);
    m_tabOrder.append(box);
    return box;
}

void RecordWindow::finishForm()
{
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(Command2, QDialogButtonBox::AcceptRole);
    buttons->addButton(Command1, QDialogButtonBox::RejectRole);
    auto *line = new QHBoxLayout;
    line->setContentsMargins(12, 0, 12, 0);
    line->addWidget(buttons);
    // layout() is the QVBoxLayout created in the constructor, so the cast holds and the buttons go
    // below the form.
    static_cast<QVBoxLayout *>(layout())->addLayout(line);
    m_tabOrder << Command2 << Command1;
    // Links each control to the next: fields A, B, C give A→B→C→OK→Cancelar. A field added after
    // this call is left out of the chain.
    for (qsizetype i = 1; i < m_tabOrder.size(); ++i)
        setTabOrder(m_tabOrder[i - 1], m_tabOrder[i]);
}

void RecordWindow::focusIfVisible(QWidget *control)
{
    // A hidden window does not take focus; only a shown one moves it to the control.
    if (isVisible())
        control->setFocus(Qt::OtherFocusReason);
}

void RecordWindow::information(const QString &text, const QString &title)
{
    // An empty title falls back to kAppLabel.
    ui().message(text, MsgIcon::Information, title.isEmpty() ? QString::fromLatin1(kAppLabel) : title);
}

int RecordWindow::saveRecord(int key, const std::function<int(int)> &write, const QString &deletedQuestion)
{
    {
        BusyCursor busy;
        DbTransaction save(m_cn);
        // For a new record key is 0, so write inserts a row; a nonzero result is committed and
        // returned.
        const int written = write(key);
        if (written != 0) {
            save.commit();
            return written;
        }
    }
    // Asked with the transaction closed: the other workstations must not wait on the answer.
    if (!ui().question(deletedQuestion, MsgIcon::Question, windowTitle(), true))
        return 0;
    // Second attempt, in a fresh transaction: write(0) inserts a new row and fills it.
    BusyCursor busy;
    DbTransaction save(m_cn);
    const int written = write(0);
    // The update on a row just inserted took nothing; the exception leaves this transaction
    // uncommitted.
    if (written == 0)
        throw OrvaneError(CustomerSql::kErrNoCurrentRecord, QStringLiteral("The new row took no update"));
    save.commit();
    return written;
}

bool RecordWindow::updateRow(const QString &sql)
{
    qint64 affected = 0;
    // affected counts the rows the statement changed; an UPDATE whose WHERE finds no row, such as
    // one deleted elsewhere, gives 0 and so false.
    m_cn.execute(sql, &affected);
    return affected > 0;
}

} // namespace orvane
