#include "mainwindow/SessionUser.h"

#include "foundation/errors/ErrorConvention.h"

#include <pwd.h>
#include <unistd.h>

namespace orvane {

QString Get_UserName()
{
    QString name;
    guarded({QStringLiteral("modGeneral"), QStringLiteral("Get_UserName"), ReportRule::Plain}, [&] {
        // The name is asked for with a buffer of 25 characters, so at most 24 come back.
        constexpr int kMaxName = 24;
        if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_name)
            name = QString::fromLocal8Bit(pw->pw_name).left(kMaxName);
    });
    return name;
}

} // namespace orvane
