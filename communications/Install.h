#pragma once

namespace orvane {

// Gives the request editor its e-mail report buttons ("Email0", "Email1", "Email2") and
// its letter and envelope keys ("Carta", "Cartas", "Envol").
void installCommunications();

} // namespace orvane
