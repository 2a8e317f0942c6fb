#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

namespace orvane {

class Connection;

// The two catalogues of ready-made texts behind frmLista: problems (type 1) and
// solutions (any other type). Both key their rows by problem_id.
class OptionCatalog {
public:
    explicit OptionCatalog(int opType) : m_opType(opType) {}

    QString table() const;
    QString loadSql() const;
    // Each word of the text must occur, in that order; an empty text loads everything.
    QString searchSql(const QString &text) const;
    QString insertSql(const QString &text) const;
    QString deleteSql(int id) const;

    struct Option {
        QString text;
        QVariant id; // null when the database gave the new row no number
    };
    // The options whose text holds the words of `text`; all of them for an empty text.
    QList<Option> search(Connection &cn, const QString &text) const;
    Option add(Connection &cn, const QString &text) const;
    void remove(Connection &cn, int id) const;

    // The editor's text after choosing `choice`: problems are appended as they are,
    // solutions with the time they were chosen.
    QString append(const QString &current, const QString &choice, const QDateTime &now) const;

private:
    int m_opType;
};

} // namespace orvane
