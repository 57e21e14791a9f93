/*
 * Tests the translator against a fixture file, against Qt's own lrelease and lupdate, and against
 * damaged or oversized files. The translator is a single object that is installed once in
 * initTestCase and stays installed, so what one test loads is still there in the next. Tests
 * therefore load the file they need at their start. Many lookups go through QCoreApplication, as
 * in a real program, where a text without a translation comes back as its source.
 */
#include "VelmorTranslator.h"
#include "common/OutsideXml.h"
#include "common/TranslationFile.h"

#include "DamagedUtf8.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTest>
#include <QRegularExpression>

namespace {

// The directory is a string literal from the build, joined to the file name at compile time.
const QString fixture = QStringLiteral(VELMOR_TEST_DATA_DIR "/data/torvik_en.xml");

// Asks the installed translators through the application. If they give nothing, the source text
// comes back, so an unchanged text here means no translation was found.
QString tr2(const char *context, const char *source, const char *comment = nullptr, int n = -1)
{
    return QCoreApplication::translate(context, source, comment, n);
}

// Qt's own tools, from the Qt installation these tests run against.
QString qtTool(const char *name)
{
    return QLibraryInfo::location(QLibraryInfo::BinariesPath) + QLatin1Char('/') + QLatin1String(name);
}

// The QFile closes when the function returns, so the bytes are on disk before the caller reads the
// path. A failed write is not reported here; it shows up in the test that uses the file.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

// The arguments of one translate call; a null comment means no disambiguation.
struct Entry
{
    const char *context;
    const char *source;
    const char *comment;
    int n;
};

// Lookups to compare with Qt's translator: found texts, an absent one, the same source in two
// contexts, and one source with a known comment, no comment and an unknown comment. n is -1
// throughout, so plural forms take no part.
const Entry entries[] = {
    {"VelmorMessageBox", "提示信息", nullptr, -1},
    {"VelmorMessageBox", "确定", nullptr, -1},
    {"VelmorMessageBox", "取消", nullptr, -1},
    {"VelmorMessageBox", "旧文本", nullptr, -1},
    {"VelmorMessageBox", "没有的文本", nullptr, -1},
    {"PageUtil", "已包装", "pack state", -1},
    {"PageUtil", "已包装", nullptr, -1},
    {"PageUtil", "已包装", "other comment", -1},
    {"PageUtil", "未包装", nullptr, -1},
    {"PageUtil", "A & B <b>", nullptr, -1},
    {"OtherContext", "确定", nullptr, -1},
};

} // namespace

// A class whose tr() the translator must answer, as the station's widgets use it.
class VelmorMessageBox : public QObject
{
    Q_OBJECT
public:
    // tr uses the class name as context. The class stands outside any namespace so that the
    // context is exactly "VelmorMessageBox", as in the fixture.
    static QString ok() { return tr("确定"); }
};

// The order of the slots matters at the start: initTestCase needs the translator before its first
// load.
class TestVelmorTranslator : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void translatesAfterLoad();
    void agreesWithQtTranslator();
    void readsWhatLupdateWrites();
    void failuresKeepWhatWasLoaded_data();
    void failuresKeepWhatWasLoaded();
    void otherEncodings();
    void refusedPackagesStayUntouched_data();
    void refusedPackagesStayUntouched();
    void secondLoadReplaces();
};

void TestVelmorTranslator::initTestCase()
{
    QCOMPARE(VelmorTranslator::getInstance(), VelmorTranslator::getInstance());
    // True only before the first successful Load of a file with texts, so it is checked before any
    // other test runs.
    QVERIFY(VelmorTranslator::getInstance()->isEmpty());
    // Installed while still empty, as the start-up does after a failed load (Qt then answers false).
    QCoreApplication::installTranslator(VelmorTranslator::getInstance());
}

