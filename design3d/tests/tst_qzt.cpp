/*
 * Checks that designs saved as enciphered .qzt files come back the same, and that damaged files
 * and failed saves are reported without harming a file already on disk. The expected cipher text
 * comes from the openssl program, so the code under test is not checked against itself. One test
 * starts this same executable again as a child that saves in a loop, and kills it. For that reason
 * main() looks at its arguments before it hands over to Qt Test.
 */
#include "DesignFixture.h"
#include "UnitTestKinds.h"

#include "io/EncryptedDesignFile.h"
#include "io/SceneDocument.h"
#include "io/SceneDocument_p.h"
#include "io/braskodIO.h"
#include "view/SceneUtils.h"

#include "common/BaseFolder.h"
#include "common/DefaultsFile.h"
#include "testsupport/FileBytes.h"
#include "testsupport/FileSizeLimit.h"

#include <osg/ComputeBoundsVisitor>

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <cstdio>
#include <functional>

using velmor::test::describeScene;
using velmor::test::readFile;
using velmor::test::writeFile;

using Mutation = std::function<QByteArray(const QByteArray &)>;
// Lets a test row carry a function in a QVariant. A default-constructed Mutation is empty and
// stands for a file that is never written.
Q_DECLARE_METATYPE(Mutation)

namespace {

QString home(const QString &name)
{
    return velmor::baseFolder() + "/" + name;
}

// The document saveqzt enciphers, printed as tinyxml2 prints it.
QByteArray printed(osg::Node *node)
{
    // Whitespace is kept and the text is compared byte for byte with the deciphered file, so these
    // settings affect the expected result.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    SceneDocument::save(node, document);
    tinyxml2::XMLPrinter printer;
    document.Print(&printer);
    // CStrSize() counts the terminating null character, which is not part of the document.
    return QByteArray(printer.CStr(), printer.CStrSize() - 1);
}

// openssl enc with the defaults file's design key and vector (or `key`), both ways.
QByteArray openssl(const QByteArray &input, bool decipher, const QByteArray &key = QByteArray())
{
    const velmor::DefaultsValue k = velmor::defaultsValue("Crypto", "DesignKeyText");
    const velmor::DefaultsValue iv = velmor::defaultsValue("Crypto", "DesignIVText");
    if (!k.ok || !iv.ok)
        return QByteArray();
    QProcess p;
    // The -K and -iv options take hexadecimal text, so the raw bytes are converted. AES-256 needs
    // a key of 32 bytes, which also holds for the other key used in badFiles_data.
    QStringList arguments{"enc", "-aes-256-cfb", "-K", QString((key.isEmpty() ? k.value.toUtf8() : key).toHex()),
                          "-iv", QString(iv.value.toUtf8().toHex())};
    if (decipher)
        arguments << "-d";
    p.start("openssl", arguments);
    p.write(input);
    // openssl reads its input up to the end. With the channel left open it would go on waiting
    // until the timeout of 30 seconds.
    p.closeWriteChannel();
    // A timeout or an error exit gives an empty array, the same as for absent defaults. Callers
    // that need real output have to check for this, as damagedUtf8 does.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QByteArray();
    return p.readAllStandardOutput();
}

// Gives one line for each direct child that is a Panel: its name, then its x, y and z range, as in
// "底板 18..782 -560..-18 0..18". A null node or one that is no group gives an empty list.
QStringList panelBounds(osg::Node *node)
{
    QStringList rows;
    auto *group = node ? node->asGroup() : nullptr;
    for (unsigned i = 0; group && i < group->getNumChildren(); ++i) {
        auto *panel = dynamic_cast<Panel *>(group->getChild(i));
        if (!panel)
            continue;
        osg::ComputeBoundsVisitor bounds;
        panel->accept(bounds);
        const osg::BoundingBox &b = bounds.getBoundingBox();
        rows << QString("%1 %2..%3 %4..%5 %6..%7")
                    .arg(QString::fromStdString(panel->getParamData()->getName()))
                    .arg(b.xMin())
                    .arg(b.xMax())
                    .arg(b.yMin())
                    .arg(b.yMax())
                    .arg(b.zMin())
                    .arg(b.zMax());
    }
    return rows;
}

// Shared by killDuringSave, which passes it to the child, and main(), which recognises it.
const char *const SaveLoop = "--save-loop";

// The child of killDuringSave: saves two versions of a large design over one file, in turn,
// and says so after each.
int saveLoop(const char *path)
{
    osg::ref_ptr<osg::Group> design = velmor::test::fixtureDesign(50);
    // The loop has no end of its own. It stops when the parent kills the process or when a save
    // fails, which returns 1.
    for (int i = 0;; ++i) {
        design->setName(i % 2 ? "B" : "A");
        if (!SceneDocument::saveqzt(design.get(), path))
            return 1;
        std::printf("saved %d\n", i);
        // Output to a pipe is buffered in blocks. Without the flush, the parent would not see the
        // lines it counts until much later.
        std::fflush(stdout);
    }
}

} // namespace

