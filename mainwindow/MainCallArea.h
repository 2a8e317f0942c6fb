#pragma once

#include <QObject>

class QBoxLayout;
class QCheckBox;
class QDateEdit;
class QLabel;
class QWidget;

namespace orvane {

class ColumnLayout;
class ColumnShares;
class ReportList;

// The call log: the calls between two days, and "Ligado", whether the technician takes
// calls at this workstation. Its controls are the window's own children; the telephony
// part fills the list.
class MainCallArea : public QObject {
    Q_OBJECT

public:
    explicit MainCallArea(QWidget *window);

    QBoxLayout *makeLayout() const;
    // Follows the main server link: disabled and cleared while it is down.
    void showLinkUp(bool up);

    QLabel *Label7() const { return m_Label7; }
    QCheckBox *FXTel() const { return m_FXTel; }
    QDateEdit *FXData_Inicio() const { return m_FXData_Inicio; }
    QDateEdit *FXData_Fim() const { return m_FXData_Fim; }
    ReportList *ListView1() const { return m_ListView1; }
    ColumnLayout *columns() const { return m_columns; }
    ColumnShares *shares() const { return m_shares; }

Q_SIGNALS:
    // The focus left one of the two days: the log is read again.
    void daysLeft();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_Label7;
    QCheckBox *m_FXTel;
    QLabel *m_FXData_Inicio_Label;
    QDateEdit *m_FXData_Inicio;
    QLabel *m_FXData_Fim_Label;
    QDateEdit *m_FXData_Fim;
    ReportList *m_ListView1;
    ColumnLayout *m_columns;
    ColumnShares *m_shares;
};

} // namespace orvane
