/*
 * Checks four Excel templates against a table of what each must hold: sheet name, fixed texts,
 * merged ranges, column widths and scale. The data function fills one row per workbook, and the
 * test function installs the file, opens it with QXlsx to prove that it loads, then reads the
 * cells and the layout from the JSON that inspect returns. Texts and widths are spot checks of the
 * listed cells and columns, while the merged ranges and the sheet list must match completely.
 */
#include "ListTestSupport.h"

#include <xlsxdocument.h>

#include <QTest>

using namespace listtest;

class TestExcelTemplates : public QObject
{
    Q_OBJECT

private slots:
    void templates_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QVariantMap>("texts");
        QTest::addColumn<QStringList>("merges");
        QTest::addColumn<QVariantMap>("widths");
        // A scale of 0 means the row makes no claim about the scale, as for the unsorted panel
        // list; the other three rows expect 76, 70 and 100.
        QTest::addColumn<int>("scale");

        QTest::newRow("delivery list")
            << "发货清单.xlsx" << "Sheet1"
            << QVariantMap{{"A1", "发货清单"}, {"A3", "订单名称："}, {"E3", "订单数量："}, {"A4", "客户名称："},
                           {"E4", "客户电话："}, {"A5", "客户地址："}, {"E5", "收货人信息："},
                           {"A6", "收货人地址："}, {"E6", "总包数："}, {"A7", "序号"}, {"B7", "包装类型"},
                           {"C7", "包装ID"}, {"D7", "仓位"}, {"E7", "部件数量（块）"}, {"F7", "订单编号"}}
            << QStringList{"A1:G2", "B3:D3", "F3:G3", "B4:D4", "F4:G4", "B5:D5", "F5:G5", "B6:D6", "F6:G6", "F7:G7"}
            << QVariantMap{{"A", 8.0}, {"C", 24.0}, {"G", 14.0}} << 76;
        QTest::newRow("packing list")
            << "包装清单.xlsx" << "sheet1"
            << QVariantMap{{"A1", "订单装箱清单"}, {"A2", "订单名称："}, {"F2", "订单编号："}, {"A3", "客户名称："},
                           {"F3", "客户电话："}, {"A4", "订单地址"}, {"A5", "包装ID："}, {"F5", "包数："},
                           {"A6", "序号"}, {"B6", "柜体序号"}, {"C6", "柜体名称"}, {"D6", "部件名称"},
                           {"E6", "部件编号"}, {"F6", "数量"}, {"G6", "材料"}, {"H6", "尺寸规格(mm)"}, {"I6", "备注"}}
            << QStringList{"A1:I1", "B2:E2", "G2:I2", "B3:E3", "G3:I3", "B4:I4", "B5:E5", "G5:H5"}
            << QVariantMap{{"B", 10.5}, {"D", 20.0}, {"G", 22.0}, {"H", 16.0}} << 70;
        QTest::newRow("leftover parts list")
            << "包装遗留部件清单.xlsx" << "包装遗留部件清单"
            << QVariantMap{{"A1", "包装遗留部件清单"}, {"A2", "序号"}, {"B2", "订单号"}, {"J2", "部件ID"},
                           {"K2", "异形"}, {"Q2", "剩余数量"}, {"S2", "备注"}}
            << QStringList{"A1:S1"} << QVariantMap{{"A", 6.875}, {"S", 19.375}} << 100;
        QTest::newRow("unsorted panel list")
            << "未分拣板件清单.xlsx" << "未分拣板件清单"
            << QVariantMap{{"A1", "未分拣板件清单"}, {"A2", "序号"}, {"B2", "订单号"}, {"C2", "自定义单号"},
                           {"D2", "订单名称"}, {"E2", "房间名称"}, {"F2", "客户名称"}, {"G2", "客户地址"},
                           {"H2", "柜体名称"}, {"I2", "板件名称"}, {"J2", "板件ID"}, {"K2", "基材"}, {"L2", "颜色"},
                           {"M2", "成品长"}, {"N2", "成品宽"}, {"O2", "厚度"}, {"P2", "数量"}, {"Q2", "纹理"},
                           {"R2", "备注"}}
            << QStringList{"A1:R1"}
            << QVariantMap{{"A", 6.875}, {"B", 16.125}, {"C", 14.0}, {"D", 18.25}, {"E", 14.0}, {"F", 10.375},
                           {"G", 13.125}, {"H", 13.25}, {"I", 14.125}, {"J", 14.875}, {"K", 10.0}, {"L", 12.25},
                           {"R", 19.375}}
            << 0;
    }

    void templates()
    {
        QFETCH(QString, file);
        QFETCH(QString, sheet);
        QFETCH(QVariantMap, texts);
        QFETCH(QStringList, merges);
        QFETCH(QVariantMap, widths);
        QFETCH(int, scale);

        const QString path = installTemplate(file);
        QVERIFY(QFile::exists(path));
        QXlsx::Document ours(path);
        QVERIFY2(ours.isLoadPackage(), qPrintable(ours.errorString()));
        // The comparison is with a one-element list, so an extra sheet fails as well as a renamed
        // one. Case counts too, since one template has Sheet1 and another sheet1.
        QCOMPARE(ours.sheetNames(), QStringList{sheet});

        QString error;
        const QJsonObject book = inspect(path, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QJsonObject s = book.value(sheet).toObject();
        for (auto it = texts.cbegin(); it != texts.cend(); ++it)
            QCOMPARE(text(s, it.key()), it.value().toString());
        // Both lists are sorted because only the set of ranges matters, not the order in which
        // they are reported. A range too many or too few fails.
        QStringList got = merged(s);
        got.sort();
        merges.sort();
        QCOMPARE(got, merges);
        const QJsonObject w = s.value("widths").toObject();
        // A column absent from the JSON converts to 0.0, so a width lost from the template fails
        // here rather than being passed over.
        for (auto it = widths.cbegin(); it != widths.cend(); ++it)
            QCOMPARE(w.value(it.key()).toDouble(), it.value().toDouble());
        if (scale)
            QCOMPARE(s.value("scale").toInt(), scale);
    }
};

QTEST_GUILESS_MAIN(TestExcelTemplates)
#include "tst_exceltemplates.moc"
