/*
 * Checks StringRTF, which turns plain text into RTF body text, and the code-page conversions it is
 * paired with. encodes compares exact RTF for each data row; codePage checks round trips and the
 * '?' fallback for characters the code page lacks.
 */
#include "communications/StringRtf.h"
#include "foundation/platform/Cp1252.h"

#include <QTest>

using namespace orvane;

class tst_StringRtf : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void encodes_data();
    void encodes();
    void codePage();
};

void tst_StringRtf::encodes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("rtf");

    QTest::newRow("plain") << "Dona Rosa"
                           << "Dona Rosa";
    QTest::newRow("RTF syntax") << "a\\b{c}"
                                << "a\\\\b\\{c\\}";
    QTest::newRow("accents") << "João Ça"
                             << "Jo\\'e3o \\'c7a";
    // Characters in the code page but outside Latin-1 still become one \'hh escape of their
    // code-page byte.
    QTest::newRow("code page above Latin-1") << "€ “x”"
                                             << "\\'80 \\'93x\\'94";
    QTest::newRow("beyond the code page") << "Łódź"
                                          << "\\u321?\\'f3d\\u378?";
    // U+FF21 is 65313, above 32767, so it is written as a signed 16-bit value: 65313 − 65536 =
    // −223.
    QTest::newRow("beyond 16-bit positive") << QString(QChar(0xFF21)) << "\\u-223?";
    QTest::newRow("line breaks of every form") << "a\r\nb\nc\rd"
                                               << "a\\par b\\par c\\par d";
    // The space after \par ends the control word, so the following letters are not read as part of
    // it.
    QTest::newRow("a break before a letter stays a break") << "x\nparagraph"
                                                           << "x\\par paragraph";
    QTest::newRow("tab") << "a\tb"
                         << "a\\tab b";
    QTest::newRow("empty") << ""
                           << "";
}

void tst_StringRtf::encodes()
{
    QFETCH(QString, text);
    QFETCH(QString, rtf);
    QCOMPARE(StringRTF(text), rtf);
}

void tst_StringRtf::codePage()
{
    const QString text = QStringLiteral("Olá € Œ ‰ ÿ");
    QCOMPARE(fromCp1252(toCp1252(text)), text);
    QCOMPARE(toCp1252(QStringLiteral("ç€")), QByteArray("\xe7\x80"));
    QCOMPARE(toCp1252(QStringLiteral("Ł")), QByteArray("?"));
    // A character beyond the BMP is still one character.
    QCOMPARE(toCp1252(QStringLiteral("a\U0001F600b")), QByteArray("a?b"));

    // Undefined bytes included, so a document read and written back is unchanged.
    QByteArray everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte.append(char(b));
    // Every one of the 256 bytes must survive a round trip.
    QCOMPARE(toCp1252(fromCp1252(everyByte)), everyByte);
}

QTEST_GUILESS_MAIN(tst_StringRtf)
#include "tst_StringRtf.moc"
