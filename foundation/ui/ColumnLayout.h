#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

class QMenu;

namespace orvane {

class ReportList;

// The columns of a list as its user leaves them: widths, order, hidden columns and the
// sort, kept per user in the configuration store and restored at start. The default
// layout gives dates, numbers and short words the width of their typical content and
// lets the free texts share what is left of the list's width by their weights. The
// header's context menu hides and shows columns and offers "Repor colunas".
class ColumnLayout : public QObject {
    Q_OBJECT

public:
    // name: the list's name in the store (one value a list). Columns hidden now stay
    // hidden and out of the menu (cells kept for the program, not for reading).
    ColumnLayout(ReportList *list, const QString &name);

    // A column as wide as sample (in bold, so bold rows fit too) plus the cell's margins.
    void setFixed(int column, const QString &sample);
    // A column that shares what the fixed ones leave, by weight.
    void setShare(int column, double weight);
    // A fixed column that is often empty in a list (a closing date among open requests):
    // while no row has a text there it keeps only its caption's width, and the free texts
    // get the rest.
    void setNarrowWhenEmpty(int column);

    // The user whose layout is kept; restores it, or the default when none is stored.
    void setUser(const QString &user);
    void save() const;
    // Back to the default layout for the list's current width, and forgets the stored one.
    void reset();
    bool isDefault() const { return m_default; }

    // The header's context menu as it would show now (the caller owns it).
    QMenu *headerMenu(QWidget *parent);

    // Configuration key of a user's settings.
    static QString userKey(const QString &user);
    static QString resetCaption() { return QStringLiteral("Repor colunas"); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyDefault();
    bool restore(const QByteArray &state);
    void changedByUser();
    void scheduleFit();
    bool emptyColumn(int column) const;
    int captionWidth(int column) const;

    ReportList *m_list;
    // The list's viewport is destroyed inside the list's destructor, and sends its last events
    // when the list is no longer one: compare against this, never ask the list.
    QObject *m_viewport = nullptr;
    QString m_name;
    QString m_user;
    QHash<int, QString> m_fixed;
    QHash<int, double> m_shares;
    QSet<int> m_alwaysHidden;
    QSet<int> m_narrowWhenEmpty;
    QByteArray m_defaultOrder; // the header's state before any change
    bool m_default = true;
    bool m_fitPending = false;
    bool m_applying = false;
};

} // namespace orvane
