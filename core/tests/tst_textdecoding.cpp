#include "common/OutsideXml.h"
#include "common/TextDecoding.h"
#include "DamagedUtf8.h"
#include "XmlStream.h"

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
    void damagedUtf8_data();
    void damagedUtf8();
    void orderXmlReaders_data();
    void orderXmlReaders();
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
    // GB18030 with real text: a few characters cannot tell it from damaged UTF-8.
    const QString text = QStringLiteral("左板 門 轉角地櫃 暖白顆粒板");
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
    // A declared code page is followed when the bytes hold no three- or four-byte UTF-8
    // sequence: these GB2312 bytes are two-byte UTF-8 sequences ("ŷʽ", "ľ").
    for (const char *word : {"欧式", "木", "欧式 木"}) {
        const QString value = QString::fromUtf8(word);
        QTest::addRow("%s, GB2312 declared", word) << encoded("GB18030", value) << QByteArray("GB2312") << value;
        QTest::addRow("%s, GBK declared", word) << encoded("GB18030", value) << QByteArray("GBK") << value;
    }
    QTest::newRow("two GB18030 characters, GB2312 declared") << encoded("GB18030", QStringLiteral("左板"))
                                                             << QByteArray("GB2312") << QStringLiteral("左板");
    QTest::newRow("UTF-8 Chinese, GB2312 declared") << QStringLiteral("欧式木门").toUtf8() << QByteArray("GB2312")
                                                    << QStringLiteral("欧式木门");
}

void TestTextDecoding::decodingRule()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, declared);
    QFETCH(QString, text);
    QCOMPARE(velmor::decodeText(bytes, declared), text);
}

