#pragma once

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace orvane {

class frmPedido;

// The catalogues of ready-made problem and solution texts: search, add, remove, and
// append the chosen one to the editor that opened the list.
class frmLista : public QWidget {
    Q_OBJECT

public:
    explicit frmLista(QWidget *owner = nullptr);
    ~frmLista() override;

    QPointer<frmPedido> MainForm;
    int OpType = 1; // 1 problems, otherwise solutions

    void Load();
    void Command4_Click();          // "Procurar"
    void Command1_Click(int index); // 1 "Adicionar", 2 "Remover"
    void Command2_Click();          // "OK"
    void Command3_Click();          // "Cancelar"

    // Where a list of the given size opens: right of the field's button, else left of the
    // field, inside room, its top level with the field's.
    static QPoint besideField(const QRect &field, const QRect &button, const QSize &size, const QRect &room,
                              int gap);

    QLineEdit *Text1 = nullptr;
    QPushButton *Command4 = nullptr;
    QPushButton *Command1_1 = nullptr;
    QPushButton *Command1_2 = nullptr;
    QListWidget *ListView1 = nullptr;
    QPushButton *Command2 = nullptr;
    QPushButton *Command3 = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void placeBesideField();
    void fill(const QString &sql);
    void addEntry(const QString &text, const QString &key);

    bool m_placed = false;
};

} // namespace orvane
