/*
 * Makes the main window's labels, date pickers and lists with the same settings. Also finds the
 * window's pictures in the program's own resources, registering those resources the first time a
 * picture is asked for.
 */
#include "mainwindow/MainControls.h"

#include "foundation/ui/DatePicker.h"
#include "foundation/ui/ReportList.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPalette>

// Resources of a static library are registered by hand, outside any namespace.
static void registerMainWindowResources()
{
    Q_INIT_RESOURCE(mainwindow);
}

namespace orvane {

QLabel *makeMainLabel(const char *name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QDateEdit *makeMainDatePicker(const char *name, QWidget *parent)
{
    auto *picker = new DatePicker(parent);
    picker->setObjectName(QString::fromLatin1(name));
    picker->setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
    picker->setCalendarPopup(true);
    return picker;
}

ReportList *makeMainList(const char *name, const QStringList &headers, const QList<int> &widths,
                         QWidget *parent)
{
    auto *list = new ReportList(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setColumns(headers);
    // With no stretching last section, the widths set below stay as given. Only the first
    // widths.size() columns are sized.
    list->header()->setStretchLastSection(false);
    for (int i = 0; i < widths.size(); ++i)
        list->header()->resizeSection(i, widths[i]);
    return list;
}

QString mainPictureFile(const char *name)
{
    // A function-local static runs the registration exactly once, on the first call, even when
    // called from several threads.
    static const bool registered = (registerMainWindowResources(), true);
    Q_UNUSED(registered);
    return QStringLiteral(":/icons/") + QString::fromLatin1(name) + QStringLiteral(".svg");
}

QIcon mainPicture(const char *name)
{
    return QIcon(mainPictureFile(name));
}

void setLinkBackdrop(QWidget *w, bool up)
{
    // The colours come from the application palette, not the widget's own, so switching back and
    // forth always returns to the application's base colour.
    const QPalette app = QGuiApplication::palette();
    QPalette p = w->palette();
    p.setColor(QPalette::Base, up ? app.color(QPalette::Base) : app.color(QPalette::Button));
    w->setPalette(p);
}

} // namespace orvane
