/*
 * Checks the free functions of SceneUtils: rounding, number text, comparison with a tolerance,
 * splitting, the choice of template files, panel directions, GBK conversion and reading or writing
 * text files. Most tests are table driven: a slot ending in _data fills rows, and Qt Test then
 * runs the slot of the same name once per row. The file tests work on real files below
 * velmor::baseFolder(), the folder against which readText and writeText resolve relative names.
 * Process-wide settings such as the global C++ locale and the file size limit are put back before
 * later checks depend on them.
 */
#include "view/SceneUtils.h"

#include "PanelFixtures.h"

#include "common/BaseFolder.h"
#include "testsupport/CommaLocale.h"
#include "testsupport/FileBytes.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/PythonRun.h"

#include <osg/Notify>

#include <QTest>

#include <functional>
#include <optional>

using namespace osgUtilEx;

// The templates table stores callables in its rows, and a QTest column accepts a type only once it
// is declared as a metatype.
Q_DECLARE_METATYPE(std::function<std::string()>)

namespace {

// Gives the absolute place of a file that readText and writeText know by its relative name, so a
// test can look at the same file without going through them.
QString home(const QString &relative)
{
    return velmor::baseFolder() + QLatin1Char('/') + relative;
}

} // namespace

class TestSceneUtils : public QObject
{
    Q_OBJECT

private slots:
    // Raised before the first test, so OSG's warnings and notices stay out of the test log.
    void initTestCase() { osg::setNotifyLevel(osg::FATAL); }
    void round_data();
    void round();
    void numberText_data();
    void numberText();
    void numberTextUnderCommaLocale();
    void comparisons_data();
    void comparisons();
    void split_data();
    void split();
    void templates_data();
    void templates();
    void direction_data();
    void direction();
    void codePage();
    void textRoundTrip();
    void failedWriteKeepsOldBytes_data();
    void failedWriteKeepsOldBytes();
    void readMissingRemoves();
    void vectors();
};

// Halves go away from zero: -0.5 becomes -1 and -1.25 at one decimal becomes -1.3. The doubles
// nearest 2.675 and 1.005 lie slightly below those numbers, yet the results are those of the
// decimal text, 2.68 and -1.01.
void TestSceneUtils::round_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("expected");
    QTest::newRow("2.675, 2: nudged over the floor") << 2.675 << 2 << 2.68;
    QTest::newRow("-0.5, 0") << -0.5 << 0 << -1.0;
    QTest::newRow("0.4, 0") << 0.4 << 0 << 0.0;
    QTest::newRow("1.25, 1") << 1.25 << 1 << 1.3;
    QTest::newRow("-1.25, 1") << -1.25 << 1 << -1.3;
    QTest::newRow("-1.005, 2") << -1.005 << 2 << -1.01;
    // Negative decimals round to the left of the point: -2 counts in hundreds, so 1234 is 12.34
    // hundreds and gives 1200, while 1250 is 12.5 hundreds and gives 1300.
    QTest::newRow("1234, -2: hundreds") << 1234.0 << -2 << 1200.0;
    QTest::newRow("1250, -2") << 1250.0 << -2 << 1300.0;
}

void TestSceneUtils::round()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(double, expected);
    // QCOMPARE allows doubles a tiny relative difference, but against an expected 0.0 that
    // allowance shrinks to nothing, so the 0.4 row needs a true zero.
    QCOMPARE(Round(value, static_cast<short>(decimals)), expected);
}

// The text keeps exactly the asked number of decimals, padding with zeros: 2.5 at three gives
// 2.500. With zero decimals there is no point either.
void TestSceneUtils::numberText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");
    QTest::newRow("2.5, 3") << 2.5 << 3 << "2.500";
    QTest::newRow("2, 0") << 2.0 << 0 << "2";
    // Differs from Round on purpose of the table: -1.005 is stored as about -1.00499999999999989,
    // and the text follows that stored value to -1.00, where Round gives -1.01.
    QTest::newRow("-1.005, 2: the stored value lies above") << -1.005 << 2 << "-1.00";
    QTest::newRow("600.5, 2") << 600.5 << 2 << "600.50";
    QTest::newRow("1e6, 1: no grouping") << 1e6 << 1 << "1000000.0";
}

