#include "communications/Install.h"

#include "communications/EmailReports.h"
#include "communications/Letters.h"
#include "foundation/ui/EditorHost.h"

namespace orvane {

void installCommunications()
{
    for (int kind = 0; kind < 3; ++kind)
        setEditorAction(QStringLiteral("Email%1").arg(kind),
                        [kind](EditorHost &editor) { Command9_Click(editor, kind); });
    // "Carta" differs from "Cartas" only by the editor's single-user flag, which it sets.
    setEditorAction(QStringLiteral("Carta"), [](EditorHost &editor) { Command12_Click(editor); });
    setEditorAction(QStringLiteral("Cartas"), [](EditorHost &editor) { Command12_Click(editor); });
    setEditorAction(QStringLiteral("Envol"), [](EditorHost &editor) { Command13_Click(editor); });
}

} // namespace orvane
