#pragma once

#include <QDateTime>
#include <QDialog>
#include <QPointer>

class QPushButton;

namespace orvane {

class frmEnviar;

// The error dialog: shows that something failed and offers to send the report.
class frmMsg : public QDialog {
    Q_OBJECT
public:
    explicit frmMsg(QWidget *parent = nullptr);
    ~frmMsg() override;

    QString pApplication;
    QString pModule;
    QString pClass;
    QString pProcedure;
    QString pDescription;

    QString detailsText(const QDate &today) const;
    QString uploadMessage(const QDateTime &now) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Command1_Click(); // "Enviar relatório de erros"
    void Command3_Click(); // "Detalhes"

    QPushButton *Command1;
    QPushButton *Command2;
    QPushButton *Command3;
    QPointer<frmEnviar> m_enviar;
};

} // namespace orvane
