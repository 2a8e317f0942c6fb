#pragma once

#include <QFrame>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;

namespace orvane {

class ColumnLayout;
class ColumnShares;
class Connection;
class ReportList;

// The daily statistics pane (Frame4): a technician, a day, that day's work and its hours.
// It lies over the request list while the statistics tab is selected; the work itself is
// filled by the statistics part through the window's area signals.
class MainStatsPane : public QFrame {
    Q_OBJECT

public:
    explicit MainStatsPane(QWidget *parent);
    ~MainStatsPane() override;

    // Today, and the technicians with `user` chosen; the caller refreshes the pane once after.
    void open(Connection &cnLic, const QString &user);
    void showLinkUp(bool up);

    QComboBox *FXUtilizador_ID() const { return m_FXUtilizador_ID; }
    QDateEdit *FXDate() const { return m_FXDate; }
    QLineEdit *FXContagem() const { return m_FXContagem; }
    ReportList *ListView3() const { return m_ListView3; }
    ColumnLayout *columns() const { return m_columns; }
    ColumnShares *shares() const { return m_shares; }
    // The first and last controls, for the window's tab order.
    QList<QWidget *> tabOrder() const;

Q_SIGNALS:
    // Another technician or day was chosen.
    void changed();

private:
    QLabel *m_FXUtilizador_ID_Label;
    QComboBox *m_FXUtilizador_ID;
    QLabel *m_FXDate_Label;
    QDateEdit *m_FXDate;
    QLabel *m_FXContagem_Label;
    QLineEdit *m_FXContagem;
    ReportList *m_ListView3;
    ColumnLayout *m_columns;
    ColumnShares *m_shares;
};

} // namespace orvane
