#pragma once

#include <QDate>
#include <QObject>
#include <QString>
#include <optional>

class QComboBox;
class QDateEdit;
class QLineEdit;

namespace orvane {

class MainHost;
class MainLinks;
class ReportList;

// The daily statistics pane of the main window: one technician's bookings of one day from
// the work-time journal, and the day's total in hours.
class DailyStats : public QObject {
    Q_OBJECT

public:
    struct Widgets {
        QComboBox *FXUtilizador_ID = nullptr;
        QDateEdit *FXDate = nullptr;
        ReportList *ListView3 = nullptr;
        QLineEdit *FXContagem = nullptr;
    };

    // links: whether the application database may be used.
    DailyStats(MainHost &host, const MainLinks &links, const Widgets &widgets, QObject *parent = nullptr);

    void Fill_Stats();

    // tecnico: the chosen technician, none for the bookings without one.
    static QString statsSql(const std::optional<QString> &tecnico, const QDate &day);
    // The queue picture of a request's icon column; empty for an unknown value.
    static QString iconFor(const QVariant &icon);
    // Minutes as hours with at most two decimals, halves to the even neighbour.
    static double hoursOf(double minutes);

private:
    void dayPicked();

    MainHost &m_host;
    Widgets m_w;
    const MainLinks &m_links;
    bool m_dayChanging = false; // the calendar changed the day in the event being handled
};

} // namespace orvane