void TestSceneUtils::numberText()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(doubleToStr(value, static_cast<short>(decimals))), expected);
}

// Number text and splitting must not follow the user's locale. In a German locale 600.5 would
// print with a decimal comma, which would break files and template values that expect a point.
void TestSceneUtils::numberTextUnderCommaLocale()
{
    // Stays in force until the function returns. On a machine without the locale the test is
    // skipped rather than passed, since it would prove nothing.
    velmor::test::CommaLocale comma;
    if (!comma.isActive())
        QSKIP("no de_DE locale on this machine");
    // std::locale("") reads the locale from the environment and makes it the default for C++
    // streams created from here on.
    std::locale::global(std::locale(""));
    const std::string text = doubleToStr(600.5, 2);
    const std::string split = splitEx("1,5", ",").front();
    // The classic locale comes back before the comparisons: a failing QCOMPARE returns at once and
    // would otherwise leave the foreign locale to the tests that follow.
    std::locale::global(std::locale::classic());
    QCOMPARE(QString::fromStdString(text), QStringLiteral("600.50"));
    QCOMPARE(QString::fromStdString(split), QStringLiteral("1"));
}

// All rows use the tolerance 0.001 set in comparisons(). Differences are 0.0005 for "within" and
// 0.002 or more for "outside"; no row sits on the limit itself, so these rows do not fix whether
// the limit is included.
void TestSceneUtils::comparisons_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<float>("a");
    QTest::addColumn<float>("b");
    QTest::addColumn<bool>("expected");
    QTest::newRow("equal within") << "eq" << 1.0f << 1.0005f << true;
    QTest::newRow("equal outside") << "eq" << 1.0f << 1.002f << false;
    // The strict comparisons need more than the tolerance: 1.0005 exceeds 1 by only 0.0005 and
    // does not count as greater. The "or equal" forms accept the same gap on the wrong side, as
    // 0.9995 against 1 shows.
    QTest::newRow("greater within tolerance") << "gt" << 1.0005f << 1.0f << false;
    QTest::newRow("greater") << "gt" << 1.002f << 1.0f << true;
    QTest::newRow("less") << "lt" << 1.0f << 1.002f << true;
    QTest::newRow("less within") << "lt" << 1.0f << 1.0005f << false;
    QTest::newRow("greater-equal within") << "ge" << 0.9995f << 1.0f << true;
    QTest::newRow("greater-equal below") << "ge" << 0.99f << 1.0f << false;
    QTest::newRow("less-equal above") << "le" << 1.002f << 1.0f << false;
    QTest::newRow("less-equal within") << "le" << 1.0005f << 1.0f << true;
}

void TestSceneUtils::comparisons()
{
    QFETCH(QString, op);
    QFETCH(float, a);
    QFETCH(float, b);
    QFETCH(bool, expected);
    const float t = 0.001f;
    // The last branch takes "le" and any word not named before it, so a new operation needs its
    // own branch here.
    const bool result = op == "eq" ? isEqualF(a, b, t)
                        : op == "gt" ? isGreaterF(a, b, t)
                        : op == "lt" ? isLessF(a, b, t)
                        : op == "ge" ? isGreaterEqualF(a, b, t)
                                     : isLessEqualF(a, b, t);
    QCOMPARE(result, expected);
}

