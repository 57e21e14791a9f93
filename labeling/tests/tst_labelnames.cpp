// Label and folder name patterns.
#include "LabelConfigManager.h"
#include "LabelingAPI.h"

#include "testsupport/CommaLocale.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Text that does not parse, or whose top level is not an object, gives an empty object here, so a
// slip in a row's JSON shows up as missing keys and not as a parse error.
QJsonObject record(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

const QString kMachine = QStringLiteral("雕刻机1");

void setPattern(const QString &pattern)
{
    // This changes the record held by the singleton, so the pattern stays in force after the test
    // ends. A test that reads label names must therefore set its own pattern first.
    LabelConfigManager::instance()->get(kMachine)->set_LabelNameFormat(pattern);
}

} // namespace

class TestLabelNames : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Qt Test calls this before each data row as well, so a time changed by exportTime() does not
    // reach the next row. The one-digit month, day and minute make missing zero padding visible.
    void init() { QCoreApplication::instance()->setProperty("CurExportTime", QDateTime(QDate(2026, 3, 9), QTime(14, 5, 6))); }
    void labelName_data();
    void labelName();
    void pdfFolderName_data();
    void pdfFolderName();
    void exportTime_data();
    void exportTime();
    void commaLocale();
    void panelName_data();
    void panelName();
    void relativePath();

private:
    QTemporaryDir m_config;
};

void TestLabelNames::initTestCase()
{
    QVERIFY(m_config.isValid());
    // Set before any test function runs, so the property is in place when this class first calls
    // LabelConfigManager::instance().
    QCoreApplication::instance()->setProperty("ConfigDir", m_config.path());
}

void TestLabelNames::labelName_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("expected");
    // Without a width {no} is padded to two digits, so 7 becomes 07.
    QTest::newRow("name and group") << "{name}_{no}" << QByteArray(R"({"Name":"A01","No":7})") << "A01_07";
    QTest::newRow("autono default width") << "{autono}" << QByteArray(R"({"AutoNo":5})") << "005";
    QTest::newRow("sno default width") << "{sno}" << QByteArray(R"({"StationNo":12})") << "012";
    // A width only pads: 123 under width 1 keeps its three digits.
    QTest::newRow("bno not cut") << "{bno:1}" << QByteArray(R"({"BNo":123})") << "123";
    // A colon with nothing after it means width 0, so 7 stays 7, while plain {no} gives 07.
    QTest::newRow("width 0") << "{no:}" << QByteArray(R"({"No":7})") << "7";
    // The width of the first {no:...} is applied to the later ones too, so the second token gives
    // 07 and not 0007.
    QTest::newRow("first width for all") << "{no:2}-{no:4}" << QByteArray(R"({"No":7})") << "07-07";
    // Unlike {no}, this token has no default width: without one it stays in the name as written.
    QTest::newRow("machingNo without width") << "{machingNo}" << QByteArray(R"({"MachingNo":4})") << "{machingNo}";
    QTest::newRow("machingNo:3") << "{machingNo:3}" << QByteArray(R"({"MachingNo":4})") << "004";
    QTest::newRow("index") << "{index}|{index:3}" << QByteArray(R"({"index":3})") << "3|003";
    QTest::newRow("batchno") << "{batchno}" << QByteArray(R"({"BatchNo":"P7"})") << "P7";
    // The bound belongs to the upper text: 0.5 is exactly 50% and already reads as "greater or
    // equal".
    QTest::newRow("utilize at threshold") << "{utilize:50%}" << QByteArray(R"({"Userate":0.5})") << "利用率大于等于50%";
    QTest::newRow("utilize below") << "{utilize:50%}" << QByteArray(R"({"Userate":0.3})") << "利用率少于50%";
    QTest::newRow("utilize malformed") << "{utilize:x%}" << QByteArray(R"({"Userate":0.3})") << "{utilize:x%}";
    QTest::newRow("width number") << "{width}" << QByteArray(R"({"Width":2440.0})") << "2440";
    // A numeric key does not convert text: the string "2440" reads as 0.
    QTest::newRow("width as text") << "{width}" << QByteArray(R"({"Width":"2440"})") << "0";
    // Sizes are written with six significant digits, so 1234567 turns into exponent form while
    // 18.5 is unchanged.
    QTest::newRow("six digits") << "{length}|{thick}" << QByteArray(R"({"Length":1234567,"Thickness":18.5})") << "1.23457e+06|18.5";
    QTest::newRow("capitals stay") << "{Name}" << QByteArray(R"({"Name":"A"})") << "{Name}";
    // The brackets make the empty result visible: a number under a text key is not converted but
    // reads as empty.
    QTest::newRow("text key given a number") << "[{name}]" << QByteArray(R"({"Name":5})") << "[]";
    // 7.5 is not a whole number, so it reads as 0 and is not rounded; the default width then makes
    // it 00.
    QTest::newRow("integer key given a fraction") << "{no}" << QByteArray(R"({"No":7.5})") << "00";
    // Repeated tokens are filled in at each place, and {face:z,f} takes the text of Face
    // unchanged.
    QTest::newRow("fixed tokens") << "{mater}-{color}-{thick}/{mater}-{color}-{thick}-{no}{face:z,f}-{station}-{ID}"
                                  << QByteArray(R"({"Mater":"颗粒板","Color":"白","Thickness":18,"No":3,"Face":"正","Station":"1","ID":"P1"})")
                                  << "颗粒板-白-18/颗粒板-白-18-03正-1-P1";
    // Values from outside stay one folder name: a "/" comes only from the pattern.
    QTest::newRow("name ../x") << "{mater}/{name}" << QByteArray(R"({"Mater":"m","Name":"../x"})") << "m/.._x";
    QTest::newRow("name a\\b") << "{name}" << QByteArray(R"({"Name":"a\\b"})") << "a_b";
    QTest::newRow("empty pattern") << "" << QByteArray(R"({"Name":"A"})") << "";
}

