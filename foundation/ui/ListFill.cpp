/*
 * Fills a combo box or list widget from a query run on the given connection, inside guarded() with
 * a Procedure describing the call. Two small helpers follow: one sizes a combo's drop-down, the
 * other lists the titles of this program's visible windows.
 */
#include "foundation/ui/ListFill.h"

#include "foundation/db/Connection.h"
#include "foundation/errors/ErrorConvention.h"
#include "foundation/errors/OrvaneError.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QListWidget>

namespace orvane {

void ControlFill(QWidget *comboOrList, const QString &sql, const QString &textColumn, const QString &idColumn,
                 Connection &cn, bool clearFirst)
{
    Procedure proc{QStringLiteral("modControlFill"), QStringLiteral("ControlFill"), ReportRule::Filtered,
                   ReportText::Description};
    proc.component = QStringLiteral("ControlFill");
    proc.application = QStringLiteral("ControlFill");
    guarded(proc, [&] {
        auto *combo = qobject_cast<QComboBox *>(comboOrList);
        auto *list = qobject_cast<QListWidget *>(comboOrList);
        // Any other widget type is rejected with error 438 before the query runs.
        if (!combo && !list)
            throw OrvaneError(438, QStringLiteral("Object doesn't support this property or method"));

        // The query runs before the clear, so a query that throws leaves the old items in place.
        Recordset rs = cn.execute(sql);
        if (clearFirst) {
            if (combo)
                combo->clear();
            else
                list->clear();
        }
        // Qt selects the first item added to an empty combo; a fill selects nothing.
        const int indexBefore = combo ? combo->currentIndex() : 0;
        // An editable combo's typed text is saved so it can be put back if the fill's automatic
        // selection is undone below.
        const QString editBefore = combo && combo->isEditable() ? combo->currentText() : QString();
        if (!rs.eof()) {
            const QStringList columns = rs.columns();
            // If either column name is missing from the result, no items are added, but a
            // requested clear has already happened.
            if (columns.contains(textColumn, Qt::CaseSensitive) &&
                columns.contains(idColumn, Qt::CaseSensitive)) {
                for (; !rs.eof(); rs.moveNext()) {
                    const QVariant text = rs.field(textColumn);
                    const QVariant id = rs.field(idColumn);
                    if (text.isNull() || id.isNull())
                        continue;
                    // The id is converted by wholeNumber and stored as an int in Qt::UserRole, the
                    // data later read back from the item.
                    const int data = wholeNumber(id);
                    if (combo) {
                        combo->addItem(text.toString(), data);
                    } else {
                        auto *item = new QListWidgetItem(text.toString(), list);
                        item->setData(Qt::UserRole, data);
                    }
                }
            }
        }
        // Example: an empty combo has index -1; the first addItem makes it 0; this puts it back to
        // -1 and restores the typed text. A combo that already had a selection keeps it.
        if (combo && indexBefore < 0 && combo->currentIndex() >= 0) {
            combo->setCurrentIndex(-1);
            if (combo->isEditable())
                combo->setEditText(editBefore);
        }
        // Reached only when nothing above threw.
        rs.close();
    });
}

void SetComboDropDown(QComboBox *combo, int visibleRows, double widthFactor)
{
    // A null combo or fewer than one visible row changes nothing.
    if (!combo || visibleRows < 1)
        return;
    combo->setMaxVisibleItems(visibleRows);
    if (QAbstractItemView *view = combo->view())
        view->setMinimumWidth(int(std::lround(widthFactor * combo->width())));
}

QStringList WindowTitles()
{
    QStringList titles;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        // Hidden windows and windows without a title are left out.
        if (w->isWindow() && w->isVisible() && !w->windowTitle().isEmpty())
            titles << w->windowTitle();
    }
    return titles;
}

} // namespace orvane
