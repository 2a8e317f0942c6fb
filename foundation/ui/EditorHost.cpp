/*
 * Keeps the editor's actions in one table for the whole process, keyed by name; passing an empty
 * action removes its key.
 */
#include "foundation/ui/EditorHost.h"

#include <QHash>

namespace orvane {

namespace {
QHash<QString, EditorAction> &actions()
{
    static QHash<QString, EditorAction> table;
    return table;
}
} // namespace

void setEditorAction(const QString &key, EditorAction action)
{
    if (action)
        actions().insert(key, std::move(action));
    else
        actions().remove(key);
}

// The pointer points into the table, and a later insert or remove in the QHash can invalidate it.
const EditorAction *editorAction(const QString &key)
{
    auto it = actions().constFind(key);
    return it == actions().constEnd() ? nullptr : &it.value();
}

} // namespace orvane
