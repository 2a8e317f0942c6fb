/*
 * Draws the header band. A background picture is stretched over the whole frame, the program's
 * names and the logged-in user sit on the left, and three status lines sit on the right, each a
 * caption with a link. Text is white on the band and the links are a warm tone. showLink rewrites
 * only the main and application lines from a link's state; the third line keeps the captions it
 * was built with. The background picture is decoded again at the frame's size on every resize.
 */
#include "mainwindow/MainHeader.h"

#include "foundation/ui/ClickableLabel.h"
#include "mainwindow/MainControls.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QVBoxLayout>

namespace orvane {

namespace {

const QString kLinkText = QStringLiteral("Estabelecer ligação");

} // namespace

QString MainHeader::noUser()
{
    // The caption that FXUtilizador is created with.
    return QStringLiteral("(Utilizador)");
}

MainHeader::MainHeader(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("Frame1"));
    // The height is fixed at 88 pixels; the width follows the window.
    setFixedHeight(88);
    QPalette white = palette();
    white.setColor(QPalette::WindowText, Qt::white);
    setPalette(white);

    m_Image1 = new QLabel(this);
    m_Image1->setObjectName(QStringLiteral("Image1"));
    // Lowered so that the background stays under every other child of the band.
    m_Image1->lower();

    m_Image2 = new QLabel(this);
    m_Image2->setObjectName(QStringLiteral("Image2"));
    m_Image2->setPixmap(mainPicture("orvane").pixmap(QSize(64, 64)));
    m_Image2->setFixedSize(64, 64);

    m_Label1 = makeMainLabel("Label1", QStringLiteral("Helvora"), this);
    QFont title = m_Label1->font();
    title.setBold(true);
    // 1.9 times the inherited size, so a 9-point font becomes 17.1 points.
    title.setPointSizeF(title.pointSizeF() * 1.9);
    m_Label1->setFont(title);
    m_Label2 = makeMainLabel("Label2", QStringLiteral("Vantora - Desenvolvimento"), this);
    m_FXUtilizador_Label = makeMainLabel("FXUtilizador_Label", QStringLiteral("Utilizador:"), this);
    m_FXUtilizador = makeMainLabel("FXUtilizador", noUser(), this);
    QFont bold = m_FXUtilizador->font();
    bold.setBold(true);
    m_FXUtilizador->setFont(bold);

    m_Label_ServerLocal =
        makeMainLabel("Label_ServerLocal", QStringLiteral("Desligado de Servidor Principal"), this);
    m_Label_LicServer = makeMainLabel("Label_LicServer", QStringLiteral("Desligado de Licserver"), this);
    m_Label_ISDN = makeMainLabel("Label_ISDN", QStringLiteral("Desligado de ISDN Server"), this);
    m_Label_ServerLocal_Status = new ClickableLabel(kLinkText, this);
    m_Label_ServerLocal_Status->setObjectName(QStringLiteral("Label_ServerLocal_Status"));
    m_Label_LicServer_Status = new ClickableLabel(kLinkText, this);
    m_Label_LicServer_Status->setObjectName(QStringLiteral("Label_LicServer_Status"));
    m_Label_ISDN_Status = new ClickableLabel(kLinkText, this);
    m_Label_ISDN_Status->setObjectName(QStringLiteral("Label_ISDN_Status"));
    // The links in a warm tone so that a link that is down catches the eye on the band.
    QPalette link = white;
    link.setColor(QPalette::WindowText, QColor(255, 210, 120));
    // Only the three links get the warm colour; the captions keep the white palette.
    for (QLabel *l :
         {static_cast<QLabel *>(m_Label_ServerLocal_Status), static_cast<QLabel *>(m_Label_LicServer_Status),
          static_cast<QLabel *>(m_Label_ISDN_Status)})
        l->setPalette(link);

    auto *names = new QVBoxLayout;
    names->setSpacing(0);
    names->addWidget(m_Label1);
    names->addWidget(m_Label2);
    auto *user = new QHBoxLayout;
    user->setSpacing(6);
    user->addWidget(m_FXUtilizador_Label);
    user->addWidget(m_FXUtilizador);
    user->addStretch();
    names->addLayout(user);

    auto *status = new QGridLayout;
    status->setVerticalSpacing(2);
    status->setHorizontalSpacing(10);
    const QList<QPair<QLabel *, QLabel *>> lines = {{m_Label_ServerLocal, m_Label_ServerLocal_Status},
                                                    {m_Label_LicServer, m_Label_LicServer_Status},
                                                    {m_Label_ISDN, m_Label_ISDN_Status}};
    for (int i = 0; i < lines.size(); ++i) {
        // Fixed widths, so that a status line moves with the window's right edge and
        // a longer caption does not push it about.
        lines[i].first->setFixedWidth(250);
        // The link is fixed at the width of its own text, measured once, here.
        lines[i].second->setFixedWidth(lines[i].second->sizeHint().width());
        status->addWidget(lines[i].first, i, 0);
        status->addWidget(lines[i].second, i, 1);
    }

    auto *band = new QHBoxLayout(this);
    band->setContentsMargins(12, 8, 16, 8);
    band->setSpacing(12);
    band->addWidget(m_Image2);
    band->addLayout(names);
    // The stretch takes all spare width, which keeps the status grid against the right margin.
    band->addStretch(1);
    band->addLayout(status);
}

MainHeader::~MainHeader() = default;

void MainHeader::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // The picture label is not in the layout, so it is placed by hand over the whole frame on each
    // resize.
    m_Image1->setGeometry(rect());
    // Drawn at the band's own size: the picture stretches, it does not keep its proportions.
    QImageReader reader(mainPictureFile("header-band"));
    // The reader scales while it decodes, to exactly the band's width and height.
    reader.setScaledSize(size());
    m_Image1->setPixmap(QPixmap::fromImage(reader.read()));
}

void MainHeader::showLink(AppSession::Link link, AppSession::LinkState state)
{
    const bool main = link == AppSession::Link::Main;
    // Any link other than Main goes to the application line.
    QLabel *label = main ? m_Label_ServerLocal : m_Label_LicServer;
    ClickableLabel *status = main ? m_Label_ServerLocal_Status : m_Label_LicServer_Status;
    switch (state) {
    case AppSession::LinkState::Idle:
        // Idle keeps the captions set at construction, such as "Desligado de Licserver".
        break;
    case AppSession::LinkState::Connecting:
        label->setText(main ? QStringLiteral("A ligar ao Servidor Principal ...")
                            : QStringLiteral("A ligar a LicServer ..."));
        // The link is hidden while connecting and shown again only on Down; Up leaves it as it
        // was.
        status->hide();
        break;
    case AppSession::LinkState::Up:
        label->setText(main ? QStringLiteral("Ligado ao Servidor Principal")
                            : QStringLiteral("Ligado a LicServer"));
        break;
    case AppSession::LinkState::Down:
        status->show();
        label->setText(main ? QStringLiteral("ERRO: Desligado de Servidor Principal")
                            : QStringLiteral("ERRO: Desligado de LicServer"));
        break;
    }
}

} // namespace orvane
