/*
 * Builds the window's three context menus and their actions, each named after the member that
 * holds it, so they can also be found by object name. The keys of four actions are set only so the
 * menus display them. offerPedidos enables the request menu's items each time that menu is about
 * to be offered.
 */
#include "mainwindow/MainMenus.h"

#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QMenu>
#include <QPair>

namespace orvane {

namespace {

QMenu *makeMenu(const char *name, QWidget *window)
{
    // Parented to the window, so Qt deletes the menus with it; MainMenus keeps only raw pointers
    // and owns nothing.
    auto *menu = new QMenu(window);
    menu->setObjectName(QString::fromLatin1(name));
    return menu;
}

QAction *add(QMenu *menu, const char *name, const QString &text)
{
    // addAction makes the menu the action's parent, so each action lives as long as its menu.
    QAction *a = menu->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

} // namespace

MainMenus::MainMenus(QWidget *window)
{
    mnCalls = makeMenu("mnCalls", window);
    mnCallsRegistarPedido =
        add(mnCalls, "mnCallsRegistarPedido", QStringLiteral("Registar pedido de assistência"));
    mnCalls->addSeparator();
    mnCallsRefrescar = add(mnCalls, "mnCallsRefrescar", QStringLiteral("Refrescar"));

    mnPedidos = makeMenu("mnPedidos", window);
    mnPedidosNovo = add(mnPedidos, "mnPedidosNovo", QStringLiteral("Novo"));
    mnPedidosAbrir = add(mnPedidos, "mnPedidosAbrir", QStringLiteral("Abrir"));
    mnPedidos->addSeparator();
    mnPedidosProcurar = add(mnPedidos, "mnPedidosProcurar", QStringLiteral("Procurar"));
    mnPedidos->addSeparator();
    mnPedidosRefrescar = add(mnPedidos, "mnPedidosRefrescar", QStringLiteral("Refrescar"));
    mnPedidos->addSeparator();
    mnSobre = add(mnPedidos, "mnSobre", QStringLiteral("Sobre: verificar a instalação"));

    mnWorking = makeMenu("mnWorking", window);
    mnWorkingAbrir = add(mnWorking, "mnWorkingAbrir", QStringLiteral("Abrir"));
    mnWorking->addSeparator();
    mnWorkingPausa = add(mnWorking, "mnWorkingPausa", QStringLiteral("Pausa"));
    mnWorkingTerminar = add(mnWorking, "mnWorkingTerminar", QStringLiteral("Terminar"));

    const QList<QPair<QAction *, QKeySequence>> shown = {
        {mnPedidosNovo, QKeySequence(Qt::CTRL | Qt::Key_N)},
        {mnPedidosProcurar, QKeySequence(Qt::CTRL | Qt::Key_F)},
        {mnPedidosRefrescar, QKeySequence(Qt::Key_F5)},
        {mnCallsRefrescar, QKeySequence(Qt::Key_F5)}};
    // WidgetShortcut confines each key to its menu widget, so the window's own QShortcut objects
    // stay the ones that act. The same F5 can therefore sit on two actions without clashing.
    // setShortcutVisibleInContextMenu shows the key text in the menu even where the platform hides
    // it by default.
    for (const auto &[action, keys] : shown) {
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WidgetShortcut);
        action->setShortcutVisibleInContextMenu(true);
    }
}

void MainMenus::offerPedidos(bool canOpen, bool onRow)
{
    // Example: canOpen true and onRow false enables Novo and Procurar but not Abrir. Refrescar and
    // Sobre are never touched here and stay enabled.
    mnPedidosNovo->setEnabled(canOpen);
    mnPedidosAbrir->setEnabled(canOpen && onRow);
    mnPedidosProcurar->setEnabled(canOpen);
}

} // namespace orvane
