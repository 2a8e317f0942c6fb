#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

namespace orvane {

// The kind of a request is not a column: the four flags remote, internet, presente and
// software hold it, and the editor's list FXTipo shows it with these five entries.
struct RequestKinds {
    enum Index { Remota = 0, Local = 1, Presente = 2, Internet = 3, Software = 4 };

    struct Flags {
        bool remote = false;
        bool internet = false;
        bool presente = false;
        bool software = false;
    };

    static QStringList texts();
    // Index from the stored flags; a later flag wins and none gives "Assistência no Local".
    static int fromFlags(const QVariant &remote, const QVariant &internet, const QVariant &presente,
                         const QVariant &software);
    // Flags written for an index; anything but 0, 2, 3 or 4 writes all four as 0.
    static Flags flags(int index);
    // The condition on tbAssist_Tipos of the types offered for a kind ("remote <> 0").
    static QString typeFilter(int index);
};

} // namespace orvane
