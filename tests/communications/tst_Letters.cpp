/*
 * Tests the letter and envelope writer end to end against a real licence database and scripted
 * user interface. Each test starts from a fresh database built from the comms fixture, a fake
 * editor with customer 1 selected, and a temporary template folder holding both template names
 * filled with kTemplate; the desktop is emptied first. Tests drive Command12_Click and
 * Command13_Click, or DoReport and DoReportEnv, then compare the files written under the desktop's
 * customer folder, their RTF bytes, permissions, UI messages and captured error reports. A manual
 * clock installed once for the whole run fixes the date placeholder to kDate.
 */
#include "communications/LetterWriter.h"
#include "communications/Letters.h"
#include "foundation/platform/Cp1252.h"
#include "foundation/services/Clock.h"
#include "foundation/services/ScriptedUi.h"
#include "tests/communications/CommsFixture.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnv.h"

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/stat.h>

using namespace orvane;
using namespace orvane::test;

namespace {
// Every placeholder once, the date and the customer also in capitals, and a byte of the
// code page outside ASCII that must come through unchanged.
const QByteArray kTemplate =
    "{\\rtf1\\ansi\\ansicpg1252 Caf\xe9 <cliente>|<domain>|<domain_small>|<server>|<nome>|"
    "<username>|<password>|<orvane_username>|<orvane_password>|<TODAY>|<CLIENTE>\\par}";

QString doc(const QString &fields)
{
    return QStringLiteral("{\\rtf1\\ansi\\ansicpg1252 Caf\u00e9 ") + fields +
           QStringLiteral("|<CLIENTE>\\par}\r\n");
}

// The permission bits of a file or folder, -1 when it is not there.
int mode(const QString &path)
{
    struct stat st {};
    // The 07777 mask keeps the permission, setuid, setgid and sticky bits and drops the file-type
    // bits, so a folder with mode 040700 gives 0700.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Non-ASCII letters are expected as RTF \'hh escapes of their code-page byte, both in the customer
// name and in the fixed clock's date.
const QString kFarmacia = QStringLiteral("Farm\\'e1cia Central");
const QString kDate = QStringLiteral("05 mar\\'e7o 2024");
} // namespace

class tst_Letters : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void documents_data();
    void documents();
    void sameNameUsersShareOneDocument();
    void valuesAreNeverReadAsPlaceholders_data();
    void valuesAreNeverReadAsPlaceholders();
    void onlyTheTechnicianCanReadTheLetters_data();
    void onlyTheTechnicianCanReadTheLetters();
    void hostileNamesStayInTheCustomerFolder_data();
    void hostileNamesStayInTheCustomerFolder();
    void documentHeldOpen();
    void missingTemplateIsReported();
    void shippedTemplatesReadBack();

private:
    // Letters are written into one folder per customer on the test environment's desktop.
    QString folder(const QString &name) const { return QDir(m_env->desktop()).filePath(name); }
    static QString read(const QString &path);

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<FakeMainHost> m_main;
    std::unique_ptr<FakeEditor> m_editor;
    std::unique_ptr<ScriptedUi> m_ui;
    std::unique_ptr<ReportCatcher> m_reports;
    std::unique_ptr<QTemporaryDir> m_templates;
    // A member so it outlives every test, since initTestCase hands its address to setClock; its
    // day is the one kDate expects.
    ManualClock m_clock{QDateTime(QDate(2024, 3, 5), QTime(10, 0))};
};

void tst_Letters::initTestCase()
{
    m_env = std::make_unique<TestEnv>();
    setClock(&m_clock);
}

