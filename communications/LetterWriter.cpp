/*
 * Writes one document per user of a customer from a Windows-1252 template, filling its
 * placeholders with RTF-encoded values read over one Connection. write makes a folder on the
 * desktop named after the customer's short name, reads the template and the user list, then for
 * each user gathers customer, user and, for letters, login fields, fills the template and writes
 * the file readable by its owner only. Names pass through safeName before becoming paths. Failures
 * throw OrvaneError; permission problems carry kErrPermissionDenied so callers can tell them
 * apart.
 */
#include "communications/LetterWriter.h"

#include "communications/StringRtf.h"
#include "foundation/db/Connection.h"
#include "foundation/errors/OrvaneError.h"
#include "foundation/platform/Cp1252.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QVariant>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

namespace {
// fill puts these two spaces in place of any empty value, so a placeholder with no data is still
// replaced.
const QString kMissing = QStringLiteral("  ");

// Month names for todayText, indexed by month minus one.
constexpr const char16_t *kMonths[12] = {u"janeiro",  u"fevereiro", u"março",    u"abril",
                                         u"maio",     u"junho",     u"julho",    u"agosto",
                                         u"setembro", u"outubro",   u"novembro", u"dezembro"};

// A null or empty column counts as missing.
QString text(const Recordset &rs, const QString &column)
{
    return rs.field(column).toString();
}

struct UserRow {
    int id = 0;
    QString name;
};

QByteArray readTemplate(const QString &path)
{
    QFile file(path);
    // The job stops here, before any document is written.
    if (!file.open(QIODevice::ReadOnly))
        throw OrvaneError(53, QStringLiteral("File not found: ") + path);
    return file.readAll();
}

// The customer's folder, readable by the technician alone. A folder that is already
// there is fine; one of ours from an earlier run is closed to others as well.
void makePrivateFolder(const QString &parent, const QString &folder)
{
    QDir().mkpath(parent);
    const QByteArray native = QFile::encodeName(folder);
    // Success, or any error other than EEXIST, ends here; other failures surface later when a
    // document cannot be opened.
    if (::mkdir(native.constData(), 0700) == 0 || errno != EEXIST)
        return;
    struct stat st {};
    // An existing path is tightened only when lstat shows a real directory, not a symbolic link,
    // owned by the effective user.
    if (::lstat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid())
        ::chmod(native.constData(), 0700);
}

void writeDocument(const QString &path, const QByteArray &bytes)
{
    const QByteArray native = QFile::encodeName(path);
    // Letters carry passwords: only the technician may read them.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int err = errno;
        const QString reason = QString::fromLocal8Bit(std::strerror(err));
        // These errno values are grouped as permission errors and get kErrPermissionDenied, which
        // runLetterJob turns into its open-print message; any other errno keeps the system's
        // reason text.
        if (err == EACCES || err == EPERM || err == EISDIR || err == EROFS || err == ETXTBSY || err == EBUSY)
            throw OrvaneError(kErrPermissionDenied, QStringLiteral("Permission denied: ") + path);
        throw OrvaneError(76, reason + QStringLiteral(": ") + path);
    }
    // A document from an earlier run keeps its old mode through O_TRUNC.
    ::fchmod(fd, 0600);
    QFile file;
    // QFile does not own the descriptor until open succeeds, so it is closed by hand here.
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw OrvaneError(75, QStringLiteral("Path/File access error: ") + path);
    }
    // A short write or failed flush throws; AutoCloseHandle closes the descriptor when file goes
    // out of scope.
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw OrvaneError(61, file.errorString() + QStringLiteral(": ") + path);
}
} // namespace

QString LetterWriter::templateName(Kind kind)
{
    return kind == Letters ? QStringLiteral("Utilizador.doc") : QStringLiteral("Utilizador_Envelope.doc");
}