// A separator closes a piece, and text after the last separator counts only if there is some.
// Hence "," gives one empty piece, "a,b," gives two pieces, and an empty text gives none, while an
// empty piece in the middle is kept.
void TestSceneUtils::split_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("empty middle piece") << "a,,b" << "," << QStringList{"a", "", "b"};
    QTest::newRow("lone separator") << "," << "," << QStringList{""};
    QTest::newRow("trailing separator") << "a,b," << "," << QStringList{"a", "b"};
    QTest::newRow("empty text") << "" << "," << QStringList{};
    QTest::newRow("separator absent") << "abc" << ";" << QStringList{"abc"};
    QTest::newRow("long separator") << "a::b::" << "::" << QStringList{"a", "b"};
    // With nothing to split at, the whole text comes back as one piece.
    QTest::newRow("empty separator") << "abc" << "" << QStringList{"abc"};
    // The split works on UTF-8 bytes. Bytes of a multi-byte character are all 0x80 or above, so an
    // ASCII separator cannot match inside one.
    QTest::newRow("Chinese") << "左侧板|右侧板" << "|" << QStringList{"左侧板", "右侧板"};
}

void TestSceneUtils::split()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(QStringList, expected);
    QStringList pieces;
    for (const std::string &piece : splitEx(text.toStdString(), separator.toStdString()))
        pieces << QString::fromStdString(piece);
    QCOMPARE(pieces, expected);
}

