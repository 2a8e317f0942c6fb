#pragma once

#include "requests/OptionCatalog.h"

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace orvane {

class Connection;

// The catalogues of ready-made problem and solution texts: search, add, remove, and hand
// the chosen one to the editor that opened the list.
class frmLista : public QWidget {
    Q_OBJECT

public:
    explicit frmLista(QWidget *owner = nullptr);
    ~frmLista() override;

    int OpType = 1; // 1 problems, otherwise solutions
    // The catalogues' database, and the text box the list writes for (it opens beside it,
    // right of the box's button).
    void setTarget(Connection *cn, QWidget *field, QWidget *button);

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

Q_SIGNALS:
    // "OK" on an entry: its text, for the text box.
    void chosen(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void placeBesideField();
    Connection &cn();
    void fill(const QString &search);
    void addEntry(const OptionCatalog::Option &option);

    bool m_placed = false;
    Connection *m_cn = nullptr;
    QPointer<QWidget> m_field;
    QPointer<QWidget> m_button;
};

} // namespace orvane