void TestVelmorTranslator::translatesAfterLoad()
{
    // The translator was installed while empty, yet no new install is needed: Qt kept it in its
    // list and asks it at each lookup.
    QVERIFY(VelmorTranslator::getInstance()->Load(fixture));
    QVERIFY(!VelmorTranslator::getInstance()->isEmpty());
    QCOMPARE(VelmorMessageBox::ok(), QStringLiteral("OK"));
    QCOMPARE(tr2("VelmorMessageBox", "提示信息"), QStringLiteral("Information"));
    // An empty unfinished translation and a vanished one leave the source text.
    QCOMPARE(tr2("VelmorMessageBox", "取消"), QStringLiteral("取消"));
    QCOMPARE(tr2("VelmorMessageBox", "旧文本"), QStringLiteral("旧文本"));
    // The fixture translates this text for VelmorMessageBox, so getting the source back shows that
    // the context is part of the key.
    QCOMPARE(tr2("OtherContext", "确定"), QStringLiteral("确定"));
    QCOMPARE(tr2("PageUtil", "已包装", "pack state"), QStringLiteral("Packed"));
    QCOMPARE(tr2("PageUtil", "已包装"), QStringLiteral("Packaged"));
    // No entry has this comment, so the first lookup is empty and the second, without a comment,
    // finds "Packaged".
    QCOMPARE(tr2("PageUtil", "已包装", "other comment"), QStringLiteral("Packaged"));
    QCOMPARE(tr2("PageUtil", "未包装"), QStringLiteral("Not packed"));
    // The translator ignores n. QCoreApplication::translate puts the 3 in place of %n after the
    // lookup.
    QCOMPARE(tr2("PageUtil", "%n 个包装", nullptr, 3), QStringLiteral("3 package(s)"));
    // In the XML, & and < have to be written as entities; both the source used as key and the
    // translation must come out decoded.
    QCOMPARE(tr2("PageUtil", "A & B <b>"), QStringLiteral("A & B <b> done"));
}

void TestVelmorTranslator::agreesWithQtTranslator()
{
    // lrelease compiles the same file for Qt's own translator; both must answer alike.
    QTemporaryDir dir;
    const QString qm = dir.filePath(QStringLiteral("torvik_en.qm"));
    QProcess lrelease;
    lrelease.start(qtTool("lrelease"), {fixture, QStringLiteral("-qm"), qm});
    // Also false when the tool cannot be started, so a missing lrelease fails the test here.
    QVERIFY(lrelease.waitForFinished(30000));
    QCOMPARE(lrelease.exitCode(), 0);
    QTranslator qt;
    QVERIFY(qt.load(qm));
    QVERIFY(VelmorTranslator::getInstance()->Load(fixture));
    for (const Entry &e : entries) {
        // Both translators are called directly, not through tr2, which would replace an empty
        // answer with the source text and hide whether a translation was found.
        QCOMPARE(VelmorTranslator::getInstance()->translate(e.context, e.source, e.comment, e.n),
                 qt.translate(e.context, e.source, e.comment, e.n));
    }
}