class TestQzt : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip();
    void badFiles_data();
    void badFiles();
    void failedSaves();
    void damagedUtf8();
    void oversizeSaves_data();
    void oversizeSaves();
    void killDuringSave();
    void shippedTemplate();
};

void TestQzt::roundTrip()
{
    osg::ref_ptr<osg::Group> design = velmor::test::fixtureDesign();
    const QString path = home("设计.qzt");
    QVERIFY(SceneDocument::saveqzt(design.get(), path.toUtf8().constData()));
    const QByteArray file = readFile(path);
    const QByteArray plain = printed(design.get());
    QVERIFY(QRegularExpression("^[0-9A-F]+$").match(QString::fromLatin1(file)).hasMatch());
    // The cipher runs in CFB mode, which adds no padding, so the cipher text is as long as the
    // document and each byte becomes two hex digits.
    QCOMPARE(file.size(), 2 * plain.size());
    QCOMPARE(openssl(QByteArray::fromHex(file), true), plain);
    QCOMPARE(braskod::CheckFileVersion_qzt(path.toStdString()), 1u);

    osg::ref_ptr<osg::Node> loaded = SceneDocument::loadqzt(path.toUtf8().constData());
    QVERIFY(loaded);
    // The caller's ref_ptr must be the sole owner. A higher count would mean that the loader kept
    // a reference and the scene could not be freed.
    QCOMPARE(loaded->referenceCount(), 1);
    QCOMPARE(describeScene(loaded.get()), describeScene(design.get()));
    QVERIFY(SceneDocument::saveqzt(loaded.get(), path.toUtf8().constData()));
    // Saving what was loaded must give the same bytes. This covers details that describeScene()
    // may not list, and it needs a save without random or time-dependent content.
    QCOMPARE(readFile(path), file);
    QVERIFY(!SceneDocument::loadqzt(nullptr));
}

void TestQzt::badFiles_data()
{
    QTest::addColumn<Mutation>("mutate");
    QTest::addColumn<QString>("cause");

    const QString noXml = "the deciphered text is no XML (wrong key or damaged file): ";
    // The empty Mutation leaves the path without a file. In the other rows the function receives
    // the hex text of a good file and returns the damaged bytes.
    QTest::newRow("missing") << Mutation() << "cannot open the file (No such file or directory)";
    QTest::newRow("empty") << Mutation([](const QByteArray &) { return QByteArray(); }) << "the file is empty";
    QTest::newRow("plain XML") << Mutation([](const QByteArray &hex) { return openssl(QByteArray::fromHex(hex), true); })
                               << "not hexadecimal cipher text ('<' at offset 0)";
    // The %1 is filled in by the test, because the size of the good file is not known here.
    QTest::newRow("odd length") << Mutation([](const QByteArray &hex) { return hex.left(hex.size() - 1); })
                                << "not hexadecimal cipher text (odd length %1)";
    QTest::newRow("a G") << Mutation([](QByteArray hex) { return hex.replace(40, 1, "G"); })
                         << "not hexadecimal cipher text ('G' at offset 40)";
    QTest::newRow("a line feed at the end") << Mutation([](const QByteArray &hex) { return hex + "\n"; })
                                            << "not hexadecimal cipher text (byte 0x0A at offset %1)";
    // Dividing by 4 before multiplying by 2 keeps the length even: 1002 digits become 500. The hex
    // check then passes, and the fault has to be found in the deciphered text.
    QTest::newRow("cut in half") << Mutation([](const QByteArray &hex) { return hex.left(hex.size() / 4 * 2); })
                                 << noXml;
    QTest::newRow("another key")
        << Mutation([](const QByteArray &hex) {
               return openssl(openssl(QByteArray::fromHex(hex), true), false, "another-key-of-thirty-two-bytes!")
                   .toHex()
                   .toUpper();
           })
        << noXml;
    QTest::newRow("a flipped digit damages the text")
        << Mutation([](QByteArray hex) {
               // CFB: a flipped cipher bit flips the same plain bit (0x3C ^ 0x10) and garbles
               // the next block, which no longer reads as UTF-8.
               const int at = openssl(QByteArray::fromHex(hex), true).indexOf("<Cupboard");
               // Byte number at in the document is written as the hex digits 2 * at and 2 * at +
               // 1. Changing the lowest bit of the first digit changes the byte by 0x10, which
               // turns the deciphered '<' (0x3C) into ',' (0x2C).
               const int digit = QByteArray(1, hex[2 * at]).toInt(nullptr, 16) ^ 1;
               hex[2 * at] = QByteArray::number(digit, 16).toUpper()[0];
               return hex;
           })
        << QStringLiteral("第3行的文字编码无法识别");
}

