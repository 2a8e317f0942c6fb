#pragma once

#include "communications/LetterRun.h"

#include <QString>

namespace orvane {

class EditorHost;

// Letters (all end users of the editor's customer, or only the selected one while the
// editor's single-user flag is set) and envelope sheets. Each returns the output folder,
// or empty text when it failed.
QString DoReport(EditorHost &editor);
QString DoReportEnv(EditorHost &editor);

// The letters and envelope buttons: run the action, then tell the technician and open
// the folder.
void Command12_Click(EditorHost &editor);
void Command13_Click(EditorHost &editor);

} // namespace orvane