void TestVelmorTranslator::readsWhatLupdateWrites()
{
    QTemporaryDir dir;
    // A small source file for lupdate to scan, with one plain text and one that has a
    // disambiguation.
    const QString source = writeFile(dir, QStringLiteral("page.cpp"),
                                     "#include <QObject>\n"
                                     "class MySorting : public QObject { Q_OBJECT\n"
                                     "  void f() { tr(\"分拣完成\"); tr(\"堆垛\", \"stack\"); }\n"
                                     "};\n");
    const QString ts = dir.filePath(QStringLiteral("torvik_vi.xml"));
    QProcess lupdate;
    // Run with the generated file as output; the finished translation is saved under another name
    // further down.
    lupdate.start(qtTool("lupdate"), {source, QStringLiteral("-ts"), dir.filePath(QStringLiteral("out.ts"))});
    QVERIFY(lupdate.waitForFinished(30000));
    QCOMPARE(lupdate.exitCode(), 0);
    // A translator fills in the texts (as Linguist would) and saves it under the station's name.
    QFile out(dir.filePath(QStringLiteral("out.ts")));
    QVERIFY(out.open(QIODevice::ReadOnly));
    QString xml = QString::fromUtf8(out.readAll());
    // The captured white space is put back through \1, so the rest of the file stays as lupdate
    // wrote it. If lupdate's layout did not match, nothing would be replaced and the comparisons
    // at the end would fail.
    xml.replace(QRegularExpression(QStringLiteral("<source>分拣完成</source>(\\s*)<translation type=\"unfinished\"></translation>")),
                QStringLiteral("<source>分拣完成</source>\\1<translation>Đã phân loại xong</translation>"));
    xml.replace(QRegularExpression(QStringLiteral("<comment>stack</comment>(\\s*)<translation type=\"unfinished\"></translation>")),
                QStringLiteral("<comment>stack</comment>\\1<translation>Chồng</translation>"));
    // The same path as ts. The .xml name plays no part in parsing, because Load hands the reader
    // an open file and not its name.
    writeFile(dir, QStringLiteral("torvik_vi.xml"), xml.toUtf8());

    QVERIFY(VelmorTranslator::getInstance()->Load(ts));
    QCOMPARE(tr2("MySorting", "分拣完成"), QStringLiteral("Đã phân loại xong"));
    QCOMPARE(tr2("MySorting", "堆垛", "stack"), QStringLiteral("Chồng"));
}

void TestVelmorTranslator::failuresKeepWhatWasLoaded_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("exists");
    // With exists false the content is not used: the path points to a file that was not written.
    // The next row has a file of zero bytes.
    QTest::newRow("missing") << QByteArray() << false;
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("cut short") << QByteArray("<?xml version=\"1.0\"?><TS><context><name>A</name><message><source>x</source>")
                               << true;
    QTest::newRow("not a translation file") << QByteArray("<html><body>404</body></html>") << true;
    // The length 8 is needed because of the zero byte, where the array would otherwise end.
    QTest::newRow("binary") << QByteArray("PK\x03\x04\x00\x01\xff\xfe", 8) << true;
    QTest::newRow("mismatched tags") << QByteArray("<TS><context><name>A</context></TS>") << true;
    // 100,000 opening tags of 3 bytes and as many closing tags of 4 bytes make 700,000 bytes, well
    // formed but far deeper than the 256 levels named in the expected error.
    const QByteArray deep = QByteArray("<x>").repeated(100000) + QByteArray("</x>").repeated(100000);
    QTest::newRow("100,000 levels in a source")
        << QByteArray("<TS><context><name>A</name><message><source>") + deep + "</source></message></context></TS>"
        << true;
    // The same depth in another element, so the limit must hold wherever the reader collects text.
    QTest::newRow("100,000 levels in a numerus form")
        << QByteArray("<TS><context><name>A</name><message numerus=\"yes\"><source>n</source><translation>"
                      "<numerusform>") + deep + "</numerusform></translation></message></context></TS>"
        << true;
    // Refused before anything expands: read, it took seconds and gigabytes at every start.
    QTest::newRow("an entity of 4,000 characters used 100,000 times")
        << "<?xml version=\"1.0\"?><!DOCTYPE TS [<!ENTITY e \"" + QByteArray(4000, 'x')
               + "\">]><TS><context><name>A</name><message><source>s</source><translation>"
               + QByteArray("&e;").repeated(100000) + "</translation></message></context></TS>"
        << true;
}

