#pragma once

#include <QObject>

class QBoxLayout;
class QCheckBox;
class QLabel;
class QWidget;

namespace orvane {

class ColumnLayout;
class ReportList;

// The work in progress: the technician's running and paused requests, or everyone's with
// "Todos". Its controls are the window's own children; the work-time part fills the list.
class MainWorkArea : public QObject {
    Q_OBJECT

public:
    explicit MainWorkArea(QWidget *window);

    QBoxLayout *makeLayout() const;
    // Follows the application database link: cleared while it is down.
    void showLinkUp(bool up);

    QLabel *Label3() const { return m_Label3; }
    QCheckBox *FXTodos() const { return m_FXTodos; }
    ReportList *ListView4() const { return m_ListView4; }
    ColumnLayout *columns() const { return m_columns; }

private:
    QLabel *m_Label3;
    QCheckBox *m_FXTodos;
    ReportList *m_ListView4;
    ColumnLayout *m_columns;
};

} // namespace orvane