// Each row holds a callable instead of arguments, because the choosers take different enum types
// and counts of parameters but all return a path. The call itself happens later, in templates().
void TestSceneUtils::templates_data()
{
    QTest::addColumn<std::function<std::string()>>("choose");
    QTest::addColumn<QString>("expected"); // the name between ".\data\Template\" and ".qzt"

    // Takes plain ints so that rows can also pass values beyond the tabled ones. The inner lambda
    // captures by copy, as it runs long after the loop variables are gone.
    const auto cst = [](int body, int back, bool flag) {
        return [=] { return getSelectedCstTemplate(BodyArtType(body), BackArtType(back), flag); };
    };
    // Indexed by body, then back. The two empty entries, (0, 0) and (2, 0), are the cases where
    // the flag decides the name; the loop skips them and they get rows of their own further down.
    const char *const cstNames[4][3] = {{"", "swtdss", "swtdn"},
                                        {"tdwstb", "tdwsss", "tdwsn"},
                                        {"", "twsswdss", "twsswdn"},
                                        {"swtdwstb", "swtdwsss", "swtdwsn"}};
    for (int body = 0; body < 4; ++body) {
        for (int back = 0; back < 3; ++back) {
            if (*cstNames[body][back])
                QTest::addRow("cst %d %d", body, back) << std::function<std::string()>(cst(body, back, false))
                                                      << cstNames[body][back];
        }
        // A back outside 0 to 2 still yields a template, "nn", for bodies 0 to 3; an unknown body
        // yields an empty path instead.
        QTest::addRow("cst %d, back 5 falls to nn", body) << std::function<std::string()>(cst(body, 5, true)) << "nn";
    }
    QTest::newRow("cst 0 0 flag") << std::function<std::string()>(cst(0, 0, true)) << "swtdtbd";
    QTest::newRow("cst 0 0 no flag") << std::function<std::string()>(cst(0, 0, false)) << "swtdtbnd";
    QTest::newRow("cst 2 0 flag") << std::function<std::string()>(cst(2, 0, true)) << "twsswdtbd";
    QTest::newRow("cst 2 0 no flag") << std::function<std::string()>(cst(2, 0, false)) << "twsswdtbnd";
    QTest::newRow("cst 4 any back") << std::function<std::string()>(cst(4, 7, false)) << "nn";
    QTest::newRow("cst body 5") << std::function<std::string()>(cst(5, 0, false)) << "";
    QTest::newRow("cst body -1") << std::function<std::string()>(cst(-1, 0, false)) << "";

    // The name is stem plus ending: type 1 with c 2 expects "clss" + "a", that is "clssa". An
    // index past either list gives an empty path.
    const char *const stems[] = {"crss", "clss", "crtb", "cltb"};
    const char *const ends[] = {"r", "c", "a"};
    for (int type = 0; type < 4; ++type) {
        for (int c = 0; c < 3; ++c) {
            QTest::addRow("corner %d %d", type, c)
                << std::function<std::string()>([=] {
                       return getSelectedCornorTemplate(CornerCupboardType(type), CornerCupboardType_CType(c));
                   })
                << QString(stems[type]) + ends[c];
        }
    }
    QTest::newRow("corner 4 0") << std::function<std::string()>([] {
        return getSelectedCornorTemplate(CornerCupboardType(4), CornerCupboardType_CType(0));
    }) << "";
    QTest::newRow("corner 0 3") << std::function<std::string()>([] {
        return getSelectedCornorTemplate(CornerCupboardType(0), CornerCupboardType_CType(3));
    }) << "";

    QTest::newRow("arc 1") << std::function<std::string()>([] { return getSelectedArcTemplate(ArcCupboardType::Arc_1); }) << "al";
    QTest::newRow("arc 2") << std::function<std::string()>([] { return getSelectedArcTemplate(ArcCupboardType::Arc_2); }) << "ar";
    QTest::newRow("arc unknown") << std::function<std::string()>([] { return getSelectedArcTemplate(ArcCupboardType::Arc_UNKNOW); }) << "";

    // Names for back 0. For back 1 the first letter is replaced by "ts": group[type] + 1 skips the
    // 't', so "tcc2_la" becomes "tscc2_la".
    const char *const group[7] = {"tcc2", "tcc2_la", "tcc2_ra", "tcc3", "tcc3_la", "tcc3_ra", "tcc3_lra"};
    for (int type = 0; type < 7; ++type) {
        for (int back = 0; back < 2; ++back) {
            QTest::addRow("group %d %d", type, back)
                << std::function<std::string()>([=] {
                       return getSelectedGroupCstTemplate(GroupCupboardType::_from_integral(type), BackArtType(back));
                   })
                << (back ? QString("ts") + (group[type] + 1) : QString(group[type]));
        }
    }
    QTest::newRow("group unknown") << std::function<std::string()>([] {
        return getSelectedGroupCstTemplate(GroupCupboardType::Combination_UNKNOW, BackArtType(0));
    }) << "";
    QTest::newRow("group back 2") << std::function<std::string()>([] {
        return getSelectedGroupCstTemplate(GroupCupboardType::Combination_1, BackArtType(2));
    }) << "";

    // The second art only adds a suffix: type 5 gives "ccllb" for art 0 and "ccllb_2" for art 1.
    const char *const cabinets[] = {"sfc", "mclb", "mcrb", "ccl", "ccr", "ccllb", "ccrrb", "lfc"};
    for (int type = 0; type < 8; ++type) {
        for (int art = 0; art < 2; ++art) {
            QTest::addRow("cabinet %d %d", type, art)
                << std::function<std::string()>([=] {
                       return getSelectedCabinetCstTemplate(ECabinetType::_from_integral(type),
                                                            ECabinetArt::_from_integral(art));
                   })
                << QString(cabinets[type]) + (art ? "_2" : "");
        }
    }

    // Variants count from 1, hence the variant - 1 below; 0 and 4 lie just outside and give an
    // empty path.
    const char *const drawers[3][3] = {{"odss0", "odtb0", "odfc0"}, {"odss", "odtb", "odfc"}, {"gdss", "gdtb", "gdfc"}};
    for (int kind = 0; kind < 3; ++kind) {
        for (int variant = 1; variant <= 3; ++variant)
            QTest::addRow("drawer %d %d", kind, variant)
                << std::function<std::string()>([=] { return ChooseDrawerTemplate(kind, variant); })
                << drawers[kind][variant - 1];
        QTest::addRow("drawer %d 0", kind) << std::function<std::string()>([=] { return ChooseDrawerTemplate(kind, 0); }) << "";
        QTest::addRow("drawer %d 4", kind) << std::function<std::string()>([=] { return ChooseDrawerTemplate(kind, 4); }) << "";
    }
    // Kinds 3 and 4 answer even with variants 9 and 0, which kinds 0 to 2 would refuse.
    QTest::newRow("drawer 3") << std::function<std::string()>([] { return ChooseDrawerTemplate(3, 9); }) << "pdn";
    QTest::newRow("drawer 4") << std::function<std::string()>([] { return ChooseDrawerTemplate(4, 0); }) << "kbd";
    QTest::newRow("drawer 5") << std::function<std::string()>([] { return ChooseDrawerTemplate(5, 1); }) << "lp";
    QTest::newRow("drawer 6") << std::function<std::string()>([] { return ChooseDrawerTemplate(6, 1); }) << "";
    QTest::newRow("drawer -1") << std::function<std::string()>([] { return ChooseDrawerTemplate(-1, 1); }) << "";
}

