#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;

namespace orvane {

class Connection;

// Records how the work goes on once the contracted hours are exhausted, and who approved it.
class frmLimite : public QDialog {
    Q_OBJECT

public:
    explicit frmLimite(Connection &cn, QWidget *owner = nullptr);
    ~frmLimite() override;

    int Cliente_Main_ID = 0;
    int Assist_ID = 0;
    bool Cancelar = false;

    void Load();
    void Command1_Click();  // "&OK"
    void Command2_Click();  // "Cancelar"
    void reject() override; // Escape: as "Cancelar"

    QRadioButton *Option1 = nullptr;
    QRadioButton *Option2 = nullptr;
    QRadioButton *Option3 = nullptr;
    QComboBox *FXUtilizador_ID = nullptr;
    QCheckBox *FXVerifiado = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    Connection &m_cn;
    bool m_recorded = false; // "&OK" wrote the justification
};

} // namespace orvane
