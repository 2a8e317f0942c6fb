#pragma once

#include <QColor>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "foundation/db/ListField.h"

namespace orvane {

class Recordset;

// One line of the request queues as it is shown: key, cells, picture, colour and weight.
struct QueueRow {
    QString key;       // "#" + assist_id
    QStringList texts; // the ten columns, first = the item's own text
    QString icon;      // "1" to "7", empty for none
    QColor color;
    bool bold = false;

    // One row alone; a fill of many reads them through QueueRowReader.
    static QueueRow fromRecord(const Recordset &rs);

    static QStringList headers();
    // Picture index by the precedence terceiros > presente > internet > priority.
    static QString iconFor(const QVariant &icon, const QVariant &internet, const QVariant &terceiros,
                           const QVariant &presente);
    static QColor colorFor(const QVariant &prioridade);
    static bool boldFor(const QVariant &prioridade);

    // The seven pictures of the queues (also used by the statistics list).
    static QHash<QString, QIcon> iconSet();
    // What each picture means, for the lists' accessible text.
    static QList<QPair<QString, QString>> iconDescriptions();
};

// Reads the queue rows of one statement with its columns looked up once.
class QueueRowReader {
public:
    explicit QueueRowReader(const Recordset &rs);
    QueueRow read(const Recordset &rs) const;

private:
    ListColumns m_cells;
    int m_id, m_icon, m_internet, m_terceiros, m_presente, m_prioridade;
};

// Picture names of the queues, by the index the lists have always used.
namespace QueueIcon {
inline const QString Closed = QStringLiteral("1");
inline const QString P3 = QStringLiteral("2");
inline const QString P2 = QStringLiteral("3");
inline const QString P1 = QStringLiteral("4");
inline const QString Terceiros = QStringLiteral("5");
inline const QString Internet = QStringLiteral("6");
inline const QString Presente = QStringLiteral("7");
} // namespace QueueIcon

} // namespace orvane
