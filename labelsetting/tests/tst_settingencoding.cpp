// Label settings from outside: damaged UTF-8 and documents past the bounds of a file that is
// never large are refused, named in the log with the file and the line, and the file is
// left exactly as it was; a file in GB18030 throughout still reads.
#include "cSettingConfig.h"
#include "cSettingConfig_p.h"

#include "common/BaseFolder.h"
#include "common/OutsideXml.h"

#include "DamagedUtf8.h"
#include "FileBytes.h"
#include "LogCapture.h"

#include <QDir>
#include <QTest>

using velmor::test::readFile;
using velmor::test::writeFile;

namespace {

QString configPath()
{
    return QDir(velmor::baseFolder()).filePath(QStringLiteral("_Config.xml"));
}

const QByteArray sample = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Root>\n"
    "    <ParamList>\n"
    "        <Param Name=\"TemplateFilePath\" Value=\"/labels/a.lrxml\" ReadOnly=\"0\" Describe=\"模板\"/>\n"
    "        <Param Name=\"PrintPanelId\" Value=\"P-1\" ReadOnly=\"0\" Describe=\"打印板件编号\"/>\n"
    "        <Param Name=\"SaveImageDir\" Value=\"\" ReadOnly=\"0\" Describe=\"\"/>\n"
    "        <Param Name=\"OpenQuentaFilePath\" Value=\"\" ReadOnly=\"0\" Describe=\"\"/>\n"
    "        <Param Name=\"PrintName\" Value=\"\" ReadOnly=\"0\" Describe=\"\"/>\n"
    "    </ParamList>\n"
    "</Root>\n").toUtf8();

// The sample with `extra` just before its end.
QByteArray withTail(const QByteArray &extra)
{
    QByteArray bytes = sample;
    return bytes.insert(bytes.lastIndexOf("</Root>"), extra);
}

} // namespace

class TestSettingEncoding : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { velmor::test::startLogCapture(); }
    void cleanupTestCase() { velmor::test::stopLogCapture(); }
    void init() { QFile::remove(configPath()); }

    void refusedAndUntouched_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("why");
        for (const auto &copy : velmor::test::damagedUtf8Copies(sample, QStringLiteral("打印板件编号")))
            QTest::newRow(copy.name) << copy.bytes << velmor::test::damagedLineText(copy.line);
        // The only Chinese of the file one short description, damaged: read as GB18030 it was
        // text (模板 → 妯℃揽), and a missing default wrote it back.
        QByteArray small = sample;
        small.replace(QStringLiteral("打印板件编号").toUtf8(), QByteArray()).replace(QStringLiteral("模板").toUtf8(), "%1");
        small.replace("        <Param Name=\"PrintName\" Value=\"\" ReadOnly=\"0\" Describe=\"\"/>\n", QByteArray());
        for (const auto &damage : velmor::test::shortValueDamages(small))
            QTest::newRow(damage.name.constData()) << damage.bytes << velmor::test::damagedLineText(damage.line);
        // Bounds of a file that is never large: read, these took from 11 s to 45 s and a gigabyte;
        // one just under the old bound of 8 MB still cost 1.45 s per read.
        const velmor::XmlBounds bounds = velmor::labelsetting::ConfigBounds;
        QTest::newRow("40 MB of CDATA") << withTail("<x><![CDATA[" + QByteArray(40 << 20, 'c') + "]]></x>")
                                        << velmor::xmlTooLargeText(bounds.maxBytes);
        QTest::newRow("7.9 MB of parameters")
            << withTail(QByteArray("<Param Name=\"x\" Value=\"0\" ReadOnly=\"0\" Describe=\"\"/>\n").repeated(150000))
            << velmor::xmlTooLargeText(bounds.maxBytes);
        QTest::newRow("a million comments") << withTail(QByteArray("<!---->").repeated(1000000))
                                            << velmor::xmlTooLargeText(bounds.maxBytes);
        QTest::newRow("comments past the node bound, within the size")
            << withTail(QByteArray("<!---->").repeated(int(bounds.maxNodes)))
            << velmor::xmlTooManyNodesText(bounds.maxNodes);
    }

    void refusedAndUntouched()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, why);
        QVERIFY(writeFile(configPath(), bytes));
        velmor::test::capturedLog().clear();
        {
            cSettingConfig config;
            QString value, describe;
            bool readOnly = false;
            QVERIFY(!config.getParameterEx(QStringLiteral("PrintPanelId"), value, describe, readOnly));
            QVERIFY(!config.setParameter(QStringLiteral("PrintPanelId"), QStringLiteral("P-2")));
        }
        QVERIFY(readFile(configPath()) == bytes);
        const QStringList named = velmor::test::capturedLog().filter(configPath()).filter(why);
        QVERIFY2(!named.isEmpty(), qPrintable(velmor::test::capturedLog().join(QLatin1Char('\n')).left(2000)));
        // One reason, one line: never the reader's position beside the line the rule named.
        QVERIFY2(!named.first().contains(QStringLiteral("（第")), qPrintable(named.first()));
    }

    // A get reads the file once per change of it: a change made outside (same size, at once)
    // is seen by the next get.
    void changeSeenByTheNextGet()
    {
        QVERIFY(writeFile(configPath(), sample));
        cSettingConfig config;
        QString value;
        QVERIFY(config.getParameter(QStringLiteral("PrintPanelId"), value));
        QCOMPARE(value, QStringLiteral("P-1"));
        QVERIFY(writeFile(configPath(), QByteArray(sample).replace("P-1", "P-9")));
        QVERIFY(config.getParameter(QStringLiteral("PrintPanelId"), value));
        QCOMPARE(value, QStringLiteral("P-9"));
        QVERIFY(config.setParameter(QStringLiteral("PrintPanelId"), QStringLiteral("P-3")));
        QVERIFY(config.getParameter(QStringLiteral("PrintPanelId"), value));
        QCOMPARE(value, QStringLiteral("P-3"));
    }

    // Older tools wrote the file in GB18030 under the same declaration.
    void gb18030Throughout()
    {
        QVERIFY(writeFile(configPath(), velmor::test::gb18030Copy(sample)));
        cSettingConfig config;
        QString value, describe;
        bool readOnly = true;
        QVERIFY(config.getParameterEx(QStringLiteral("PrintPanelId"), value, describe, readOnly));
        QCOMPARE(value, QStringLiteral("P-1"));
        QCOMPARE(describe, QStringLiteral("打印板件编号"));
        QVERIFY(!readOnly);
    }
};

QTEST_GUILESS_MAIN(TestSettingEncoding)
#include "tst_settingencoding.moc"