void TestTextDecoding::damagedUtf8_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("declared");
    QTest::addColumn<int>("damagedLine");   // 0: not damaged
    QTest::addColumn<bool>("notUtf8");      // the damage is in another encoding than UTF-8
    QTest::addColumn<QString>("text");
    const QString text = QStringLiteral("<P Describe=\"打印板件编号\"/>\r\n<P Describe=\"左侧板\"/>\n");
    for (const auto &copy : velmor::test::damagedUtf8Copies(text.toUtf8(), QStringLiteral("左侧板")))
        QTest::newRow(copy.name) << copy.bytes << QByteArray("UTF-8") << copy.line << copy.inGb18030 << QString();
    const QByteArray name = QStringLiteral("标准柜").toUtf8();
    QTest::newRow("a lone CR ends a line") << "a\rb\r" + name + '\xFF' << QByteArray("UTF-8") << 3 << false << QString();
    QTest::newRow("one name, cut") << name + name.left(2) << QByteArray("UTF-8") << 1 << false << QString();
    QTest::newRow("GB18030 throughout") << velmor::test::gb18030Copy(text.toUtf8()) << QByteArray("UTF-8") << 0 << false
                                        << text;
    // A few sequences either way cannot tell: GB18030 text that holds a sound three-byte
    // sequence is as much a short UTF-8 value with a flipped bit (鏆昼櫧 is 暖白 so), and one
    // GB18030 character as much a UTF-8 one cut in half. Without a three-byte sequence, no
    // one damage of a value of two characters or more gives the bytes: they are GB18030.
    QTest::newRow("three GB18030 characters holding a UTF-8 sequence")
        << encoded("GB18030", QStringLiteral("鏆昼櫧")) << QByteArray("UTF-8") << 1 << false << QString();
    QTest::newRow("eight GB18030 characters holding a UTF-8 sequence")
        << encoded("GB18030", QStringLiteral("鏆昼櫧左板门板板")) << QByteArray("UTF-8") << 0 << false
        << QStringLiteral("鏆昼櫧左板门板板");
    QTest::newRow("one GB18030 character") << encoded("GB18030", QStringLiteral("板")) << QByteArray() << 1 << false
                                           << QString();
    QTest::newRow("two GB18030 characters, no three-byte UTF-8 sequence")
        << encoded("GB18030", QStringLiteral("左板")) << QByteArray("UTF-8") << 0 << false << QStringLiteral("左板");
    // Not damaged UTF-8; under a UTF-8 declaration the legacy code page reads it.
    QTest::newRow("Big5 throughout") << encoded("Big5", QStringLiteral("左側板 門")) << QByteArray("UTF-8") << 0 << false
                                     << QString();
    QTest::newRow("accented Latin, one stray byte") << QStringLiteral("café crème brûlée à la carte").toUtf8() + '\xFF'
                                                   << QByteArray("UTF-8") << 1 << false << QString();
    // Fewer sound sequences than faults, yet no GB18030 either.
    QByteArray cutNames;
    for (int i = 0; i < 15; ++i)
        cutNames += "<P Name=\"" + QStringLiteral("板件").toUtf8().chopped(1) + "\"/>\n";
    QTest::newRow("two-character names, each cut") << cutNames << QByteArray("UTF-8") << 1 << false << QString();
    QTest::newRow("one two-character name, cut") << name.left(3) + name.mid(3, 2) + "\"/>" << QByteArray("UTF-8") << 1
                                                 << false << QString();
    QTest::newRow("few accented words, one stray byte") << QStringLiteral("Tür Höhe").toUtf8() + '\xFF'
                                                        << QByteArray("UTF-8") << 1 << false << QString();
    QTest::newRow("valid") << text.toUtf8() << QByteArray("UTF-8") << 0 << false << text;
    // GB18030 that its own decoder reads only with U+FFFD: a byte that begins no character,
    // a first byte before a line end, a character cut off at the end; under each declaration
    // that leads to GB18030, GBK and GB2312 included.
    const QByteArray gb = encoded("GB18030", QStringLiteral("左侧板\n门板"));
    QTest::newRow("GB18030, 0x80 on line 2, nothing declared") << gb.left(7) + '\x80' + gb.mid(7) << QByteArray() << 2
                                                               << true << QString();
    QTest::newRow("GB18030, first byte before a line end, GBK declared")
        << gb.left(6) + '\x81' + gb.mid(6) << QByteArray("GBK") << 1 << true << QString();
    QTest::newRow("GB18030, 0xFF, GB2312 declared") << gb + "\r\n\xFF" << QByteArray("GB2312") << 3 << true
                                                    << QString();
    QTest::newRow("GB18030, cut off at the end, GB18030 declared") << gb + gb.left(1) << QByteArray("GB18030") << 2
                                                                   << true << QString();
    QTest::newRow("GB18030, four-byte form broken") << gb + "\n\x81\x30\x81z" << QByteArray() << 3 << true
                                                    << QString();
    QTest::newRow("GBK declared, sound") << gb << QByteArray("GBK") << 0 << false << QStringLiteral("左侧板\n门板");
    // A declaration that names no encoding we know: GB2312 bytes that form two-byte UTF-8
    // sequences only ("ŷʽ") cannot tell; UTF-8 Chinese (three-byte sequences) still reads.
    QTest::newRow("two-byte sequences only, a misspelt declaration")
        << "a\n" + encoded("GB18030", QStringLiteral("欧式")) << QByteArray("GB2313") << 2 << false << QString();
    QTest::newRow("two-byte sequences only, ANSI declared") << encoded("GB18030", QStringLiteral("木")) << QByteArray("ANSI")
                                                            << 1 << false << QString();
    QTest::newRow("UTF-8 Chinese, ANSI declared") << QStringLiteral("欧式").toUtf8() << QByteArray("ANSI") << 0 << false
                                                  << QStringLiteral("欧式");
    // Stray bytes that a decoder reads as a stand-in which encodes back to the same byte
    // (Big5 and the Korean codec read 0x80 as U+0080 and 0xFF as a private-use character,
    // windows-1252 its unassigned bytes as C1 controls): the way back does not tell them.
    const QByteArray big5 = encoded("Big5", QStringLiteral("左側板\n門板"));
    QTest::newRow("Big5, 0xFF 0xFF on line 2, Big5 declared") << big5.left(7) + "\xFF\xFF" + big5.mid(7)
                                                              << QByteArray("Big5") << 2 << true << QString();
    QTest::newRow("Big5, 0x80 on line 2, Big5 declared") << big5.left(7) + '\x80' + big5.mid(7) << QByteArray("Big5")
                                                         << 2 << true << QString();
    QTest::newRow("EUC-KR, 0xFF on line 2, EUC-KR declared")
        << encoded("EUC-KR", QStringLiteral("판\n")) + '\xFF' << QByteArray("EUC-KR") << 2 << true << QString();
    QTest::newRow("windows-1252, unassigned 0x81") << QByteArray("caf\xE9\x81") << QByteArray("windows-1252") << 1
                                                   << true << QString();
    QTest::newRow("Big5 declared, sound") << big5 << QByteArray("Big5") << 0 << false << QStringLiteral("左側板\n門板");
    // UTF-16 and UTF-32 whose units do not all read: a lone surrogate, a unit above U+10FFFF,
    // a unit cut off. Lines are counted in characters: "上" is the bytes 0x0A 0x4E.
    const QString wide = QStringLiteral("上\n板");
    const QByteArray loneLe = QByteArray("\x00\xD8", 2);
    QTest::newRow("UTF-16 LE, a lone surrogate on line 2")
        << "\xFF\xFE" + encoded("UTF-16LE", wide) + loneLe + encoded("UTF-16LE", QStringLiteral("x")) << QByteArray()
        << 2 << true << QString();
    QTest::newRow("UTF-16 BE, cut off at the end") << "\xFE\xFF" + encoded("UTF-16BE", wide) + "\x67" << QByteArray() << 2
                                                  << true << QString();
    QTest::newRow("UTF-32 LE, a unit above U+10FFFF")
        << QByteArray("\xFF\xFE\x00\x00", 4) + encoded("UTF-32LE", wide) + QByteArray("\x00\x00\x11\x00", 4)
        << QByteArray() << 2 << true << QString();
    QTest::newRow("UTF-16 LE, sound") << "\xFF\xFE" + encoded("UTF-16LE", wide + QStringLiteral("\U0001F600"))
                                      << QByteArray() << 0 << false << wide + QStringLiteral("\U0001F600");
}

