#include "foundation/services/ScriptedUi.h"
#include "foundation/ui/CountedTabBar.h"
#include "foundation/ui/ReportList.h"
#include "mainwindow/frmMain.h"
#include "tests/mainwindow/MainWindowFixture.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnv.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <memory>

using namespace orvane;
using namespace orvane::test;

namespace {

// Visible controls of the window that overlap one another or leave the window; the parts
// of a compound control (a list's scroll bars, a date picker's box) are its own affair,
// and the header band's picture lies behind its texts by design.
QStringList misplaced(QWidget *window)
{
    QList<QWidget *> controls;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisible() || w->objectName().isEmpty() ||
            w->objectName().startsWith(QLatin1String("qt_")) || w->objectName() == QLatin1String("Image1"))
            continue;
        bool inner = false;
        for (QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
            if (qobject_cast<QAbstractScrollArea *>(p) || qobject_cast<QAbstractSpinBox *>(p) ||
                qobject_cast<QComboBox *>(p) || qobject_cast<QTabBar *>(p))
                inner = true;
        }
        if (!inner)
            controls << w;
    }
    auto rectOf = [window](QWidget *w) { return QRect(w->mapTo(window, QPoint(0, 0)), w->size()); };
    QStringList out;
    for (qsizetype i = 0; i < controls.size(); ++i) {
        const QRect a = rectOf(controls[i]);
        if (!window->rect().contains(a))
            out << controls[i]->objectName() + QStringLiteral(" outside the window");
        for (qsizetype j = i + 1; j < controls.size(); ++j) {
            if (controls[i]->isAncestorOf(controls[j]) || controls[j]->isAncestorOf(controls[i]))
                continue;
            if (a.intersects(rectOf(controls[j])))
                out << controls[i]->objectName() + QStringLiteral(" over ") + controls[j]->objectName();
        }
    }
    return out;
}

} // namespace

class TestGeometry : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void fits_data();
    void fits();
    void readableAt1280();

private:
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedUi> m_ui;
    std::unique_ptr<frmMain> m_window;
};

void TestGeometry::initTestCase()
{
    m_env = std::make_unique<TestEnv>();
    m_db = std::make_unique<TestDatabase>(*m_env, QString::fromUtf8(kQueueFixtureSql));
    m_ui = std::make_unique<ScriptedUi>();
    m_window = std::make_unique<frmMain>();
    m_window->setAutoStart(false);
    ScriptedLogin login;
    login.install(m_window->session());
    login.answer(QStringLiteral("ana"), QStringLiteral("Segredo"));
    m_window->ConnectLicServer();
    m_window->setLoginPrompt({});
    QVERIFY(m_window->loggedIn());
    m_window->Command1()->show(); // as while the main server is up
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestGeometry::cleanupTestCase()
{
    m_window.reset();
    m_ui.reset();
    m_db.reset();
    m_env.reset();
}

void TestGeometry::fits_data()
{
    QTest::addColumn<QSize>("size"); // empty: the smallest the window goes
    QTest::newRow("1280 x 720") << QSize(1280, 720);
    QTest::newRow("1366 x 768") << QSize(1366, 768);
    QTest::newRow("1920 x 1080") << QSize(1920, 1080);
    QTest::newRow("2560 x 1440") << QSize(2560, 1440);
    QTest::newRow("smallest") << QSize();
}

void TestGeometry::fits()
{
    QFETCH(QSize, size);
    frmMain &w = *m_window;
    w.resize(size.isEmpty() ? QSize(100, 50) : size);
    QCoreApplication::processEvents();
    if (size.isEmpty())
        QCOMPARE(w.size(), w.minimumSize());
    else
        QCOMPARE(w.size(), size);

    QCOMPARE(misplaced(&w), QStringList());

    // Every queue tab is there with its count, with no scroll arrows.
    auto *tabs = qobject_cast<CountedTabBar *>(w.TabStrip1());
    QVERIFY(tabs);
    for (int i = 0; i < tabs->count(); ++i) {
        QVERIFY2(tabs->rect().contains(tabs->tabRect(i)), qPrintable(tabs->tabText(i)));
        const QString count =
            QRegularExpression(QStringLiteral("\\(\\d+\\)$")).match(tabs->tabText(i)).captured();
        QVERIFY(tabs->shownText(i).endsWith(count));
    }
    for (QToolButton *arrow : tabs->findChildren<QToolButton *>())
        QVERIFY(!arrow->isVisible());
    if (size.isEmpty())
        return;
    if (size.width() >= 1920) {
        for (int i = 0; i < tabs->count(); ++i)
            QCOMPARE(tabs->shownText(i), tabs->tabText(i));
    }

    // The request list shows all its columns; dates and the state are not cut.
    ReportList *list = w.ListView2();
    QVERIFY2(
        list->header()->length() <= list->viewport()->width(),
        qPrintable(
            QStringLiteral("%1 columns on %2").arg(list->header()->length()).arg(list->viewport()->width())));
    QFont bold = list->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    QVERIFY(list->header()->sectionSize(1) >=
            metrics.horizontalAdvance(QStringLiteral("11-12-2026 17:30:00")));
    QVERIFY(list->header()->sectionSize(7) >=
            metrics.horizontalAdvance(QStringLiteral("Pendente em terceiros")));

    // Nor are the call log's time and the work list's running time.
    QVERIFY(w.ListView1()->header()->sectionSize(0) >=
            metrics.horizontalAdvance(QStringLiteral("2026-12-11 17:30")));
    QVERIFY(w.ListView4()->header()->sectionSize(3) >= metrics.horizontalAdvance(QStringLiteral("01:00:00")));
    QVERIFY(w.ListView4()->header()->length() <= w.ListView4()->viewport()->width());

    // The extra width of a wide screen goes to the lists.
    if (size.width() >= 2560) {
        QVERIFY(list->width() > 2400);
        QVERIFY(w.ListView4()->width() > 800);
        QVERIFY(w.ListView1()->width() > 1200);
    }
}

void TestGeometry::readableAt1280()
{
    frmMain &w = *m_window;
    w.resize(1280, 720);
    w.selectTab(1);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    // A caption is cut only when nothing else helps, and then it is still there to read.
    auto *tabs = qobject_cast<CountedTabBar *>(w.TabStrip1());
    QVERIFY(tabs);
    QStringList cut;
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->shownText(i).replace(u'\n', u' ') == tabs->tabText(i))
            continue; // whole, on one line or two
        cut << tabs->tabText(i);
        QCOMPARE(tabs->tabToolTip(i), tabs->tabText(i));
        QCOMPARE(tabs->accessibleTabName(i), tabs->tabText(i));
    }
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));

    // The free texts' captions are whole; the closing date, empty in an open queue, gives
    // them its room.
    ReportList *list = w.ListView2();
    QHeaderView *header = list->header();
    for (int column : {3, 5, 6})
        QVERIFY2(header->sectionSize(column) >= header->sectionSizeHint(column),
                 qPrintable(QStringLiteral("%1: %2 < %3")
                                .arg(list->headerText(column))
                                .arg(header->sectionSize(column))
                                .arg(header->sectionSizeHint(column))));
    const QFontMetrics metrics(list->font());
    QVERIFY(header->sectionSize(8) < metrics.horizontalAdvance(QStringLiteral("11-12-2026 17:30:00")));
    QVERIFY(header->length() <= list->viewport()->width());
}

QTEST_MAIN(TestGeometry)
#include "tst_Geometry.moc"
