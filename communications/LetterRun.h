#pragma once

#include "communications/LetterWriter.h"

#include <functional>

namespace orvane {

class Connection;

// Writes the letters or envelope sheets of a job under the editor's error convention (the
// procedure is named as the editor names it) and returns the output folder, or empty text
// when it failed. `cnLic` is null when the editor has no main window; `fromEditor` adds the
// editor's part of the job (customer, user filter) inside the procedure.
QString runLetterJob(Connection *cnLic, LetterWriter::Kind kind, const QString &procedure,
                     const std::function<void(LetterWriter::Job &)> &fromEditor);

// Tells the technician where the documents are and offers to open the folder.
void announceLetters(const QString &folder);

// The templates lie beside the program; tests point elsewhere. Empty text restores that.
QString templateFolder();
void setTemplateFolder(const QString &folder);

} // namespace orvane
