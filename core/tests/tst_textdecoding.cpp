#include "common/OutsideXml.h"
#include "common/TextDecoding.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The text in the codec, without the byte-order mark some codecs put first.
QByteArray encoded(const char *codec, const QString &text)
{
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    return QTextCodec::codecForName(codec)->fromUnicode(text.constData(), text.size(), &state);
}

} // namespace

class TestTextDecoding : public QObject
{
    Q_OBJECT
private slots:
    void utf8Validity_data();
    void utf8Validity();
    void utf8ValidityAgreesWithPython();
    void fileValidityAcrossPieces_data();
    void fileValidityAcrossPieces();
    void decodingRule_data();
    void decodingRule();
    void utf8DeclarationBelieved_data();
    void utf8DeclarationBelieved();
    void readerGetsTheRuleText_data();
    void readerGetsTheRuleText();
};

void TestTextDecoding::utf8Validity_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("ASCII with NUL") << QByteArray("a\0b", 3) << true;
    QTest::newRow("two-byte é") << QByteArray("\xC3\xA9") << true;
    QTest::newRow("three-byte 文") << QByteArray("\xE6\x96\x87") << true;
    QTest::newRow("four-byte emoji") << QByteArray("\xF0\x9F\x98\x80") << true;
    QTest::newRow("U+10FFFF") << QByteArray("\xF4\x8F\xBF\xBF") << true;
    QTest::newRow("overlong NUL") << QByteArray("\xC0\x80") << false;
    QTest::newRow("overlong three-byte") << QByteArray("\xE0\x80\xAF") << false;
    QTest::newRow("overlong four-byte") << QByteArray("\xF0\x80\x80\xAF") << false;
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << false;
    QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << false;
    QTest::newRow("cut off at the end") << QByteArray("a\xE6\x96") << false;
    QTest::newRow("lone continuation") << QByteArray("\x80") << false;
    QTest::newRow("GB18030 文") << QByteArray("\xCE\xC4") << false;
    QTest::newRow("Big5 門") << QByteArray("\xAA\xF9") << false;
}

void TestTextDecoding::utf8Validity()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QCOMPARE(velmor::isValidUtf8(bytes), valid);
}

void TestTextDecoding::utf8ValidityAgreesWithPython()
{
    // Seeded corpus of short byte runs, mostly UTF-8-like so that both answers occur.
    QRandomGenerator random(20261216);
    QList<QByteArray> corpus;
    const QByteArray pieces[] = {"a", "\xE6\x96\x87", "\xF0\x9F\x98\x80", "\xC3\xA9", "\xCE\xC4"};
    for (int i = 0; i < 3000; ++i) {
        QByteArray sample;
        const int length = random.bounded(1, 8);
        for (int j = 0; j < length; ++j) {
            if (random.bounded(4) == 0)
                sample += char(random.bounded(256));
            else
                sample += pieces[random.bounded(5)];
        }
        corpus.append(sample);
    }
    QByteArray input;
    for (const QByteArray &sample : qAsConst(corpus))
        input += sample.toHex() + '\n';

    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import sys\n"
                             "for line in sys.stdin:\n"
                             "    try:\n"
                             "        bytes.fromhex(line.strip()).decode('utf-8', 'strict'); print(1)\n"
                             "    except UnicodeDecodeError:\n"
                             "        print(0)\n")});
    QVERIFY(py.waitForStarted());
    py.write(input);
    py.closeWriteChannel();
    QVERIFY(py.waitForFinished(30000));
    const QList<QByteArray> answers = py.readAllStandardOutput().split('\n');
    QVERIFY(answers.size() >= corpus.size());
    int valid = 0;
    for (int i = 0; i < corpus.size(); ++i) {
        const bool expected = answers.at(i) == "1";
        valid += expected;
        QVERIFY2(velmor::isValidUtf8(corpus.at(i)) == expected, corpus.at(i).toHex().constData());
    }
    QVERIFY(valid > 100 && valid < corpus.size() - 100);
}

void TestTextDecoding::fileValidityAcrossPieces_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    // 文 takes three bytes, so the pieces of 65536 bytes cut through characters.
    const QByteArray long3 = QStringLiteral("文").repeated(70000).toUtf8();
    const QByteArray long4 = QStringLiteral("a\U0001F600").repeated(40000).toUtf8();
    QTest::newRow("three-byte characters across pieces") << long3 << true;
    QTest::newRow("four-byte characters across pieces") << long4 << true;
    QTest::newRow("GB18030 at the very end") << long3 + "\xCE\xC4" << false;
    QTest::newRow("GB18030 in the second piece") << long3.left(100000) + "\xCE\xC4" + long3.left(30) << false;
    QTest::newRow("cut off at the end") << long3 + "\xE6\x96" << false;
    QTest::newRow("empty") << QByteArray() << true;
}