// A few damaged sequences in UTF-8 make damaged UTF-8, refused with the line: read as
// GB18030, every Chinese text of the file turned to mojibake and the read said success.
// A bad byte in GB18030 is refused the same way, never read as U+FFFD.
void TestTextDecoding::damagedUtf8()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, declared);
    QFETCH(int, damagedLine);
    QFETCH(bool, notUtf8);
    QFETCH(QString, text);
    const qsizetype damagedUtf8 = velmor::damagedUtf8Offset(bytes, declared);
    QCOMPARE(damagedUtf8 >= 0, damagedLine > 0 && !notUtf8);
    const qsizetype damaged = velmor::undecodableOffset(bytes, declared);
    QCOMPARE(damaged >= 0, damagedLine > 0);
    if (damagedUtf8 >= 0)
        QCOMPARE(damaged, damagedUtf8);
    qsizetype at = -2;
    const QString decoded = velmor::decodeText(bytes, declared, &at);
    QCOMPARE(at, damaged);
    QCOMPARE(decoded.isNull(), damagedLine > 0);
    QVERIFY(!decoded.contains(QChar(QChar::ReplacementCharacter)));
    if (!text.isNull())
        QCOMPARE(decoded, text);
    if (damagedLine > 0) {
        QCOMPARE(velmor::lineOfOffset(bytes, damaged), damagedLine);
        QCOMPARE(velmor::damagedUtf8Text(damagedLine), velmor::test::damagedLineText(damagedLine));
    }
}