void TestSceneUtils::templates()
{
    QFETCH(std::function<std::string()>, choose);
    QFETCH(QString, expected);
    const QString path = QString::fromStdString(choose());
    // An empty expectation means an entirely empty path, not the folder with a nameless file, so a
    // caller can tell "no template" by empty().
    QCOMPARE(path, expected.isEmpty() ? QString() : ".\\data\\Template\\" + expected + ".qzt");
}

// The name matters for "-Y" only in part: a panel called exactly 左封板 turns to Y_Pos, while 左封板1
// keeps Y_Neg. "+Y" has no axis of its own, even with that name, and a word without a sign gives
// empty.
void TestSceneUtils::direction_data()
{
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("expected");
    QTest::newRow("+X") << "+X" << "板" << int(Coordinate_Axis::X_Pos);
    QTest::newRow("-X") << "-X" << "板" << int(Coordinate_Axis::X_Neg);
    QTest::newRow("-Y") << "-Y" << "板" << int(Coordinate_Axis::Y_Neg);
    QTest::newRow("-Y, 左封板") << "-Y" << "左封板" << int(Coordinate_Axis::Y_Pos);
    QTest::newRow("-Y, 左封板 with a suffix") << "-Y" << "左封板1" << int(Coordinate_Axis::Y_Neg);
    QTest::newRow("+Y") << "+Y" << "左封板" << int(Coordinate_Axis::empty);
    QTest::newRow("+Z") << "+Z" << "板" << int(Coordinate_Axis::Z_Pos);
    QTest::newRow("-Z") << "-Z" << "板" << int(Coordinate_Axis::Z_Neg);
    QTest::newRow("unknown") << "Z" << "板" << int(Coordinate_Axis::empty);
}

void TestSceneUtils::direction()
{
    QFETCH(QString, direction);
    QFETCH(QString, name);
    QFETCH(int, expected);
    osg::ref_ptr<Panel> panel = makePanel("600", "400", "18", direction.toStdString());
    // The name is set before the check because checkDirection reads it along with the direction.
    panel->setName(name.toStdString());
    QCOMPARE(checkDirection(*panel)._to_integral(), expected);
}

// "左侧板" in GBK, checked with Python's codec both ways.
void TestSceneUtils::codePage()
{
    // Three characters: nine bytes in UTF-8, six in GBK.
    const std::string utf8 = "左侧板";
    const std::string gbk = UTF8_To_string(utf8);
    QByteArray python;
    QString error;
    // Writes to sys.stdout.buffer so that the encoded bytes reach the test without being encoded
    // again by Python's text layer.
    QVERIFY2(velmor::test::runPython({"-c", "import sys; sys.stdout.buffer.write('左侧板'.encode('gbk'))"}, {},
                                     &python, &error),
             qPrintable(error));
    QCOMPARE(QByteArray::fromStdString(gbk), python);
    QCOMPARE(string_To_UTF8(gbk), utf8);
    // What GBK cannot hold becomes '?'; the text ends at a zero.
    QCOMPARE(UTF8_To_string("a😀b"), std::string("a?b"));
    // The length 5 keeps the zero inside the string; without it the constructor would stop there
    // and the case would test nothing.
    QCOMPARE(UTF8_To_string(std::string("ab\0cd", 5)), std::string("ab"));
    QCOMPARE(string_To_UTF8("plain"), std::string("plain"));
}