void TestTextDecoding::fileValidityAcrossPieces()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("x.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(velmor::restOfFileIsValidUtf8(file), valid);
    QCOMPARE(velmor::isValidUtf8(bytes), valid);
}

void TestTextDecoding::decodingRule_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("declared");
    QTest::addColumn<QString>("text");
    const QString text = QStringLiteral("左板 門");
    QTest::newRow("UTF-8, nothing declared") << text.toUtf8() << QByteArray() << text;
    QTest::newRow("UTF-8, Big5 declared") << text.toUtf8() << QByteArray("Big5") << text;
    QTest::newRow("UTF-8 with a mark") << "\xEF\xBB\xBF" + text.toUtf8() << QByteArray("GBK") << text;
    QTest::newRow("GB18030, nothing declared")
        << encoded("GB18030", text) << QByteArray() << text;
    QTest::newRow("GB18030, UTF-8 declared")
        << encoded("GB18030", text) << QByteArray("UTF-8") << text;
    QTest::newRow("GB18030, unknown name declared")
        << encoded("GB18030", text) << QByteArray("ANSI") << text;
    QTest::newRow("Big5, Big5 declared") << encoded("Big5", text) << QByteArray("Big5")
                                         << text;
    QTest::newRow("Latin-1, ISO-8859-1 declared") << QByteArray("caf\xE9") << QByteArray("ISO-8859-1")
                                                  << QStringLiteral("café");
    QTest::newRow("UTF-16 LE with a mark") << "\xFF\xFE" + encoded("UTF-16LE", text)
                                           << QByteArray("GBK") << text;
    QTest::newRow("UTF-16 BE with a mark") << "\xFE\xFF" + encoded("UTF-16BE", text)
                                           << QByteArray() << text;
}

void TestTextDecoding::decodingRule()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, declared);
    QFETCH(QString, text);
    QCOMPARE(velmor::decodeText(bytes, declared), text);
}

void TestTextDecoding::utf8DeclarationBelieved_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qsizetype>("badAt");
    QTest::addColumn<QString>("believed");
    const QByteArray name = QStringLiteral("标准柜").toUtf8();
    const QString replaced = QStringLiteral("标准柜") + QChar(0xFFFD);
    QTest::newRow("one 0xFF after the name") << name + '\xFF' << qsizetype(9) << replaced;
    QTest::newRow("a cut-off sequence") << name + name.left(2) << qsizetype(9) << replaced + QChar(0xFFFD);
    QTest::newRow("valid") << name << qsizetype(-1) << QStringLiteral("标准柜");
}

// Formats that were always UTF-8 keep a damaged file UTF-8; the others take it for the
// legacy code page, as order files from older tools are.
void TestTextDecoding::utf8DeclarationBelieved()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qsizetype, badAt);
    QFETCH(QString, believed);
    QCOMPARE(velmor::invalidUtf8Offset(bytes.constData(), bytes.size()), badAt);
    QCOMPARE(velmor::decodeText(bytes, "UTF-8", velmor::DeclaredUtf8::MeansUtf8), believed);
    const QString legacy = velmor::decodeText(bytes, "UTF-8");
    QCOMPARE(legacy == believed, badAt < 0);
    if (badAt >= 0)
        QCOMPARE(legacy, QTextCodec::codecForName("GB18030")->toUnicode(bytes));
}

void TestTextDecoding::readerGetsTheRuleText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QString body = QStringLiteral("<Root Name=\"名称 左侧板\"/>");
    auto declared = [&](const char *name) {
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n").arg(QLatin1String(name)) + body;
    };
    QTest::newRow("UTF-8, declared UTF-8") << declared("UTF-8").toUtf8();
    QTest::newRow("UTF-8, declared GB2312") << declared("GB2312").toUtf8();
    QTest::newRow("UTF-8, declared ANSI") << declared("ANSI").toUtf8();
    QTest::newRow("GB18030, declared GB18030") << encoded("GB18030", declared("GB18030"));
    QTest::newRow("UTF-16 LE without a mark")
        << encoded("UTF-16LE", declared("UTF-16"));
    QTest::newRow("UTF-16 BE with a mark")
        << "\xFE\xFF" + encoded("UTF-16BE", declared("UTF-16"));
}

void TestTextDecoding::readerGetsTheRuleText()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("x.xml")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    QVERIFY(file.open(QIODevice::ReadOnly));

    // From the bytes, and from the file as the readers stream it.
    for (int fromFile = 0; fromFile < 2; ++fromFile) {
        QXmlStreamReader reader;
        if (fromFile)
            velmor::setXmlFile(reader, file);
        else
            velmor::addXmlData(reader, bytes);
        QVERIFY(reader.readNextStartElement());
        QCOMPARE(reader.attributes().value(QLatin1String("Name")).toString(), QStringLiteral("名称 左侧板"));
        while (!reader.atEnd())
            reader.readNext();
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
    }
}

QTEST_GUILESS_MAIN(TestTextDecoding)
#include "tst_textdecoding.moc"