void TestQzt::badFiles()
{
    QFETCH(Mutation, mutate);
    QFETCH(QString, cause);

    const QString good = home("good.qzt");
    QVERIFY(SceneDocument::saveqzt(velmor::test::fixtureDesign().get(), good.toUtf8().constData()));
    const QString path = home("bad.qzt");
    // Rows share this path, so a file left by an earlier row has to go before the one that expects
    // no file.
    QFile::remove(path);
    QByteArray bytes;
    if (mutate) {
        bytes = mutate(readFile(good));
        QVERIFY(writeFile(path, bytes));
    }
    // For an odd length the number is the size itself. With an added line feed it is the offset of
    // that last byte: 1000 digits and the line feed make 1001 bytes, and the offset is 1000.
    if (cause.contains("%1"))
        cause = cause.arg(bytes.size() - (bytes.endsWith('\n') ? 1 : 0));

    osg::ref_ptr<NotifyCapture> capture = new NotifyCapture;
    // The ref_ptr keeps the earlier handler alive, since OSG releases its own reference when
    // another handler is set.
    osg::ref_ptr<osg::NotifyHandler> previous = osg::getNotifyHandler();
    osg::setNotifyHandler(capture.get());
    osg::ref_ptr<osg::Node> loaded = SceneDocument::loadqzt(path.toUtf8().constData());
    // Restored before the checks, because a failing QVERIFY returns at once and would leave the
    // capture in place for later tests. It also keeps notices from the version check out of the
    // count of one.
    osg::setNotifyHandler(previous.get());

    QVERIFY(!loaded);
    QCOMPARE(braskod::CheckFileVersion_qzt(path.toStdString()), 0u);
    QCOMPARE(capture->lines.size(), 1);
    const QString notice = capture->lines.value(0);
    QVERIFY2(notice.startsWith("read file [" + path + "] error:" + cause), qPrintable(notice));
    if (cause.startsWith("the deciphered"))
        QVERIFY2(notice.contains("Line number="), qPrintable(notice)); // tinyxml2's error and line
    QCOMPARE(QFileInfo::exists(path), bool(mutate));
    QCOMPARE(readFile(path), bytes);
}

