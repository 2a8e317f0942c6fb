#pragma once

class QAction;
class QMenu;
class QWidget;

namespace orvane {

// The main window's three context menus: the call log's, the request queues' and the work
// list's. They show the keys of the window's own shortcuts but do not bind them.
class MainMenus {
public:
    explicit MainMenus(QWidget *window);

    QMenu *mnCalls = nullptr;
    QAction *mnCallsRegistarPedido = nullptr;
    QAction *mnCallsRefrescar = nullptr;
    QMenu *mnPedidos = nullptr;
    QAction *mnPedidosNovo = nullptr;
    QAction *mnPedidosAbrir = nullptr;
    QAction *mnPedidosProcurar = nullptr;
    QAction *mnPedidosRefrescar = nullptr;
    QAction *mnSobre = nullptr;
    QMenu *mnWorking = nullptr;
    QAction *mnWorkingAbrir = nullptr;
    QAction *mnWorkingPausa = nullptr;
    QAction *mnWorkingTerminar = nullptr;

    // Nothing that opens a request is offered without a request editor; "Abrir" needs a row.
    void offerPedidos(bool canOpen, bool onRow);
};

} // namespace orvane