void TestLabelNames::labelName()
{
    QFETCH(QString, pattern);
    QFETCH(QByteArray, data);
    QFETCH(QString, expected);
    setPattern(pattern);
    QJsonObject object = record(data);
    // Copied before the call, so a key that the call adds or rewrites in the object makes the last
    // comparison fail.
    const QJsonObject before = object;
    QCOMPARE(LABELAPI_GetLabelName(kMachine, object), expected);
    QCOMPARE(object, before);
}

void TestLabelNames::pdfFolderName_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("expected");
    // The keys are present in the record, yet these tokens stay as written; labelName() shows the
    // same index tokens giving 3 and 003.
    QTest::newRow("index stays") << "{index}|{index:3}|{batchno}" << QByteArray(R"({"index":3,"BatchNo":"B"})") << "{index}|{index:3}|{batchno}";
    QTest::newRow("group number") << "{UserateGroupNo}-{mater}" << QByteArray(R"({"UserateGroupNo":"G7","Mater":"m"})") << "G7-m";
    QTest::newRow("numbered") << "{bno}" << QByteArray(R"({"BNo":4})") << "04";
}

void TestLabelNames::pdfFolderName()
{
    QFETCH(QString, pattern);
    QFETCH(QByteArray, data);
    QFETCH(QString, expected);
    setPattern(QStringLiteral("{name}"));   // not used by the folder name
    QJsonObject object = record(data);
    // The second argument is arbitrary: no expected name contains it.
    QCOMPARE(LABELAPI_GetLabelPDFDirName(pattern, QStringLiteral("any"), object), expected);
}

void TestLabelNames::exportTime_data()
{
    QTest::addColumn<QVariant>("time");
    QTest::addColumn<QString>("expected");
    QTest::newRow("date-time") << QVariant(QDateTime(QDate(2026, 3, 9), QTime(14, 5, 6))) << "2026-0309-1405";
    QTest::newRow("ISO text") << QVariant(QStringLiteral("2025-12-31T23:59:00")) << "2025-1231-2359";
    // Setting an invalid QVariant removes the dynamic property. Each of the three time tokens then
    // becomes empty, which leaves just the two dashes of the pattern.
    QTest::newRow("unset") << QVariant() << "--";
    QTest::newRow("not a time") << QVariant(QStringLiteral("gestern")) << "--";
}

void TestLabelNames::exportTime()
{
    QFETCH(QVariant, time);
    QFETCH(QString, expected);
    QCoreApplication::instance()->setProperty("CurExportTime", time);
    setPattern(QStringLiteral("{time:yyyy}-{time:MMdd}-{time:HHmm}"));
    // The record stays empty because the time comes from the application property and not from the
    // data.
    QJsonObject object;
    QCOMPARE(LABELAPI_GetLabelName(kMachine, object), expected);
}

