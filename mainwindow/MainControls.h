#pragma once

#include <QList>
#include <QStringList>

class QDateEdit;
class QIcon;
class QLabel;
class QWidget;

namespace orvane {

class ReportList;

// The controls of the main window's areas, made alike.
QLabel *makeMainLabel(const char *name, const QString &text, QWidget *parent);
QDateEdit *makeMainDatePicker(const char *name, QWidget *parent);
ReportList *makeMainList(const char *name, const QStringList &headers, const QList<int> &widths,
                         QWidget *parent);
// The window's pictures by name ("search" is :/icons/search.svg).
QString mainPictureFile(const char *name);
QIcon mainPicture(const char *name);
// The backdrop of a list or box: the window colour while its link is up, the button face
// while it is down.
void setLinkBackdrop(QWidget *w, bool up);

} // namespace orvane
