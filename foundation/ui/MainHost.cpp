/*
 * Holds the single process-wide editor opener, empty until setEditorOpener installs one.
 */
#include "foundation/ui/MainHost.h"

namespace orvane {

namespace {
EditorOpener g_opener;
}

void setEditorOpener(EditorOpener opener)
{
    g_opener = std::move(opener);
}

const EditorOpener &editorOpener()
{
    return g_opener;
}

} // namespace orvane
