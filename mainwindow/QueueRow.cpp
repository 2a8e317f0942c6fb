/*
 * Turns one record of a queue statement into the row the request list shows: its "#id" key, the
 * ten cell texts, a picture index, a colour and a weight. QueueRowReader looks up the column
 * positions once per statement, and QueueRow::fromRecord builds a reader for a single record, so
 * both paths read rows the same way. iconFor picks the picture from the icon code and three flag
 * columns, and colorFor and boldFor both read prioridade_id. iconSet and iconDescriptions key the
 * pictures by the same "1" to "7" strings as QueueIcon, which iconFor returns.
 */
#include "mainwindow/QueueRow.h"

#include "foundation/db/Connection.h"
#include "foundation/db/ListField.h"
#include "mainwindow/MainControls.h"

#include <QGuiApplication>
#include <QPalette>

namespace orvane {

namespace {

// A flag column counts when it is neither null nor zero.
bool flagSet(const QVariant &v)
{
    // An unset column counts as not set. So does a value that does not convert to a number: "1" is
    // set, while "0", 0.0 and "abc" are not.
    if (v.isNull() || !v.isValid())
        return false;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok && d != 0.0;
}

// Display rules of the ten columns.
const QList<ListColumns::Column> &cellColumns()
{
    // Built once and listed in the order of headers(), so assist_id falls under "ID Pedido" and
    // tecnico under "Técnico".
    static const QList<ListColumns::Column> columns = {
        {QStringLiteral("assist_id"), ListWhole},      {QStringLiteral("data_limite"), ListDateTime},
        {QStringLiteral("atrazo"), ListWhole},         {QStringLiteral("cliente"), ListText},
        {QStringLiteral("utilizador"), ListText},      {QStringLiteral("tipo"), ListText},
        {QStringLiteral("descrit"), ListText},         {QStringLiteral("status"), ListText},
        {QStringLiteral("date_closed"), ListDateTime}, {QStringLiteral("tecnico"), ListText}};
    return columns;
}

// A column the statement must return: a missing one fails as reading it by name does.
QVariant required(const Recordset &rs, int index, const char *name)
{
    // Reads by position when the constructor found the column, so a fill does no name lookup per
    // row.
    return index >= 0 ? rs.value(index) : rs.field(QString::fromLatin1(name));
}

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
    return QueueRowReader(rs).read(rs);
}

QueueRowReader::QueueRowReader(const Recordset &rs)
    : m_cells(rs, cellColumns()), m_id(rs.indexOf(QStringLiteral("assist_id"))),
      m_icon(rs.indexOf(QStringLiteral("icon"))), m_internet(rs.indexOf(QStringLiteral("internet"))),
      m_terceiros(rs.indexOf(QStringLiteral("terceiros"))),
      m_presente(rs.indexOf(QStringLiteral("presente"))),
      m_prioridade(rs.indexOf(QStringLiteral("prioridade_id")))
{
}

QueueRow QueueRowReader::read(const Recordset &rs) const
{
    QueueRow row;
    // For assist_id 1234 the key is "#1234"; mnPedidosAbrir_Click drops the "#" to get the id
    // back.
    row.key = QLatin1Char('#') + required(rs, m_id, "assist_id").toString();
    row.texts = m_cells.texts(rs);
    row.icon =
        QueueRow::iconFor(required(rs, m_icon, "icon"), required(rs, m_internet, "internet"),
                          required(rs, m_terceiros, "terceiros"), required(rs, m_presente, "presente"));
    // Read once and used for both the colour and the weight.
    const QVariant prioridade = required(rs, m_prioridade, "prioridade_id");
    row.color = QueueRow::colorFor(prioridade);
    row.bold = QueueRow::boldFor(prioridade);
    return row;
}

QString QueueRow::iconFor(const QVariant &icon, const QVariant &internet, const QVariant &terceiros,
                          const QVariant &presente)
{
    // Each later test overwrites the picture, so the last one that holds wins. For icon "C" with
    // presente and terceiros set, the picture goes "1", then "7", then "5". For "C" with only
    // terceiros set it stays "1". An unknown code with no flags gives an empty string, meaning no
    // picture.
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
    // A closed request never shows the internet picture.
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
    // Null, or a value that is not a whole number, leaves ok false and gives black. Any number
    // other than 1, 2 or 3 also gives black.
    const int p = prioridade.isNull() ? 0 : prioridade.toInt(&ok);
    if (!ok)
        return QColor(Qt::black);
    const QPalette palette = QGuiApplication::palette();
    switch (p) {
    case 1: // in grey it read as a disabled row; its icon tells the priority
    case 2:
        // Follows the application palette's text colour, so these rows change with the palette.
        return palette.color(QPalette::WindowText);
    case 3:
        return QColor(192, 0, 0);
    }
    return QColor(Qt::black);
}

bool QueueRow::boldFor(const QVariant &prioridade)
{
    bool ok = false;
    // True only for a priority that converts to 3, the same case that colorFor draws in dark red.
    return !prioridade.isNull() && prioridade.toInt(&ok) == 3 && ok;
}

QHash<QString, QIcon> QueueRow::iconSet()
{
    static const char *const kFiles[] = {"queue-closed",    "queue-p3",       "queue-p2",      "queue-p1",
                                         "queue-terceiros", "queue-internet", "queue-presente"};
    QHash<QString, QIcon> set;
    // Seven entries keyed "1" to "7" in kFiles order, which is the order of the QueueIcon values;
    // the count must stay equal to the length of kFiles.
    for (int i = 0; i < 7; ++i)
        set.insert(QString::number(i + 1), mainPicture(kFiles[i]));
    return set;
}

QList<QPair<QString, QString>> QueueRow::iconDescriptions()
{
    return {{QueueIcon::Closed, QStringLiteral("Concluído")},
            {QueueIcon::P3, QStringLiteral("Prioridade 3")},
            {QueueIcon::P2, QStringLiteral("Prioridade 2")},
            {QueueIcon::P1, QStringLiteral("Prioridade 1")},
            {QueueIcon::Terceiros, QStringLiteral("Pendente em terceiros")},
            {QueueIcon::Internet, QStringLiteral("Reportado pela internet")},
            {QueueIcon::Presente, QStringLiteral("Máquina presente")}};
}

} // namespace orvane
