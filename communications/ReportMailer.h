#pragma once

#include "communications/EmailReport.h"

class QObject;

namespace orvane {

class Connection;

// Hands report `kind` (0 opening, 1 status, 2 closing) of what the editor shows to the
// technician's mail program, and marks it as sent once the mail program has it. Runs under the
// editor's error convention; a cancelled logon ends it quietly. `cnLic` is null when the
// editor has no main window. One logon serves every report while `sessionOwner` (the editor
// window) lives.
void mailReport(Connection *cnLic, const ReportForm &form, int kind, QObject *sessionOwner);

} // namespace orvane
