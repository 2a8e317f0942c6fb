/*
 * Maps between the kind index that FXTipo shows and the four stored flags, and gives the type
 * filter for each kind.
 */
#include "requests/RequestKinds.h"

#include "foundation/sqltext/ValueText.h"

namespace orvane {

namespace {
// When numberValue yields no number the flag counts as not set; any non-zero number, such as -1,
// counts as set.
bool flagSet(const QVariant &v)
{
    const auto n = numberValue(v);
    return n && *n != 0;
}
} // namespace

QStringList RequestKinds::texts()
{
    return {QStringLiteral("Assistência Remota"), QStringLiteral("Assistência no Local"),
            QStringLiteral("Máquina Presente"), QStringLiteral("Pedido da Internet"),
            QStringLiteral("Assistência ao Software")};
}

int RequestKinds::fromFlags(const QVariant &remote, const QVariant &internet, const QVariant &presente,
                            const QVariant &software)
{
    // The checks run remote, internet, presente, software, which is not the enum order: remote=1
    // with presente=1 gives Presente (2).
    int index = Local;
    if (flagSet(remote))
        index = Remota;
    if (flagSet(internet))
        index = Internet;
    if (flagSet(presente))
        index = Presente;
    if (flagSet(software))
        index = Software;
    return index;
}

RequestKinds::Flags RequestKinds::flags(int index)
{
    Flags f;
    f.remote = index == Remota;
    f.presente = index == Presente;
    f.internet = index == Internet;
    f.software = index == Software;
    return f;
}

QString RequestKinds::typeFilter(int index)
{
    switch (index) {
    case Remota:
        return QStringLiteral("remote <> 0");
    case Presente:
        return QStringLiteral("presente <> 0");
    case Internet:
        return QStringLiteral("internet <> 0");
    case Software:
        return QStringLiteral("software <> 0");
    default:
        // Local and any index outside 0 to 4 filter on normal.
        return QStringLiteral("normal <> 0");
    }
}

} // namespace orvane
