#include "mainwindow/QueueRow.h"

#include "foundation/db/Connection.h"
#include "foundation/db/ListField.h"

#include <QGuiApplication>
#include <QPalette>

namespace orvane {

namespace {

// A flag column counts when it is neither null nor zero.
bool flagSet(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return false;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok && d != 0.0;
}

struct Column {
    const char *name;
    int listType;
};

// Display rules of the ten columns: 6 = "#,##0", 7 = date and time, 3 = text.
constexpr Column kColumns[] = {{"assist_id", 6},   {"data_limite", 7}, {"atrazo", 6},  {"cliente", 3},
                               {"utilizador", 3},  {"tipo", 3},        {"descrit", 3}, {"status", 3},
                               {"date_closed", 7}, {"tecnico", 3}};

} // namespace

QStringList QueueRow::headers()
{
    return {QStringLiteral("ID Pedido"),
            QStringLiteral("Data Limite"),
            QStringLiteral("Atraso"),
            QStringLiteral("Cliente"),
            QStringLiteral("Utilizador"),
            QStringLiteral("Tipo"),
            QStringLiteral("Descrição do Problema"),
            QStringLiteral("Status"),
            QStringLiteral("Data Fecho"),
            QStringLiteral("Técnico")};
}

QueueRow QueueRow::fromRecord(const Recordset &rs)
{
    QueueRow row;
    row.key = QLatin1Char('#') + rs.field(QStringLiteral("assist_id")).toString();
    row.texts.reserve(std::size(kColumns));
    for (const Column &c : kColumns)
        row.texts << ListField(rs, QString::fromLatin1(c.name), c.listType);
    row.icon = iconFor(rs.field(QStringLiteral("icon")), rs.field(QStringLiteral("internet")),
                       rs.field(QStringLiteral("terceiros")), rs.field(QStringLiteral("presente")));
    const QVariant prioridade = rs.field(QStringLiteral("prioridade_id"));
    row.color = colorFor(prioridade);
    row.bold = boldFor(prioridade);
    return row;
}

QString QueueRow::iconFor(const QVariant &icon, const QVariant &internet, const QVariant &terceiros,
                          const QVariant &presente)
{
    const QString kind = icon.isNull() ? QString() : icon.toString();
    const bool closed = kind == QLatin1String("C");
    QString picture;
    if (closed)
        picture = QueueIcon::Closed;
    else if (kind == QLatin1String("P3"))
        picture = QueueIcon::P3;
    else if (kind == QLatin1String("P2"))
        picture = QueueIcon::P2;
    else if (kind == QLatin1String("P1"))
        picture = QueueIcon::P1;
    if (flagSet(internet) && !closed)
        picture = QueueIcon::Internet;
    if (flagSet(presente))
        picture = QueueIcon::Presente;
    // A closed request shows third parties only while the machine is still here.
    if (flagSet(terceiros) && (!closed || flagSet(presente)))
        picture = QueueIcon::Terceiros;
    return picture;
}

QColor QueueRow::colorFor(const QVariant &prioridade)
{
    bool ok = false;
    const int p = prioridade.isNull() ? 0 : prioridade.toInt(&ok);
    if (!ok)
        return QColor(Qt::black);
    const QPalette palette = QGuiApplication::palette();
    switch (p) {
    case 1:
        return palette.color(QPalette::Dark);
    case 2:
        return palette.color(QPalette::WindowText);
    case 3:
        return QColor(192, 0, 0);
    }
    return QColor(Qt::black);
}

bool QueueRow::boldFor(const QVariant &prioridade)
{
    bool ok = false;
    return !prioridade.isNull() && prioridade.toInt(&ok) == 3 && ok;
}

QHash<QString, QIcon> QueueRow::iconSet()
{
    static const char *const kFiles[] = {"queue-closed",    "queue-p3",       "queue-p2",      "queue-p1",
                                         "queue-terceiros", "queue-internet", "queue-presente"};
    QHash<QString, QIcon> set;
    for (int i = 0; i < 7; ++i)
        set.insert(QString::number(i + 1), QIcon(QStringLiteral(":/icons/") + QString::fromLatin1(kFiles[i]) +
                                                 QStringLiteral(".svg")));
    return set;
}

} // namespace orvane