void TestQzt::failedSaves()
{
    const QString path = home("kept.qzt");
    osg::ref_ptr<osg::Group> old = new osg::Group;
    old->setName("旧");
    QVERIFY(SceneDocument::saveqzt(old.get(), path.toUtf8().constData()));
    // The small file written here is the reference: none of the failed saves below may change a
    // byte of it.
    const QByteArray before = readFile(path);

    osg::ref_ptr<osg::Group> design = velmor::test::fixtureDesign();
    {
        // The limit lies just above the size of the old file, so the larger design runs into it
        // partway through. The block ends the limit before the other saves, which must fail for
        // their own reasons.
        velmor::test::FileSizeLimit full(before.size() + 100); // the disk fills up during the write
        QVERIFY(!SceneDocument::saveqzt(design.get(), path.toUtf8().constData()));
    }
    QVERIFY(!SceneDocument::saveqzt(nullptr, path.toUtf8().constData()));
    QVERIFY(!SceneDocument::saveqzt(design.get(), nullptr));
    QVERIFY(!SceneDocument::saveqzt(design.get(), home("no/folder/d.qzt").toUtf8().constData()));
    // Nested deeper than the reader takes: refused with the reason, never saved as success.
    osg::ref_ptr<osg::Group> deep = new osg::Group;
    deep->setName("组");
    osg::Group *at = deep.get();
    for (int i = 0; i < 120; ++i) {
        osg::ref_ptr<osg::Group> inner = new osg::Group;
        inner->setName("组" + std::to_string(i));
        at->addChild(inner.get());
        // The raw pointer stays valid after inner goes out of scope, because addChild() made the
        // parent a holder of the group.
        at = inner.get();
    }
    osg::ref_ptr<Model> bottom = new Model;
    bottom->getorCreateParamData()->setName("底");
    at->addChild(bottom.get());
    std::string cause;
    QVERIFY(!velmor::design3d::saveDesignQzt(deep.get(), path.toUtf8().constData(), &cause));
    QVERIFY2(QString::fromStdString(cause).contains("nests"), cause.c_str());
    QVERIFY(!QFileInfo::exists(home("no/folder/d.qzt")));
    QCOMPARE(readFile(path), before);
    osg::ref_ptr<osg::Node> back = SceneDocument::loadqzt(path.toUtf8().constData());
    QCOMPARE(describeScene(back.get()), QStringList({"Group 旧"}));
}

// The enciphered form of a design that says it is UTF-8 and holds one bad byte: refused
// with the line, the file as it was; read as GB18030 every name came out garbled.
void TestQzt::damagedUtf8()
{
    const QByteArray plain = QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>)")
        + QStringLiteral(R"(<Group Name="标准柜"><Model Name="拉手)").toUtf8() + '\xFF'
        + QStringLiteral(R"("><Property/></Model></Group><VersionInfo version="1"/>)").toUtf8();
    const QString path = home("damaged.qzt");
    // Enciphered with openssl, as the document is put together by hand with a bad byte in it and
    // not made from a scene.
    const QByteArray cipher = openssl(plain, false);
    QVERIFY(!cipher.isEmpty());
    QVERIFY(writeFile(path, cipher.toHex().toUpper()));
    velmor::test::CatchNotices notices;
    osg::ref_ptr<osg::Node> loaded = SceneDocument::loadqzt(path.toUtf8().constData());
    QVERIFY(!loaded);
    QVERIFY2(notices.catcher->lines.join('\n').contains(QStringLiteral("第1行的文字编码无法识别")),
             qPrintable(notices.catcher->lines.join('\n')));
    QCOMPARE(readFile(path), cipher.toHex().toUpper());
}

void TestQzt::oversizeSaves_data()
{
    QTest::addColumn<bool>("enciphered");
    QTest::addColumn<int>("megabytes");
    // Two hex digits a byte: 33 MB of document is a 66 MB file.
    QTest::newRow(".qzt of 33 MB") << true << 33;
    QTest::newRow("XML of 65 MB") << false << 65;
}

// What reading would refuse is not written, and the old file stays.
void TestQzt::oversizeSaves()
{
    QFETCH(bool, enciphered);
    QFETCH(int, megabytes);
    const QString path = home(enciphered ? "big.qzt" : "big.xml");
    osg::ref_ptr<osg::Group> old = new osg::Group;
    old->setName("旧");
    std::string cause;
    const QByteArray name = path.toUtf8();
    QVERIFY(enciphered ? velmor::design3d::saveDesignQzt(old.get(), name.constData(), &cause)
                       : velmor::design3d::saveDesignXml(old.get(), name.constData(), &cause));
    const QByteArray before = readFile(path);

    osg::ref_ptr<osg::Group> big = new osg::Group;
    // Each 'x' takes one byte in the file, so the name alone makes the document at least this
    // large.
    big->setName(std::string(std::size_t(megabytes) << 20, 'x'));
    QVERIFY(!(enciphered ? velmor::design3d::saveDesignQzt(big.get(), name.constData(), &cause)
                         : velmor::design3d::saveDesignXml(big.get(), name.constData(), &cause)));
    QVERIFY2(QString::fromStdString(cause).contains("over the 67108864 bytes"), cause.c_str());
    QCOMPARE(readFile(path), before);
    // The SceneDocument functions, which give no cause, must refuse the same design and also leave
    // the old file in place.
    QVERIFY(!(enciphered ? SceneDocument::saveqzt(big.get(), name.constData())
                         : SceneDocument::save(big.get(), name.constData())));
    QCOMPARE(readFile(path), before);
}

