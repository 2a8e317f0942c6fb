#include "communications/Install.h"
#include "customers/Install.h"
#include "foundation/ui/PortugueseLocale.h"
#include "foundation/ui/WidgetUi.h"
#include "foundation/ui/frmServerDialog.h"
#include "mainwindow/frmMain.h"
#include "remote/Install.h"
#include "requests/Install.h"
#include "telephony/Install.h"
#include "worktime/Install.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Before any window: each widget takes the locale in force when it is made.
    orvane::applyPortugueseLocale();
    QApplication::setApplicationName(QStringLiteral("OrvaneManager"));
    QApplication::setOrganizationName(QStringLiteral("Vantora"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.vantora.OrvaneManager"));
    orvane::installPortugueseTranslation();

    orvane::installWidgetUi();
    orvane::installWidgetServerDialog();
    orvane::installRequests();
    orvane::installCustomers();
    orvane::installCommunications();
    orvane::installRemote();

    orvane::frmMain main;
    // The main window starts only the timers whose procedures are installed before it shows.
    orvane::installTelephony(main);
    orvane::installWorktime(main);
    // Drafts of new requests that a crash left unsaved are offered once the technician is in.
    QObject::connect(&main.session(), &orvane::AppSession::loginStateChanged, &main,
                     [&main](orvane::AppSession::LoginState state) {
                         if (state == orvane::AppSession::LoginState::LoggedIn)
                             QTimer::singleShot(0, &main, [&main] { orvane::offerNewRequestDrafts(main); });
                     });
    // The program ends with its main window, also when the login ends it before the loop runs.
    QObject::connect(&main, &orvane::frmMain::unloaded, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    main.show();
    return app.exec();
}