QString LetterWriter::todayText(const QDate &date)
{
    // E.g. day 5 of month 3 gives "05 março" followed by the year padded to four digits.
    return QStringLiteral("%1 %2 %3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(QString::fromUtf16(kMonths[date.month() - 1]))
        .arg(date.year(), 4, 10, QLatin1Char('0'));
}

QString LetterWriter::safeName(const QString &name, const QString &fallback)
{
    QString safe;
    safe.reserve(name.size());
    // Slashes, control and format characters and line or paragraph separators become underscores,
    // so a name stays one path component.
    for (const QChar c : name) {
        const bool bad = c == u'/' || c == u'\\' || c.category() == QChar::Other_Control ||
                         c.category() == QChar::Other_Format || c == QChar::LineSeparator ||
                         c == QChar::ParagraphSeparator;
        safe.append(bad ? QChar(u'_') : c);
    }
    safe = safe.trimmed();
    // After trimming, names of dots alone (".", "..") or empty text take the fallback, e.g. ".."
    // for customer 7 becomes "Cliente 7".
    bool onlyDots = true;
    for (const QChar c : safe)
        onlyDots = onlyDots && c == u'.';
    return onlyDots ? fallback : safe; // also true for empty text
}

QString LetterWriter::fill(const QString &templ, const QList<Field> &fields)
{
    // Values are encoded once up front: StringRTF for text, kMissing for empty values.
    QList<Field> encoded;
    encoded.reserve(fields.size());
    for (const Field &f : fields)
        encoded.append({f.placeholder, f.value.isEmpty() ? kMissing : StringRTF(f.value)});

    QString out;
    out.reserve(templ.size() + templ.size() / 4);
    qsizetype from = 0;
    // Scans for each '<' left to right; the first field in list order whose placeholder starts
    // there is replaced, so earlier fields win when placeholders share a prefix. Inserted values
    // are not rescanned, so a value holding a placeholder stays literal. Only <today> matches in
    // any case.
    for (qsizetype at = templ.indexOf(u'<'); at >= 0; at = templ.indexOf(u'<', at)) {
        const QStringView rest = QStringView(templ).mid(at);
        const Field *found = nullptr;
        for (const Field &f : encoded) {
            const bool anyCase = f.placeholder == QLatin1String("<today>");
            if (rest.startsWith(f.placeholder, anyCase ? Qt::CaseInsensitive : Qt::CaseSensitive)) {
                found = &f;
                break;
            }
        }
        if (!found) {
            // No placeholder here: step past this '<', which is copied later with the rest of the
            // plain text.
            ++at;
            continue;
        }
        out.append(QStringView(templ).mid(from, at - from));
        out.append(found->value);
        at += found->placeholder.size();
        from = at;
    }
    // The text after the last replacement, or the whole template when nothing matched.
    out.append(QStringView(templ).mid(from));
    return out;
}

QString LetterWriter::customerShortName(int clienteMainId)
{
    Recordset rs = m_cn.execute(QStringLiteral("SELECT * FROM tbClients_Main WHERE cliente_main_id = ") +
                                QString::number(clienteMainId));
    QString name;
    if (!rs.eof())
        name = text(rs, QStringLiteral("descrit_small"));
    rs.close();
    return name;
}

void LetterWriter::customerFields(QList<Field> &fields, int clienteMainId)
{
    const QString id = QString::number(clienteMainId);
    QString domain;
    QString server;
    Recordset rs = m_cn.execute(
        QStringLiteral("SELECT * FROM tbServers WHERE windows_domain is not null AND cliente_main_id = ") +
        id);
    // Only the first server with a domain is used; both values are lowercased.
    if (!rs.eof()) {
        domain = text(rs, QStringLiteral("windows_domain")).toLower();
        server = text(rs, QStringLiteral("nome")).toLower();
    }
    rs.close();
    // <domain_small> is the part before the first dot: "corp.local" gives "corp", while "corp"
    // gives empty text and so kMissing.
    const qsizetype dot = domain.indexOf(u'.');
    fields.append({QStringLiteral("<domain>"), domain});
    fields.append({QStringLiteral("<domain_small>"), dot < 0 ? QString() : domain.left(dot)});
    fields.append({QStringLiteral("<server>"), server});
}

void LetterWriter::userFields(QList<Field> &fields, int utilizadorId)
{
    // The LEFT JOIN keeps the user's row even without a tbClients row; only descrit, username and
    // password are used.
    Recordset rs =
        m_cn.execute(QStringLiteral("SELECT tbUtilizadores.*, tbClients.ip, tbClients.host FROM "
                                    "tbUtilizadores LEFT JOIN tbClients ON tbUtilizadores.utilizador_id = "
                                    "tbClients.utilizador_id WHERE tbUtilizadores.utilizador_id = ") +
                     QString::number(utilizadorId));
    // Without the user's row its placeholders stay in the document as they are.
    if (!rs.eof()) {
        fields.append({QStringLiteral("<nome>"), text(rs, QStringLiteral("descrit"))});
        fields.append({QStringLiteral("<username>"), text(rs, QStringLiteral("username"))});
        fields.append({QStringLiteral("<password>"), text(rs, QStringLiteral("password"))});
    }
    rs.close();
}

QString LetterWriter::write(const Job &job)
{
    // Without a desktop a relative name would land in the working folder.
    if (job.desktopFolder.isEmpty())
        throw OrvaneError(76, QStringLiteral("Path not found: the desktop folder is unknown"));
    const QString clienteId = QString::number(job.clienteMainId);
    const QString shortName = customerShortName(job.clienteMainId);
    // Named after the customer's short name, or "Cliente <id>" when safeName rejects it.
    const QString folder =
        QDir(job.desktopFolder).filePath(safeName(shortName, QStringLiteral("Cliente ") + clienteId));
    makePrivateFolder(job.desktopFolder, folder);

    // Decoded once and reused for every user.
    const QString templ = fromCp1252(readTemplate(QDir(job.templateFolder).filePath(templateName(job.kind))));

    // Read the list whole first: the look-ups below run on the same connection.
    QList<UserRow> users;
    QString sql = QStringLiteral("SELECT * FROM tbUtilizadores WHERE cliente_main_id = ") + clienteId;
    // userFilter is appended to the WHERE clause as it is, for letters only; envelopes cover every
    // user of the customer.
    if (job.kind == Letters)
        sql += job.userFilter;
    Recordset rs = m_cn.execute(sql);
    for (; !rs.eof(); rs.moveNext())
        users.append(
            {rs.field(QStringLiteral("utilizador_id")).toInt(), text(rs, QStringLiteral("descrit"))});
    rs.close();

    for (const UserRow &user : users) {
        const QString file = QDir(folder).filePath(
            safeName(user.name, QStringLiteral("Utilizador ") + QString::number(user.id)) +
            QStringLiteral(".doc"));
        // Fields are rebuilt for each user, so the customer and login look-ups repeat per
        // document.
        QList<Field> fields{{QStringLiteral("<cliente>"), shortName}};
        customerFields(fields, job.clienteMainId);
        userFields(fields, user.id);
        if (job.kind == Letters) {
            // One tbUsers login of the customer fills both login placeholders.
            Recordset login = m_cn.execute(
                QStringLiteral("SELECT TOP 1 username, password FROM tbUsers WHERE cliente_main_id = ") +
                clienteId);
            if (!login.eof()) {
                fields.append({QStringLiteral("<orvane_password>"), text(login, QStringLiteral("password"))});
                fields.append({QStringLiteral("<orvane_username>"), text(login, QStringLiteral("username"))});
            }
            login.close();
        }
        // <today> comes last; it is matched in any case by fill.
        fields.append({QStringLiteral("<today>"), todayText(job.today)});
        const QString document = fill(templ, fields);
        // A CRLF follows the filled text; characters outside the code page become "?", and a
        // document left from an earlier run is overwritten.
        writeDocument(file, toCp1252(document + QStringLiteral("\r\n")));
    }
    // Returned even when the customer has no users and no document was written.
    return folder;
}

} // namespace orvane
