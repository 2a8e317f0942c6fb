/*
 * Builds the login dialog: a white header band, user name and password fields, and OK and Cancelar
 * buttons. The constructor ends in Form_Load, which proposes the system login name and an empty
 * password. askLogin then overwrites both fields with the proposed values, runs the dialog modally
 * and reads Cancelar and the two fields after it closes. OK leaves Cancelar false; Cancelar, Esc
 * and the close button set it true.
 */
#include "mainwindow/frmLogin.h"

#include "foundation/errors/ErrorConvention.h"
#include "foundation/ui/Accessibility.h"
#include "mainwindow/SessionUser.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane {

namespace {
QLabel *namedLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}
} // namespace

frmLogin::frmLogin(QWidget *mainForm) : QDialog(mainForm), MainForm(mainForm)
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("Login Orvane"));
    // The title bar has only a close button, with no minimise or maximise, and the fixed size
    // constraint below keeps the dialog from being resized.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);

    auto *band = new QFrame(this);
    band->setObjectName(QStringLiteral("HeaderBand"));
    // Needed for the white Window colour set below to be painted behind the band.
    band->setAutoFillBackground(true);
    QPalette bandPalette = band->palette();
    bandPalette.setColor(QPalette::Window, Qt::white);
    band->setPalette(bandPalette);
    band->setFrameShape(QFrame::StyledPanel);

    m_Label1 = namedLabel(QStringLiteral("Label1"), QStringLiteral("Helvora"), band);
    m_Label2 = namedLabel(QStringLiteral("Label2"), QStringLiteral("LOGIN - Autenticação"), band);
    for (QLabel *l : {m_Label1, m_Label2}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    auto *bandLayout = new QVBoxLayout(band);
    bandLayout->addWidget(m_Label1);
    bandLayout->addWidget(m_Label2);

    m_Label3 = namedLabel(QStringLiteral("Label3"), QStringLiteral("Nome utilizador:"), this);
    m_FXUser = new QLineEdit(this);
    m_FXUser->setObjectName(QStringLiteral("FXUser"));
    m_Label4 = namedLabel(QStringLiteral("Label4"), QStringLiteral("Palavra-passe:"), this);
    m_FXPassword = new QLineEdit(this);
    m_FXPassword->setObjectName(QStringLiteral("FXPassword"));
    m_FXPassword->setEchoMode(QLineEdit::Password);
    // Shows each password character as an asterisk instead of the style's own mask.
    m_FXPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // "*"
    setAccessibleFromLabel(m_FXUser, m_Label3);
    setAccessibleFromLabel(m_FXPassword, m_Label4);

    m_Command1 = new QPushButton(QStringLiteral("OK"), this);
    m_Command1->setObjectName(QStringLiteral("Command1"));
    m_Command2 = new QPushButton(QStringLiteral("Cancelar"), this);
    m_Command2->setObjectName(QStringLiteral("Command2"));
    // Enter answers in the password box, and in the user name once a password is there
    // (remembered); the buttons themselves take no Enter.
    for (QPushButton *b : {m_Command1, m_Command2}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    auto *fields = new QGridLayout;
    fields->addWidget(m_Label3, 0, 0);
    fields->addWidget(m_FXUser, 0, 1);
    fields->addWidget(m_Label4, 1, 0);
    fields->addWidget(m_FXPassword, 1, 1);
    // Keeps the input column at least 200 pixels wide.
    fields->setColumnMinimumWidth(1, 200);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_Command1);
    buttons->addWidget(m_Command2);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(band);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    // The dialog always takes exactly the size of its layout.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_Command1, &QPushButton::clicked, this, &frmLogin::Command1_Click);
    connect(m_Command2, &QPushButton::clicked, this, &frmLogin::Command2_Click);
    connect(m_FXPassword, &QLineEdit::returnPressed, this, &frmLogin::Command1_Click);
    // Enter in the user name moves to the password when it is empty, instead of sending an attempt
    // with no password.
    connect(m_FXUser, &QLineEdit::returnPressed, this, [this] {
        if (m_FXPassword->text().isEmpty())
            m_FXPassword->setFocus(Qt::TabFocusReason);
        else
            Command1_Click();
    });

    // Run last, once every field exists.
    Form_Load();
}

frmLogin::~frmLogin() = default;

void frmLogin::Form_Load()
{
    guarded({QStringLiteral("frmLogin"), QStringLiteral("Form_Load"), ReportRule::Filtered}, [this] {
        // Get_UserName gives at most 24 characters, or an empty string.
        m_FXUser->setText(Get_UserName());
        m_FXPassword->clear();
    });
}

void frmLogin::Command1_Click()
{
    // Cancelar stays false, so the caller takes this as a login attempt.
    done(QDialog::Accepted);
}

void frmLogin::Command2_Click()
{
    // Set before closing, so the answer read after exec shows the cancel.
    Cancelar = true;
    done(QDialog::Rejected);
}

void frmLogin::reject()
{
    // Closing the window is taken as Cancelar, never as an attempt with what was typed.
    Command2_Click();
}

LoginAnswer LoginWindowPrompt::askLogin(const QString &proposedUser, const QString &proposedPassword)
{
    // A fresh dialog for each call, destroyed on return; the proposed values replace what
    // Form_Load filled in.
    frmLogin login(m_mainForm);
    login.FXUser()->setText(proposedUser);
    login.FXPassword()->setText(proposedPassword);
    login.exec();
    // Read after exec returns: the dialog still exists on the stack and is only hidden.
    return {login.Cancelar, login.FXUser()->text(), login.FXPassword()->text()};
}

} // namespace orvane
