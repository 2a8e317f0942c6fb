#pragma once

#include "reporter/ReportFile.h"

#include <QWidget>

class QFrame;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace orvane {

class UploadLink;

// Offers to send the reports saved in the report file, one message per report over one
// connection, and ends the reporter when it is done with.
class frmCheck : public QWidget {
    Q_OBJECT
public:
    explicit frmCheck(ReportFile file, QWidget *parent = nullptr);
    ~frmCheck() override;

    void setLineCount(int lines);
    bool isSending() const { return m_sending; }

    // The pause between two messages.
    static constexpr qint64 kMessageSpacingMs = 1200;

Q_SIGNALS:
    void sendingChanged(bool sending);
    // The reporter is to end now.
    void endRequested();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Command1_Click(); // "Enviar Dados"
    void Command2_Click(); // "Não enviar" / "&Cancelar" / "&Fechar"
    void Command3_Click(); // "Ver Relatório"
    void setSending(bool sending);
    void backToIdle();
    // `broken`: runs of lines of the file that made no whole report and so were not sent.
    void finishAndEnd(const QList<ReportRecord> &sent, qsizetype broken);
    // Takes the sent reports out of the file; the user hears of it when that fails.
    ReportFile::Result removeSent(const QList<ReportRecord> &sent);
    void tellFileFailure(const ReportFile::Result &result);

    ReportFile m_file;
    QPushButton *Command1;
    QPushButton *Command2;
    QPushButton *Command3;
    QFrame *FrameProgress;
    QProgressBar *ProgressBar1;
    QFrame *FrameChoice;
    QRadioButton *Option1; // keep and send later
    QRadioButton *Option2; // neither keep nor send
    UploadLink *m_link;
    bool m_cancel = false;
    bool m_sending = false;
};

} // namespace orvane