void tst_Letters::init()
{
    // Every test gets a fresh database, so rows inserted or updated by one test, as in
    // sameNameUsersShareOneDocument, never reach the next.
    m_db = std::make_unique<TestDatabase>(*m_env, QString::fromUtf8(kCommsFixtureSql));
    m_main = std::make_unique<FakeMainHost>(m_db->licString(), QStringLiteral("rui"));
    m_editor = std::make_unique<FakeEditor>(m_main.get());
    // Tests that call DoReport without choosing a customer rely on customer 1 being selected here.
    m_editor->selectCustomer(1, QStringLiteral("Farmácia Central, Lda."));
    m_ui = std::make_unique<ScriptedUi>();
    m_reports = std::make_unique<ReportCatcher>();
    m_templates = std::make_unique<QTemporaryDir>();
    // Both templates get the same bytes, so letters and envelopes can be checked against the same
    // doc() layout.
    for (const char *name : {"Utilizador.doc", "Utilizador_Envelope.doc"}) {
        QFile file(m_templates->filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kTemplate);
    }
    setTemplateFolder(m_templates->path());
    // Removing the desktop makes the exact file lists compared in documents() and the folder walk
    // in hostileNamesStayInTheCustomerFolder start from nothing.
    QDir(m_env->desktop()).removeRecursively();
}

void tst_Letters::cleanup()
{
    // The temporary template folder stays alive until the next init replaces m_templates, but the
    // writer no longer points at it.
    setTemplateFolder({});
    m_reports.reset();
    m_ui.reset();
    // The editor is released before the main host because it was built with a pointer to m_main.
    m_editor.reset();
    m_main.reset();
    m_db.reset();
}

QString tst_Letters::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("(missing %1)").arg(path);
    return QString::fromLatin1(file.readAll()); // the test template's bytes are all Latin-1
}

void tst_Letters::documents_data()
{
    // envelopes picks Command13_Click over Command12_Click; files is the expected folder listing
    // sorted by name; an empty checked skips the content comparison.
    QTest::addColumn<bool>("envelopes");
    QTest::addColumn<int>("cliente");
    QTest::addColumn<bool>("single");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("folderName");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<QString>("content");

    const QStringList all{"Dona Rosa.doc", "João Teixeira.doc", "Sr. Alves.doc"};
    QTest::newRow("letters: two-word domain, backslash and braces escaped")
        << false << 1 << false << 0 << "Farmácia Central" << all << "Dona Rosa.doc"
        << doc(kFarmacia +
               "|farmacia.local|farmacia|srv01|Dona Rosa|rosa|P\\'e4ssw\\'f6rd\\{1\\}\\\\|"
               "farmacia.web|W\\'e9b\\{7\\}|" +
               kDate);
    // The expected text shows an absent value written as two spaces, not as the placeholder.
    QTest::newRow("letters: user without a password")
        << false << 1 << false << 0 << "Farmácia Central" << all << "João Teixeira.doc"
        << doc(kFarmacia +
               "|farmacia.local|farmacia|srv01|Jo\\'e3o Teixeira|joao|  |farmacia.web|W\\'e9b\\{7\\}|" +
               kDate);
    // Customer 2 has no servers, so the three server fields are blanks, and with no web-site login
    // its two placeholders stay as literal text.
    QTest::newRow("letters: no servers and no web-site login")
        << false << 2 << false << 0 << "Oficina" << QStringList{"Mecânico.doc"} << "Mecânico.doc"
        << doc("Oficina|  |  |  |Mec\\'e2nico|mec|m3c|<orvane_username>|<orvane_password>|" + kDate);
    // Envelopes leave the web-site placeholders as text even for customer 1, whose letters fill
    // them in.
    QTest::newRow("envelopes: no web-site login filled in")
        << true << 1 << false << 0 << "Farmácia Central" << all << "Sr. Alves.doc"
        << doc(kFarmacia +
               "|farmacia.local|farmacia|srv01|Sr. Alves|alves|alv3s|<orvane_username>|"
               "<orvane_password>|" +
               kDate);
    // With the single-user flag only the selected user's document is written.
    QTest::newRow("single-user letter") << false << 1 << true << 2 << "Farmácia Central"
                                        << QStringList{"Sr. Alves.doc"} << QString() << QString();
    // Selecting nobody writes no file, yet documents() still expects the success message and the
    // folder being opened.
    QTest::newRow("single-user letter, nobody selected")
        << false << 1 << true << 0 << "Farmácia Central" << QStringList{} << QString() << QString();
    QTest::newRow("envelopes ignore the single-user flag")
        << true << 1 << true << 2 << "Farmácia Central" << all << QString() << QString();
}

