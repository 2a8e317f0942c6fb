#pragma once

#include <QDate>
#include <QList>
#include <QString>

namespace orvane {

class Connection;

// Error number of an output document that cannot be written (open elsewhere, read-only).
constexpr int kErrPermissionDenied = 70;

// Letters and envelope sheets for a customer's end users: one RTF document per user,
// filled in from a template, in a folder named after the customer.
class LetterWriter {
public:
    enum Kind { Letters, Envelopes };

    struct Job {
        Kind kind = Letters;
        int clienteMainId = 0;
        // " AND utilizador_id = <id>" for one user's letter; empty for all users.
        QString userFilter;
        QString templateFolder;
        QString desktopFolder;
        QDate today;
    };

    explicit LetterWriter(Connection &cn) : m_cn(cn) {}

    // Writes the documents and returns the output folder. Throws OrvaneError; number
    // kErrPermissionDenied when a document cannot be written.
    QString write(const Job &job);

    static QString templateName(Kind kind);
    // "05 janeiro 2006"
    static QString todayText(const QDate &date);
    // One file or folder name, never a path: separators and control characters replaced,
    // and the fallback for a name that is empty or only dots.
    static QString safeName(const QString &name, const QString &fallback);
    // A placeholder and the plain text it stands for (empty: missing).
    struct Field {
        QString placeholder;
        QString value;
    };
    // Every placeholder replaced at every occurrence, in one pass over the template, so
    // a value that reads like a placeholder stays as it is; "<today>" regardless of case.
    static QString fill(const QString &templ, const QList<Field> &fields);

private:
    QString customerShortName(int clienteMainId);
    void customerFields(QList<Field> &fields, int clienteMainId);
    void userFields(QList<Field> &fields, int utilizadorId);

    Connection &m_cn;
};

} // namespace orvane
