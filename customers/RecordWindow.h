#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QPushButton;

namespace orvane {

class Connection;

// What the three record windows share: the title band, a form of labelled fields and the
// "&OK" / "&Cancelar" buttons. They are modeless; Escape and "&Cancelar" close the window.
class RecordWindow : public QDialog {
    Q_OBJECT
public:
    RecordWindow(Connection &cnLic, QWidget *owner, const QString &caption);

    QPushButton *Command2; // &OK
    QPushButton *Command1; // &Cancelar

    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    Connection &cn() { return m_cn; }
    QLineEdit *addTextField(const char *name, const QString &label);
    QComboBox *addListField(const char *name, const QString &label, QWidget *beside = nullptr);
    QCheckBox *addCheckField(const char *name, const QString &caption);
    // Adds the buttons and sets the tab order to the order the fields were added in.
    void finishForm();
    void focusIfVisible(QWidget *control);
    void information(const QString &text, const QString &title = QString());

    // Saves the record in one transaction: write(key) writes it (key 0: as a new row) and
    // gives the key written, or 0 when its row was not there because another workstation
    // deleted it meanwhile. The user is then asked whether to save what he wrote as a new
    // record (deletedQuestion). Gives the key saved, or 0 when nothing was saved.
    int saveRecord(int key, const std::function<int(int key)> &write, const QString &deletedQuestion);
    // The record's own UPDATE; false when no row took it.
    bool updateRow(const QString &sql);

private:
    Connection &m_cn;
    QGridLayout *m_form;
    QList<QWidget *> m_tabOrder;
};

} // namespace orvane