void tst_Letters::documents()
{
    QFETCH(bool, envelopes);
    QFETCH(int, cliente);
    QFETCH(bool, single);
    QFETCH(int, selected);
    QFETCH(QString, folderName);
    QFETCH(QStringList, files);
    QFETCH(QString, checked);
    QFETCH(QString, content);

    // The names passed here are not used for the folder; folderName comes from the database
    // record.
    m_editor->selectCustomer(cliente, QStringLiteral("x"));
    m_editor->selectUser(selected, QStringLiteral("y"));
    m_editor->singleUser = single;
    if (envelopes)
        Command13_Click(*m_editor);
    else
        Command12_Click(*m_editor);

    QCOMPARE(m_reports->reports, QList<QStringList>());
    const QString out = folder(folderName);
    QCOMPARE(QDir(out).entryList(QDir::Files, QDir::Name), files);
    if (!checked.isEmpty())
        QCOMPARE(read(QDir(out).filePath(checked)), content);
    QCOMPARE(m_ui->messages(), QStringList{QStringLiteral("As cartas foram criadas com sucesso.")});
    QCOMPARE(m_ui->calls.last().kind, QStringLiteral("open"));
    QCOMPARE(m_ui->calls.last().text, out);
    // A depth of zero means every busy state begun by the click was ended.
    QCOMPARE(m_ui->busyDepth, 0);
}

void tst_Letters::sameNameUsersShareOneDocument()
{
    // A second user of customer 1 with the same description but a new username; only one file of
    // that name remains and it holds the new username.
    m_db->execLic("INSERT INTO tbUtilizadores (utilizador_id, cliente_main_id, descrit, username) "
                  "VALUES (9, 1, 'Dona Rosa', 'rosa.nova')");
    QCOMPARE(DoReport(*m_editor), folder(QStringLiteral("Farmácia Central")));
    const QString text = read(folder(QStringLiteral("Farmácia Central/Dona Rosa.doc")));
    QVERIFY2(text.contains(QStringLiteral("|rosa.nova|")), qPrintable(text));
}

void tst_Letters::valuesAreNeverReadAsPlaceholders_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("user");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("content");

    // The customer's short name holds placeholder text; it must appear verbatim in the folder name
    // and the document, so inserted values are not scanned again for placeholders.
    QTest::newRow("customer named after the password placeholder")
        << "UPDATE tbClients_Main SET descrit_small = 'X <password> <TODAY>' WHERE cliente_main_id = 1" << 2
        << "X <password> <TODAY>/Sr. Alves.doc"
        << doc("X <password> <TODAY>|farmacia.local|farmacia|srv01|Sr. Alves|alves|alv3s|farmacia.web|"
               "W\\'e9b\\{7\\}|" +
               kDate);
    // The username is written literally while the real <orvane_password> placeholder still
    // receives the customer's web-site password.
    QTest::newRow("user named after the web-site password placeholder")
        << "UPDATE tbUtilizadores SET descrit = 'Alves', username = '<orvane_password>' "
           "WHERE utilizador_id = 2"
        << 2 << "Farmácia Central/Alves.doc"
        << doc(kFarmacia +
               "|farmacia.local|farmacia|srv01|Alves|<orvane_password>|alv3s|farmacia.web|"
               "W\\'e9b\\{7\\}|" +
               kDate);
}

void tst_Letters::valuesAreNeverReadAsPlaceholders()
{
    QFETCH(QString, sql);
    QFETCH(int, user);
    QFETCH(QString, file);
    QFETCH(QString, content);

    m_db->execLic(sql);
    m_editor->selectUser(user, QStringLiteral("y"));
    // Single-user mode with a user selected limits the run to the one document compared below.
    m_editor->singleUser = true;
    QVERIFY(!DoReport(*m_editor).isEmpty());
    QCOMPARE(m_reports->reports, QList<QStringList>());
    QCOMPARE(read(folder(file)), content);
}