void TestVelmorTranslator::failuresKeepWhatWasLoaded()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);
    QTemporaryDir dir;
    const QString path = exists ? writeFile(dir, QStringLiteral("bad.xml"), content) : dir.filePath(QStringLiteral("none.xml"));
    // Gives the translator something to keep; the last line of the test checks that it is still
    // there.
    QVERIFY(VelmorTranslator::getInstance()->Load(fixture));
    // Must come before the Load that warns. The test also fails if the warning does not appear, so
    // this checks the log as well.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot load translation")));
    QVERIFY(!VelmorTranslator::getInstance()->Load(path));
    QVERIFY(!VelmorTranslator::getInstance()->errorString().isEmpty());
    // The rows are told apart by their content. The entity row is longer than 100,000 bytes too
    // (its references alone take 300,000), so it has to be tested first. Expanded, it would be
    // 4,000 times 100,000, or 400 million characters.
    if (content.contains("<!ENTITY"))
        QCOMPARE(VelmorTranslator::getInstance()->errorString(), velmor::xmlDeclarationsRefusedText());
    else if (content.size() > 100000)
        QVERIFY2(VelmorTranslator::getInstance()->errorString().contains(QLatin1String("nested deeper than 256 levels")),
                 qPrintable(VelmorTranslator::getInstance()->errorString()));
    QCOMPARE(VelmorMessageBox::ok(), QStringLiteral("OK"));
}

void TestVelmorTranslator::otherEncodings()
{
    QTemporaryDir dir;
    const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"GB18030\"?>\n"
                                        "<TS version=\"2.1\"><context><name>MyPacking2</name>"
                                        "<message><source>扫描成功</source><translation>Quét thành công</translation></message>"
                                        "</context></TS>\n");
    QTextCodec *codec = QTextCodec::codecForName("GB18030");
    QVERIFY(codec);
    // The bytes really are GB18030, as the declaration says, so the reader has to follow the
    // declared encoding.
    const QString path = writeFile(dir, QStringLiteral("gb.xml"), codec->fromUnicode(text));
    QVERIFY(VelmorTranslator::getInstance()->Load(path));
    QCOMPARE(tr2("MyPacking2", "扫描成功"), QStringLiteral("Quét thành công"));

    // Linguist's files carry a bare DOCTYPE, which declares nothing.
    QString linguist = text;
    // The same text, now declared and written as UTF-8 with a DOCTYPE. It must load, unlike the
    // DOCTYPE with an entity in the failure rows.
    linguist.replace(QStringLiteral("GB18030\"?>\n"), QStringLiteral("utf-8\"?>\n<!DOCTYPE TS>\n"));
    QVERIFY(VelmorTranslator::getInstance()->Load(writeFile(dir, QStringLiteral("ts.xml"), linguist.toUtf8())));
    QCOMPARE(tr2("MyPacking2", "扫描成功"), QStringLiteral("Quét thành công"));
}

namespace {

// A good package in UTF-8 from which the rows below are made by damaging it or making it larger.
const QByteArray package = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n"
                                          "<TS version=\"2.1\" language=\"zh_TW\">\n<context>\n<name>VelmorMessageBox</name>\n"
                                          "<message>\n<source>取消</source>\n<translation>取消操作</translation>\n</message>\n"
                                          "</context>\n</TS>\n").toUtf8();

} // namespace