void TestLabelNames::commaLocale()
{
    // The guard lives until the function returns, so the call below runs under it. With a decimal
    // comma, a locale-dependent conversion would write 18.5 as 18,5.
    velmor::test::CommaLocale comma;
    if (!comma.isActive())
        QSKIP("no de_DE locale on this machine");
    setPattern(QStringLiteral("{thick}|{utilize:50%}"));
    QJsonObject object = record(R"({"Thickness":18.5,"Userate":0.55})");
    QCOMPARE(LABELAPI_GetLabelName(kMachine, object), QStringLiteral("18.5|利用率大于等于50%"));
}

void TestLabelNames::panelName_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");
    // For a panel {mater} takes BasicMaterial and {color} takes Material; the two values differ so
    // that an exchange would be noticed.
    QTest::newRow("material tokens swap") << "{mater}-{color}" << "基材-颗粒板白";
    // The 5 after the underscore is the panel's face number; neither z nor f from the token is
    // written.
    QTest::newRow("sizes and face") << "{length}x{width}x{thick}_{face:z,f}" << "716.5x396x18_5";
    QTest::newRow("id, name, time") << "{ID}/{name}_{time:yyyy}" << "P1/左侧板_2026";
    QTest::newRow("others stay") << "{station}{no}{index}" << "{station}{no}{index}";
}

void TestLabelNames::panelName()
{
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    setPattern(pattern);
    PRODENTITY::BaseModel element(QStringLiteral("Panel"));
    element.SetProperty(QStringLiteral("ID"), QStringLiteral("P1"));
    element.SetProperty(QStringLiteral("Name"), QStringLiteral("左侧板"));
    element.SetProperty(QStringLiteral("Material"), QStringLiteral("颗粒板白"));
    element.SetProperty(QStringLiteral("BasicMaterial"), QStringLiteral("基材"));
    element.SetProperty(QStringLiteral("Length"), QStringLiteral("716.5"));
    element.SetProperty(QStringLiteral("Width"), QStringLiteral("396"));
    element.SetProperty(QStringLiteral("Thickness"), QStringLiteral("18"));
    element.SetProperty(QStringLiteral("Face"), QStringLiteral("5"));
    const auto panel = QSharedPointer<PRODENTITY::CPanel>::create(element, false);
    // Checked before the name, so a fault in reading the text "5" as a number is told apart from a
    // fault in filling the pattern.
    QCOMPARE(panel->get_Face(), 5);
    QCOMPARE(LABELAPI_GetLabelDirName(kMachine, panel), expected);
}

void TestLabelNames::relativePath()
{
    setPattern(QStringLiteral("{mater}/{ID}"));
    LabelConfigManager::instance()->get(kMachine)->set_LableFormat(QStringLiteral("bmp"));
    auto panel = QSharedPointer<PRODENTITY::CPanel>::create();
    // The slash in the ID becomes an underscore while the slash of the pattern still separates
    // folders, hence m/.._P9.
    panel->set_ID(QStringLiteral("../P9"));
    panel->set_BasicMaterial(QStringLiteral("m"));
    QCOMPARE(getLabelRelativePath(panel, kMachine, true), QStringLiteral("m/.._P9.bmp"));
    // With the last argument false the result is an empty string, even though the pattern and the
    // panel are filled in.
    QCOMPARE(getLabelRelativePath(panel, kMachine, false), QString());

    // The face number: absent or not whole reads 0; a panel without it is written without it.
    PRODENTITY::BaseModel plain(QStringLiteral("Panel"));
    QVERIFY(!PRODENTITY::CPanel(plain, false).Serialize().Contains(QStringLiteral("Face")));
    plain.SetProperty(QStringLiteral("Face"), QStringLiteral("1.5"));
    const PRODENTITY::CPanel half(plain, false);
    QCOMPARE(half.get_Face(), 0);
    // Reading as 0 does not count as absent: Face was given, so it is written again, unlike for
    // the panel above.
    QVERIFY(half.Serialize().Contains(QStringLiteral("Face")));
}

// Creates the QCoreApplication on which the tests set their properties. The moc include after it
// is needed because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestLabelNames)
#include "tst_labelnames.moc"
