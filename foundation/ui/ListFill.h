#pragma once

#include <QString>
#include <QStringList>

class QComboBox;
class QWidget;

namespace orvane {

class Connection;

// Fills a QComboBox or QListWidget from a query: item text from textColumn, item data
// (Qt::UserRole, a whole number) from idColumn. Both names must match the result's
// columns exactly, letter case included; rows with a null in either are skipped.
void ControlFill(QWidget *comboOrList, const QString &sql, const QString &textColumn, const QString &idColumn,
                 Connection &cn, bool clearFirst);

// Lets the drop-down list show visibleRows rows and be widthFactor times the box's width.
void SetComboDropDown(QComboBox *combo, int visibleRows, double widthFactor);

// Titles of this program's visible top-level windows that have one. Other programs'
// windows cannot be listed portably on this platform.
QStringList WindowTitles();

} // namespace orvane