void tst_Letters::onlyTheTechnicianCanReadTheLetters_data()
{
    QTest::addColumn<bool>("leftOpen");
    QTest::newRow("new folder") << false;
    // Pre-existing loose permissions, 0755 on the folder and 0644 on the letter, must be tightened
    // too, not only set on creation.
    QTest::newRow("folder and letter left open by an earlier run") << true;
}

void tst_Letters::onlyTheTechnicianCanReadTheLetters()
{
    QFETCH(bool, leftOpen);
    const QString out = folder(QStringLiteral("Farmácia Central"));
    const QString letter = QDir(out).filePath(QStringLiteral("Dona Rosa.doc"));
    if (leftOpen) {
        QVERIFY(QDir().mkpath(out));
        QFile file(letter);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QCOMPARE(::chmod(QFile::encodeName(out).constData(), 0755), 0);
        QCOMPARE(::chmod(QFile::encodeName(letter).constData(), 0644), 0);
    }

    QCOMPARE(DoReport(*m_editor), out);
    // The folder must end at 0700 and each of customer 1's three documents at 0600.
    QCOMPARE(mode(out), 0700);
    const QStringList files = QDir(out).entryList(QDir::Files);
    QCOMPARE(files.size(), 3);
    for (const QString &name : files)
        QCOMPARE(mode(QDir(out).filePath(name)), 0600);
}

void tst_Letters::hostileNamesStayInTheCustomerFolder_data()
{
    // customer and user are SQL expressions pasted into the UPDATE; path is the only .doc
    // expected, relative to the desktop.
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("path");

    // Slashes become underscores while dots are kept, so ../../fora gives .._.._fora.
    QTest::newRow("climbing out") << "'../../fora'"
                                  << "'../../../etc/passwd'"
                                  << ".._.._fora/.._.._.._etc_passwd.doc";
    // Names that are only dots, null, empty or blank fall back to Cliente or Utilizador followed
    // by the record id.
    QTest::newRow("dots only") << "'..'"
                               << "'.'"
                               << "Cliente 2/Utilizador 4.doc";
    QTest::newRow("nothing at all") << "NULL"
                                    << "''"
                                    << "Cliente 2/Utilizador 4.doc";
    QTest::newRow("blank") << "'   '"
                           << "NULL"
                           << "Cliente 2/Utilizador 4.doc";
    // Backslash, newline and char(1) each become an underscore, so a, newline, b, char(1) gives
    // a_b_; the colon is kept.
    QTest::newRow("backslashes and control characters") << "'C:\\Windows'"
                                                        << "'a' || char(10) || 'b' || char(1)"
                                                        << "C:_Windows/a_b_.doc";
    QTest::newRow("absolute") << "'/tmp'"
                              << "'/root/x'"
                              << "_tmp/_root_x.doc";
}