void TestTextDecoding::orderXmlReaders_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("damagedLine");
    const QByteArray order = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root>\n"
                                            "<Cabinet Name=\"转角地柜\">\n<Panel Name=\"左侧板\" Material=\"暖白颗粒板\"/>\n"
                                            "</Cabinet>\n</Root>\n").toUtf8();
    for (const auto &copy : velmor::test::damagedUtf8Copies(order, QStringLiteral("左侧板")))
        QTest::newRow(copy.name) << copy.bytes << copy.line;
    QTest::newRow("GB18030 under a UTF-8 declaration") << velmor::test::gb18030Copy(order) << 0;
    // An order whose only Chinese is one short value (Material="暖白"), damaged.
    const QByteArray small("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root>\n<Cabinet Name=\"C1\">\n"
                           "<Panel Name=\"P1\" Material=\"%1\"/>\n</Cabinet>\n</Root>\n");
    for (const auto &damage : velmor::test::shortValueDamages(small))
        QTest::newRow(damage.name.constData()) << damage.bytes << damage.line;
    QByteArray noDeclaration = small;
    noDeclaration.remove(0, noDeclaration.indexOf('\n') + 1);
    for (const auto &damage : velmor::test::shortValueDamages(noDeclaration))
        QTest::newRow(("no declaration, " + damage.name).constData()) << damage.bytes << damage.line;
    // Big5 declared, a byte that is no Big5 character in a name on line 4.
    const QByteArray big5 = encoded("Big5", QStringLiteral("<?xml version=\"1.0\" encoding=\"Big5\"?>\n<Root>\n"
                                                           "<Cabinet Name=\"轉角地櫃\">\n<Panel Name=\"左側板\"/>\n"
                                                           "</Cabinet>\n</Root>\n"));
    const int big5Name = big5.indexOf(encoded("Big5", QStringLiteral("左側板")));
    QTest::newRow("Big5, 0xFF 0xFF in a name") << QByteArray(big5).insert(big5Name, "\xFF\xFF") << 4;
    QTest::newRow("Big5, 0x80 in a name") << QByteArray(big5).insert(big5Name, '\x80') << 4;
    // UTF-16 told by its first bytes, a lone surrogate after the name.
    const QByteArray utf16 = encoded("UTF-16LE", QString::fromUtf8(order));
    const QByteArray name = encoded("UTF-16LE", QStringLiteral("左侧板"));
    QTest::newRow("UTF-16 without a mark, a lone surrogate")
        << QByteArray(utf16).insert(utf16.indexOf(name) + name.size(), QByteArray("\x00\xDC", 2)) << 4;
}

// Every way outside XML reaches a reader: the tree readers' text, the stream readers' bytes
// and files, and the order reader. Refused with the line, the file left as it was.
void TestTextDecoding::orderXmlReaders()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, damagedLine);
    const QString refusal = velmor::test::damagedLineText(damagedLine);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("order.xml"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    QString text, error;
    QCOMPARE(velmor::outsideXmlText(bytes, &text, &error), damagedLine == 0);
    QCOMPARE(error, damagedLine ? refusal : QString());
    for (int fromFile = 0; fromFile < 2; ++fromFile) {
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlStreamReader reader;
        if (fromFile)
            velmor::setXmlFile(reader, file);
        else
            velmor::addXmlData(reader, bytes);
        QString material;
        while (!reader.atEnd()) {
            if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("Panel"))
                material = reader.attributes().value(QLatin1String("Material")).toString();
        }
        file.close();
        QCOMPARE(reader.hasError(), damagedLine > 0);
        if (damagedLine > 0)
            QCOMPARE(reader.errorString(), refusal);
        else
            QCOMPARE(material, QStringLiteral("暖白颗粒板"));
    }
    const PRODENTITY::BaseModel root = PRODENTITY::XmlStream::DeserializeXml(path);
    QCOMPARE(root.get_Name().isEmpty(), damagedLine > 0);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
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