// Whenever the process dies, the path must hold one complete version of the design. Each round
// waits for one more finished save than the last, so that the kill falls at a different moment.
void TestQzt::killDuringSave()
{
    const QString path = home("large.qzt");
    for (int round = 1; round <= 3; ++round) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {SaveLoop, path});
        QByteArray output;
        // Killed as the next save starts, at a later save each round.
        QVERIFY(QTest::qWaitFor(
            [&] {
                output += child.readAllStandardOutput();
                // Also stops waiting when the child has ended by itself. The count checked after
                // the kill then fails with the child's output, without a minute of waiting.
                return output.count("saved ") >= round || child.state() == QProcess::NotRunning;
            },
            60000));
        child.kill();
        child.waitForFinished(10000);
        QVERIFY2(output.count("saved ") >= round, output.constData());

        osg::ref_ptr<osg::Node> loaded = SceneDocument::loadqzt(path.toUtf8().constData());
        QVERIFY(loaded);
        // Which of the two names is found depends on timing, so both are accepted. What counts is
        // that the file loads and has all 50 children.
        QVERIFY(loaded->getName() == "A" || loaded->getName() == "B");
        QCOMPARE(loaded->asGroup()->getNumChildren(), 50u);
    }
}

void TestQzt::shippedTemplate()
{
    // What the template choosers name lies beside the program.
    QString relative = QString::fromStdString(osgUtilEx::getSelectedCstTemplate(BodyArtType(0), BackArtType(0), false));
    QVERIFY(relative.endsWith("data\\Template\\swtdtbnd.qzt"));
    // The chooser returns a path with backslashes, which other platforms do not treat as
    // separators.
    relative.replace('\\', '/');
    const QString path = QDir::cleanPath(QCoreApplication::applicationDirPath() + "/" + relative);
    QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    QCOMPARE(braskod::CheckFileVersion_qzt(path.toStdString()), 1u);

    osg::ref_ptr<osg::Node> loaded = SceneDocument::loadqzt(path.toUtf8().constData());
    QVERIFY(dynamic_cast<Cupboard *>(loaded.get()));
    // The body lies where the cabinet's box has it: y from -D (the open front) to 0.
    QCOMPARE(panelBounds(loaded.get()), QStringList({"左侧板 0..18 -560..0 0..720", "右侧板 782..800 -560..0 0..720",
                                                     "顶板 18..782 -560..-18 702..720", "底板 18..782 -560..-18 0..18",
                                                     "背板 18..782 -18..0 0..720", "层板 18..782 -540..-18 351..369"}));
    osg::BoundingBox box;
    // The static_cast is allowed because the dynamic_cast above has already shown that the node is
    // a Cupboard; a failure there would have ended the test.
    QVERIFY(static_cast<Cupboard *>(loaded.get())->getBoundingBox(box, nullptr));
    QCOMPARE(box._min, osg::Vec3f(0, -560, 0));
    QCOMPARE(box._max, osg::Vec3f(800, 0, 720));

    // A cabinet takes the template's panels and keeps its own sizes.
    osg::ref_ptr<Cupboard> host = new Cupboard;
    host->getorCreateParamData()->setName("我的柜");
    // Name and width are set before the template is loaded, so the checks can tell whether the
    // cabinet's own values survive.
    host->getParamData()->setProperty("W", std::string("1000"));
    ReLoadTemplate(host.get(), path.toStdString(), false);
    host->rebuild();
    QCOMPARE(host->getParamData()->getName(), std::string("我的柜"));
    // Six is the number of panels listed for the template above, so all of them arrived in the
    // host.
    QCOMPARE(panelBounds(host.get()).size(), 6);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Has to come before qExec(), which would take the flag for one of its own arguments. This
    // special start is why the program does not use QTEST_MAIN.
    if (argc == 3 && qstrcmp(argv[1], SaveLoop) == 0)
        return saveLoop(argv[2]);
    TestQzt test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_qzt.moc"