// Damaged UTF-8 and packages past the bounds of a file that is never large are refused
// with the line by the translator and by the download's check (the same reader): read as
// GB18030, every text came out garbled and the package was taken.
void TestVelmorTranslator::refusedPackagesStayUntouched_data()
{
    // An empty why means that the package must be accepted; otherwise it is the exact error
    // expected.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("why");
    // The expected text is built from the line of the damage, so an error that names another line
    // fails the row.
    for (const auto &copy : velmor::test::damagedUtf8Copies(package, QStringLiteral("取消操作")))
        QTest::newRow(copy.name) << copy.bytes << velmor::test::damagedLineText(copy.line);
    // A package whose only Chinese is one short translation, damaged.
    const QByteArray small("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n<TS version=\"2.1\" language=\"zh_CN\">\n"
                           "<context>\n<name>main</name>\n<message>\n<source>Cancel</source>\n"
                           "<translation>%1</translation>\n</message>\n</context>\n</TS>\n");
    for (const auto &damage : velmor::test::shortValueDamages(small))
        QTest::newRow(damage.name.constData()) << damage.bytes << velmor::test::damagedLineText(damage.line);
    // 11 << 20 is 11,534,336 bytes of text in an unknown element. The file stays well formed, so
    // its size is the reason for the refusal.
    QByteArray large = package;
    large.replace("</TS>", "<x>" + QByteArray(11 << 20, 'x') + "</x></TS>");
    QTest::newRow("11 MB package") << large << velmor::xmlTooLargeText(velmor::SmallXmlBounds.maxBytes);
    // Each empty comment has 7 bytes, about 7 MB in all. The expected error is the one for the
    // number of nodes, so the row checks that limit apart from the size limit.
    QByteArray comments = package;
    comments.replace("</TS>", QByteArray("<!---->").repeated(1000000) + "</TS>");
    QTest::newRow("a million comments") << comments << velmor::xmlTooManyNodesText(velmor::SmallXmlBounds.maxNodes);
    // The one row with an empty why: the declaration is wrong, but the text is intact in GB18030,
    // and the package must load.
    QTest::newRow("GB18030 under a UTF-8 declaration") << velmor::test::gb18030Copy(package) << QString();
}

void TestVelmorTranslator::refusedPackagesStayUntouched()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, why);
    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("zh_tw.xml"), content);
    QHash<QString, QString> texts;
    QString error;
    // The reader is called directly first, then through Load below, and both must give the same
    // verdict and the same error text.
    QCOMPARE(velmor::readTranslationFile(path, texts, error), why.isEmpty());
    QCOMPARE(error, why);
    // Puts the fixture's texts back, since the row before may have loaded its own package. After a
    // refusal "OK" must still be the answer.
    QVERIFY(VelmorTranslator::getInstance()->Load(fixture));
    if (why.isEmpty()) {
        QVERIFY(VelmorTranslator::getInstance()->Load(path));
        QCOMPARE(tr2("VelmorMessageBox", "取消"), QStringLiteral("取消操作"));
    } else {
        // Path and reason are escaped because they may contain characters with a meaning in a
        // regular expression. The warning must name the file and the reason.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(path) + QStringLiteral(".*")
                                                              + QRegularExpression::escape(why)));
        QVERIFY(!VelmorTranslator::getInstance()->Load(path));
        QCOMPARE(VelmorTranslator::getInstance()->errorString(), why);
        QCOMPARE(VelmorMessageBox::ok(), QStringLiteral("OK"));
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Accepted or refused, the file must still have the same bytes: loading does not rewrite, cut
    // or remove it.
    QVERIFY(file.readAll() == content);
}

void TestVelmorTranslator::secondLoadReplaces()
{
    QTemporaryDir dir;
    // Translates just one text and leaves out the one behind VelmorMessageBox::ok().
    const QString other = writeFile(dir, QStringLiteral("zh_tw.xml"),
                                    "<TS><context><name>VelmorMessageBox</name><message><source>取消</source>"
                                    "<translation>取消（繁）</translation></message></context></TS>");
    QVERIFY(VelmorTranslator::getInstance()->Load(fixture));
    QVERIFY(VelmorTranslator::getInstance()->Load(other));
    QCOMPARE(tr2("VelmorMessageBox", "取消"), QStringLiteral("取消（繁）"));
    // The fixture's "OK" is gone and the source text comes back: a load replaces the whole table
    // and does not merge into it.
    QCOMPARE(VelmorMessageBox::ok(), QStringLiteral("确定"));
}

// Creates the application object before the tests run; installTranslator and the lookups through
// QCoreApplication need it.
QTEST_MAIN(TestVelmorTranslator)
#include "tst_velmortranslator.moc"
