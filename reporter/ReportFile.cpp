#include "reporter/ReportFile.h"

#include "foundation/config/ConfigStore.h"
#include "foundation/platform/Cp1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

namespace orvane {

ReportFile::ReportFile(QString folder) : m_folder(std::move(folder)) {}

ReportFile ReportFile::standard()
{
    return ReportFile(SpecialFolder(kFolderCommonAppData) + QStringLiteral("/Deri07"));
}

QString ReportFile::path() const
{
    return m_folder + QStringLiteral("/ErrorReport.txt");
}

QString ReportFile::scratchPath() const
{
    return m_folder + QStringLiteral("/ErrorReport.tmp");
}

QStringList ReportFile::splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines << text.mid(start, i - start);
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

QByteArray ReportFile::encodeLines(const QStringList &lines)
{
    QByteArray out;
    for (const QString &line : lines) {
        out += toCp1252(line);
        out += "\r\n";
    }
    return out;
}

std::optional<QStringList> ReportFile::readLines() const
{
    QFile file(path());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return splitLines(fromCp1252(bytes));
}

ReportFile::AppendResult ReportFile::append(const ReportRecord &record) const
{
    QStringList lines;
    if (!QFileInfo::exists(m_folder)) {
        if (!QDir().mkdir(m_folder))
            return AppendResult::NoFolder;
    } else if (QFileInfo::exists(path())) {
        // Saved records that cannot be read must not be replaced by the new one alone.
        const std::optional<QStringList> saved = readLines();
        if (!saved)
            return AppendResult::NotWritten;
        lines = *saved;
    }
    lines << record.fileLines();
    return writeScratchAndReplace(encodeLines(lines)) ? AppendResult::Appended : AppendResult::NotWritten;
}

bool ReportFile::replaceWith(const QStringList &lines) const
{
    return writeScratchAndReplace(encodeLines(lines));
}

bool ReportFile::remove() const
{
    return QFile::remove(path()) || !QFileInfo::exists(path());
}

bool ReportFile::writeScratchAndReplace(const QByteArray &content) const
{
    QFile scratch(scratchPath());
    if (!scratch.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = scratch.write(content) == content.size() && scratch.flush();
    scratch.close();
    if (!written) {
        scratch.remove();
        return false;
    }
    // rename() replaces the target in one step: the file never goes missing on the way.
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(scratchPath()).toStdString(),
                            QFile::encodeName(path()).toStdString(), ec);
    if (ec) {
        QFile::remove(scratchPath());
        return false;
    }
    return true;
}

} // namespace orvane
