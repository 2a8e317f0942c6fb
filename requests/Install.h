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

// Offers, one by one, the drafts of new requests that editors left unsaved when the program
// ended (a crash, a power cut); each one accepted opens in a new editor, each one refused
// is removed. Run once the technician is logged in.
void offerNewRequestDrafts(MainHost &host);

} // namespace orvane