void TestSceneUtils::textRoundTrip()
{
    const std::string text = "<Design 名称=\"柜\">\n</Design>\n";
    QVERIFY(writeText("design.xml", text));
    // Read back as raw bytes, so the check also shows that '\n' is stored as it is, independently
    // of what readText does to line ends.
    QCOMPARE(velmor::test::readFile(home("design.xml")), QByteArray::fromStdString(text));
    QCOMPARE(readText("design.xml", false), text);
    // Windows line ends and '\' folder separators of older stations.
    QDir(velmor::baseFolder()).mkpath("data/Template");
    // Written by the test helper, so the carriage returns reach the disk unchanged.
    QVERIFY(velmor::test::writeFile(home("data/Template/a.qzt"), "line1\r\nline2\r\n"));
    QCOMPARE(readText(".\\data\\Template\\a.qzt", false), std::string("line1\nline2\n"));
    QVERIFY(QFile::exists(home("data/Template/a.qzt")));
    // The second argument asks for the file to be removed after reading; with false, as above, it
    // stays.
    QCOMPARE(readText("data/Template/a.qzt", true), std::string("line1\nline2\n"));
    QVERIFY(!QFile::exists(home("data/Template/a.qzt")));
}

// Three ways to fail: the parent folder does not exist, the target is itself a folder, and the
// file may not grow to its size.
void TestSceneUtils::failedWriteKeepsOldBytes_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("diskFull");
    QTest::newRow("missing folder") << "missing/kept.xml" << false;
    QTest::newRow("onto a folder") << "folder" << false;
    QTest::newRow("disk full") << "kept.xml" << true;
}

void TestSceneUtils::failedWriteKeepsOldBytes()
{
    QFETCH(QString, target);
    QFETCH(bool, diskFull);
    QDir(velmor::baseFolder()).mkpath("folder");
    // Repeated for every row, so each one starts from the same old content.
    QVERIFY(velmor::test::writeFile(home("kept.xml"), "old"));
    {
        // Empty unless the row wants a full disk. The limit, 16 against a text of 1000 characters,
        // ends with this block, before the results are examined.
        std::optional<velmor::test::FileSizeLimit> noRoom;
        if (diskFull)
            noRoom.emplace(16);
        QVERIFY(!writeText(target.toStdString(), std::string(1000, 'x')));
    }
    QCOMPARE(velmor::test::readFile(home("kept.xml")), QByteArray("old"));
    QVERIFY(QFileInfo(home("folder")).isDir());
    // A failed write must not create the missing folder as a side effect.
    QVERIFY(!QFile::exists(home("missing")));
    // The wildcard also catches leftovers whose names extend kept.xml, such as a half-written
    // temporary file.
    QCOMPARE(QDir(velmor::baseFolder()).entryList({"kept.xml*"}, QDir::Files), QStringList{"kept.xml"});
}

// Asking to remove a file that does not exist is harmless, and an empty name reads as empty text.
void TestSceneUtils::readMissingRemoves()
{
    QCOMPARE(readText("nothing-here.txt", true), std::string());
    QCOMPARE(readText("", false), std::string());
}

// Vec3EachMulti multiplies component by component: 1*4, -2*5, 3*-6.
void TestSceneUtils::vectors()
{
    QCOMPARE(Vec3EachMulti(osg::Vec3f(1, -2, 3), osg::Vec3f(4, 5, -6)), osg::Vec3f(4, -10, -18));
    // Starting at 1 shows that a null model really writes zeros instead of leaving the outputs
    // alone.
    double x = 1, y = 1, z = 1;
    getModelSize(nullptr, x, y, z);
    QCOMPARE(x + y + z, 0.0);
}

// Runs with a core application only, so no display is needed. The moc file is included because the
// Q_OBJECT class lives in this source file.
QTEST_GUILESS_MAIN(TestSceneUtils)
#include "tst_sceneutils.moc"
