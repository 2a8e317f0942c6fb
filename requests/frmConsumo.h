#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

namespace orvane {

class Connection;

// How much of the current and the previous contract period's hours were consumed.
class frmConsumo : public QWidget {
    Q_OBJECT

public:
    explicit frmConsumo(Connection &cn, QWidget *owner = nullptr);
    ~frmConsumo() override;

    int Cliente_Main_ID = 0;

    void Load();

    QLineEdit *FXData_Renova = nullptr;
    QLineEdit *FXData_Renova_Last = nullptr;
    QLineEdit *FXLimite_Mensal = nullptr;
    QLineEdit *FXLimite_Mensal2 = nullptr;
    QLineEdit *FXDuracao_Actual_Horas = nullptr;
    QLineEdit *FXDuracao_Facturadas_Horas = nullptr;
    QLineEdit *FXConsumo = nullptr;
    QLineEdit *FXConsumo2 = nullptr;
    QLineEdit *FXData_Renova_Next = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label6 = nullptr;

    // The dark red bold of a consumption over its mark.
    static bool isMarked(const QWidget *control);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void mark(QWidget *control);

    Connection &m_cn;
};

} // namespace orvane
