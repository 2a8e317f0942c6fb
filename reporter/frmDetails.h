/*
 * Declares the read-only details dialog, filled from one text at construction and closed by its
 * single button.
 */
#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace orvane {

// The report's details, read-only.
class frmDetails : public QDialog {
    Q_OBJECT
public:
    explicit frmDetails(const QString &text, QWidget *parent = nullptr);
    ~frmDetails() override;

private:
    QPlainTextEdit *Text1;
    QPushButton *Command1;
};

} // namespace orvane
