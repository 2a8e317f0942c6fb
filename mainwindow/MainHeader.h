#pragma once

#include "mainwindow/AppSession.h"

#include <QFrame>

class QLabel;

namespace orvane {

class ClickableLabel;

// The main window's header band: the program's name, the logged-in technician and the
// state of the three links, each with the link that reconnects it. The database links'
// lines show the session's states; the call-server line is its link's own.
class MainHeader : public QFrame {
    Q_OBJECT

public:
    explicit MainHeader(QWidget *parent);
    ~MainHeader() override;

    // What the technician's line says before the login.
    static QString noUser();

    // Idle leaves the design text.
    void showLink(AppSession::Link link, AppSession::LinkState state);

    QLabel *FXUtilizador() const { return m_FXUtilizador; }
    QLabel *Label_ServerLocal() const { return m_Label_ServerLocal; }
    QLabel *Label_LicServer() const { return m_Label_LicServer; }
    QLabel *Label_ISDN() const { return m_Label_ISDN; }
    ClickableLabel *Label_ServerLocal_Status() const { return m_Label_ServerLocal_Status; }
    ClickableLabel *Label_LicServer_Status() const { return m_Label_LicServer_Status; }
    ClickableLabel *Label_ISDN_Status() const { return m_Label_ISDN_Status; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_Image1;
    QLabel *m_Image2;
    QLabel *m_Label1;
    QLabel *m_Label2;
    QLabel *m_FXUtilizador_Label;
    QLabel *m_FXUtilizador;
    QLabel *m_Label_ServerLocal;
    ClickableLabel *m_Label_ServerLocal_Status;
    QLabel *m_Label_LicServer;
    ClickableLabel *m_Label_LicServer_Status;
    QLabel *m_Label_ISDN;
    ClickableLabel *m_Label_ISDN_Status;
};

} // namespace orvane
