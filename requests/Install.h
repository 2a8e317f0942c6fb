#pragma once

namespace orvane {

class frmPedido;
class MainHost;
struct EditorRequest;

// Makes every "open this request" of the program open a request editor.
void installRequests();

// Opens one editor as every caller does: new window owned by the host, Main, the preset
// customer, the request number, loaded and shown modeless; with closeCheck, "Relatório
// Fechado" ticked and checked. Null when the new request's chooser was cancelled.
frmPedido *openRequestEditor(MainHost &host, const EditorRequest &request);

} // namespace orvane
