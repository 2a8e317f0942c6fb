#pragma once

#include "communications/EmailReport.h"

namespace orvane {

class EditorHost;

// The editor's three "Enviar Email" buttons: the report of kind `index` (0 opening,
// 1 status, 2 closing) handed to the technician's mail program.
void Command9_Click(EditorHost &editor, int index);

// What the editor shows now, read from its controls by name.
ReportForm readReportForm(EditorHost &editor);

} // namespace orvane