void tst_Letters::hostileNamesStayInTheCustomerFolder()
{
    QFETCH(QString, customer);
    QFETCH(QString, user);
    QFETCH(QString, path);

    m_db->execLic("UPDATE tbClients_Main SET descrit_small = " + customer +
                  " WHERE cliente_main_id = 2;"
                  "UPDATE tbUtilizadores SET descrit = " +
                  user + " WHERE utilizador_id = 4;");
    m_editor->selectCustomer(2, QStringLiteral("Oficina"));
    QCOMPARE(DoReport(*m_editor), QFileInfo(folder(path)).path());
    QCOMPARE(m_reports->reports, QList<QStringList>());

    QStringList written;
    // Walks the whole environment root, hidden files included, so a document written outside the
    // desktop would appear as a ../ path and fail the comparison.
    QDirIterator it(m_env->root(), {QStringLiteral("*.doc")}, QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        written << QDir(m_env->desktop()).relativeFilePath(it.next());
    QCOMPARE(written, QStringList{path});
}

void tst_Letters::documentHeldOpen()
{
    // The path is taken by something that cannot be written as a file.
    QVERIFY(QDir().mkpath(folder(QStringLiteral("Farmácia Central/Dona Rosa.doc"))));
    Command12_Click(*m_editor);

    // A document path that cannot be written produces this single information message instead of
    // an error report.
    QCOMPARE(m_ui->messages(),
             QStringList{QStringLiteral(
                 "Tem uma impressão aberta. Feche esse ficheiro antes de iniciar uma nova impressão.")});
    QCOMPARE(m_ui->calls.last().title, QStringLiteral("Impressões"));
    QCOMPARE(m_ui->calls.last().icon, MsgIcon::Information);
    QCOMPARE(m_reports->reports, QList<QStringList>());
    QCOMPARE(m_ui->busyDepth, 0);
}

void tst_Letters::missingTemplateIsReported()
{
    QTemporaryDir empty;
    setTemplateFolder(empty.path());
    // With no templates both functions return an empty path and each files one report; the click
    // adds a third and shows no message.
    QCOMPARE(DoReport(*m_editor), QString());
    QCOMPARE(DoReportEnv(*m_editor), QString());
    Command12_Click(*m_editor);
    QCOMPARE(m_ui->messages(), QStringList());
    QCOMPARE(m_reports->reports.size(), 3);
    QCOMPARE(m_reports->reports.at(0).at(3), QStringLiteral("DoReport"));
    QCOMPARE(m_reports->reports.at(1).at(3), QStringLiteral("DoReportEnv"));
    QCOMPARE(m_ui->busyDepth, 0);
}

void tst_Letters::shippedTemplatesReadBack()
{
    const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
    if (unrtf.isEmpty())
        QSKIP("unrtf is not installed");
    // Uses the real shipped templates, so the checks below read back what a user would open.
    setTemplateFolder(qEnvironmentVariable("ORVANE_BINARY_DIR") + QStringLiteral("/bin"));

    auto asText = [&](const QString &file) {
        QProcess p;
        p.start(unrtf, {QStringLiteral("--text"), file});
        // A non-zero exit gives an empty text, so every contains check below fails and prints it.
        p.waitForFinished(60000);
        // unrtf writes the document's own code page.
        return p.exitCode() == 0 ? fromCp1252(p.readAllStandardOutput()) : QString();
    };
    const QString file = folder(QStringLiteral("Farmácia Central/Dona Rosa.doc"));

    QVERIFY(!DoReport(*m_editor).isEmpty());
    QString text = asText(file);
    for (const QString &expected :
         {QStringLiteral("Farmácia Central"), QStringLiteral("Pässwörd{1}\\"),
          QStringLiteral("farmacia\\rosa"), QStringLiteral("srv01"), QStringLiteral("farmacia.local"),
          QStringLiteral("farmacia.web"), QStringLiteral("Wéb{7}"), QStringLiteral("05 março 2024"),
          QStringLiteral("Dona Rosa"), QStringLiteral("Manutenção")})
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" not in:\n") + text));
    // No '<' may remain, so every placeholder the shipped letter uses was replaced.
    QVERIFY2(!text.contains(u'<'), qPrintable(text));

    // The envelope sheet replaces the letter under the same name.
    QVERIFY(!DoReportEnv(*m_editor).isEmpty());
    text = asText(file);
    for (const QString &expected : {QStringLiteral("Dona Rosa"), QStringLiteral("Farmácia Central"),
                                    QStringLiteral("farmacia\\rosa"), QStringLiteral("05 março 2024")})
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" not in:\n") + text));
    // The envelope must not carry the web-site login.
    QVERIFY2(!text.contains(QStringLiteral("farmacia.web")), qPrintable(text));
    QVERIFY2(!text.contains(u'<'), qPrintable(text));
}

QTEST_MAIN(tst_Letters)
#include "tst_Letters.moc"
