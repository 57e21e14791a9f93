/*
 * Pins down the names and numbers of the program's enums, so that a renamed, moved or renumbered
 * entry is noticed. A template collects the facts of one enum type into a plain struct, and a map
 * from enum name to that function lets a single table-driven test cover many types. Further tables
 * check exact and case-blind lookup, the error texts, values without a name and the Chinese
 * display names. The check that the name tables exist at load has to run before any other
 * conversion.
 */
#include "Design3DStartup_p.h"
#include "io/PriceEnums.h"
#include "machining/ConfigType.h"
#include "model/ModelEnums.h"
#include "model/VProduceType.h"
#include "panel/PanelEnums.h"
#include "panel/QuickShapeType.h"
#include "view/CstPosAline.h"

#include <QTest>

#include <functional>

namespace {

// Carries no enum type, so one test body can compare enums of different C++ types.
struct EnumFacts
{
    // The entries as written in the declaration, with their blanks, explicit values and trailing
    // comma.
    QString declared;
    // Runs parallel to values: the same index means the same entry, in declaration order and not
    // sorted by number.
    QStringList names;
    QList<int> values;
    QString roundTripFault; // empty when every name and value converts both ways
};

// Returns an owning array, so the caller has to keep it alive for as long as its constData pointer
// is in use.
QByteArray upper(const char *name)
{
    return QByteArray(name).toUpper();
}

// Walks the entries of E and converts each one in both directions. Mismatches are gathered as
// text, not asserted, so one run can report several of them.
template <class E>
EnumFacts factsOf()
{
    EnumFacts f;
    f.declared = QString::fromStdString(E::_declared_text());
    for (E e : E::_values()) {
        const char *name = e._to_string();
        f.names << QString::fromUtf8(name);
        f.values << e._to_integral();
        if (E::_from_string(name)._to_integral() != e._to_integral())
            f.roundTripFault += QStringLiteral("from_string %1; ").arg(name);
        // Wrapping the name in a QByteArray compares characters instead of pointers. Two entries
        // with the same number would show up here, because a number can lead back to one name
        // only.
        if (QByteArray(E::_from_integral(e._to_integral())._to_string()) != name)
            f.roundTripFault += QStringLiteral("from_integral %1; ").arg(e._to_integral());
        // Looking up the upper-case form has to return to the same entry, so two names that differ
        // only in case would be reported.
        const auto nocase = E::_from_string_nocase_nothrow(upper(name).constData());
        if (!nocase || nocase->_to_integral() != e._to_integral())
            f.roundTripFault += QStringLiteral("nocase %1; ").arg(name);
    }
    return f;
}

const QMap<QString, std::function<EnumFacts()>> &allEnums()
{
    // Stores functions, not results, so no enum is converted until its entry is called. The keys
    // have to match the enumName column of declarations_data: an unknown key yields an empty
    // function, and calling that throws.
    static const QMap<QString, std::function<EnumFacts()>> m = {
        {"IronwareType", factsOf<IronwareType>},
        {"PanelType", factsOf<PanelType>},
        {"ConnectIronwareStyle", factsOf<ConnectIronwareStyle>},
        {"VProduceType", factsOf<VProduceType>},
        {"Coordinate_Axis", factsOf<Coordinate_Axis>},
        {"SelectModel", factsOf<SelectModel>},
        {"CstPosAline", factsOf<CstPosAline>},
        {"ECabinetType", factsOf<ECabinetType>},
        {"ECabinetArt", factsOf<ECabinetArt>},
        {"GroupCupboardType", factsOf<GroupCupboardType>},
        {"ArcCupboardType", factsOf<ArcCupboardType>},
        {"PriceType", factsOf<PriceType>},
        {"QuotationMethod", factsOf<QuotationMethod>},
        {"ConfigType", factsOf<ConfigType>},
        {"QuickShapeType", factsOf<QuickShapeType>},
        {"CommandResultType", factsOf<CommandResultType>},
        {"ThicknessType", factsOf<ThicknessType>},
        {"OrientationType", factsOf<OrientationType>},
        {"MountType", factsOf<MountType>},
    };
    return m;
}

// Gives the text of a std::runtime_error, or a fixed marker if the call returns normally, so a
// missing exception appears as an ordinary text mismatch. Other exception types are not caught.
QString throwText(const std::function<void()> &call)
{
    try {
        call();
    } catch (const std::runtime_error &e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("(nothing thrown)");
}

} // namespace

class TestEnums : public QObject
{
    Q_OBJECT
private slots:
    // Has to stay the first slot, since Qt Test follows the declaration order. Any test moved
    // above it would convert values before the tables are checked.
    void tablesBuiltAtLoad();
    void declarations_data();
    void declarations();
    void lookups_data();
    void lookups();
    void failureTexts_data();
    void failureTexts();
    void unusedValueHasNoName_data();
    void unusedValueHasNoName();
    void ironwareNames_data();
    void ironwareNames();
    void connectStyleNames_data();
    void connectStyleNames();
};

// Runs first: nothing in this process has converted anything yet.
void TestEnums::tablesBuiltAtLoad()
{
    QVERIFY(Design3DPrivate::nameTablesBuilt());
}

// The first column is the key into allEnums; the row label may carry a remark. The declared text
// has to match character for character.
void TestEnums::declarations_data()
{
    QTest::addColumn<QString>("enumName");
    QTest::addColumn<QString>("declared");
    QTest::addColumn<QList<int>>("values");

    // Entries without a number continue from the one before: IronwareNull is -1, so
    // TripleConnection is 0 and TConnection, the last of sixteen, is 14.
    QTest::newRow("IronwareType")
        << "IronwareType"
        << "IronwareNull = -1,TripleConnection,ComboConnection,MovablePin,WoodenTenon,DoorHandle,"
           "Hinge,LaMiLuoConnection,DrawerGuide,TrouserBar,GasBrace,Hook,Basket,UConnection,"
           "DoubleTripleConnection,TConnection,"
        << QList<int>{-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    QTest::newRow("PanelType")
        << "PanelType"
        << "unknown = 0,zuoceban,youceban,dingban,diban,cengban,dangban,fuzhuban,liban,beiban,"
           "menban,tijiaoban,latiao,qitaban,"
        << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    QTest::newRow("ConnectIronwareStyle") << "ConnectIronwareStyle"
                                          << "LeftRight = 0,FrontBack,AllSides,Empty,"
                                          << QList<int>{0, 1, 2, 3};
    QTest::newRow("VProduceType") << "VProduceType"
                                  << "empty,hold,slot," << QList<int>{0, 1, 2};
    // The -1 stands last because values follow the declaration. The name empty has no common
    // number: it is -1 here, 0 in VProduceType and OrientationType, and 4 in QuickShapeType.
    QTest::newRow("Coordinate_Axis, empty = -1 last")
        << "Coordinate_Axis"
        << "X_Pos = 0,X_Neg,Y_Pos,Y_Neg,Z_Pos,Z_Neg,empty = -1,"
        << QList<int>{0, 1, 2, 3, 4, 5, -1};
    QTest::newRow("SelectModel") << "SelectModel"
                                 << "CST,PART,IRONWARE," << QList<int>{0, 1, 2};
    QTest::newRow("CstPosAline") << "CstPosAline"
                                 << "Copy,Pos_Offset,PA_NULL," << QList<int>{0, 1, 2};
    // The digit in a name is one more than its value: Cabinet_1 is 0 and Cabinet_8 is 7. The
    // numbered art, combination and arc entries further down follow the same pattern.
    QTest::newRow("ECabinetType")
        << "ECabinetType"
        << "Cabinet_1 = 0,Cabinet_2 = 1,Cabinet_3 = 2,Cabinet_4 = 3,Cabinet_5 = 4,Cabinet_6 = 5,"
           "Cabinet_7 = 6,Cabinet_8 = 7,"
        << QList<int>{0, 1, 2, 3, 4, 5, 6, 7};
    QTest::newRow("ECabinetArt") << "ECabinetArt"
                                 << "CabinetArt_1 = 0,CabinetArt_2 = 1," << QList<int>{0, 1};
    QTest::newRow("GroupCupboardType, Combination_UNKNOW last")
        << "GroupCupboardType"
        << "Combination_1 = 0,Combination_2 = 1,Combination_3 = 2,Combination_4 = 3,"
           "Combination_5 = 4,Combination_6 = 5,Combination_7 = 6,Combination_UNKNOW = -1,"
        << QList<int>{0, 1, 2, 3, 4, 5, 6, -1};
    QTest::newRow("ArcCupboardType") << "ArcCupboardType"
                                     << "Arc_1 = 0,Arc_2 = 1,Arc_UNKNOW = -1,"
                                     << QList<int>{0, 1, -1};
    QTest::newRow("PriceType") << "PriceType"
                               << "Panel = 0,Ironware,Other," << QList<int>{0, 1, 2};
    // Counting starts at 1, so a zero-initialised integer is not a valid QuotationMethod.
    QTest::newRow("QuotationMethod, no value 0") << "QuotationMethod"
                                                 << "Whole = 1,Unit,None," << QList<int>{1, 2, 3};
    QTest::newRow("ConfigType") << "ConfigType"
                                << "DefaultConfig = 0,CupboardConfig,DrawerConfig,"
                                << QList<int>{0, 1, 2};
    QTest::newRow("QuickShapeType")
        << "QuickShapeType"
        << "inner_arc,outer_arc,right_angle,bevel_angle,empty," << QList<int>{0, 1, 2, 3, 4};
    QTest::newRow("CommandResultType") << "CommandResultType"
                                       << "unknown,good,noCommand,noRedo,noUndo,"
                                       << QList<int>{0, 1, 2, 3, 4};
    QTest::newRow("ThicknessType") << "ThicknessType"
                                   << "Thin,Thick," << QList<int>{0, 1};
    // The uneven blank before "=0" is part of the declared text and is expected unchanged.
    QTest::newRow("OrientationType, declared 'empty =0'")
        << "OrientationType"
        << "empty =0,Vertical,Horizontal," << QList<int>{0, 1, 2};
    QTest::newRow("MountType") << "MountType"
                               << "BuiltIn,BuiltOut," << QList<int>{0, 1};
}

void TestEnums::declarations()
{
    QFETCH(QString, enumName);
    QFETCH(QString, declared);
    QFETCH(QList<int>, values);

    const EnumFacts f = allEnums().value(enumName)();
    QCOMPARE(f.declared, declared);
    // A name is the declared entry up to "=" or a blank.
    QStringList names;
    // The trailing comma would leave an empty last entry, which SkipEmptyParts removes. Cutting at
    // the blank turns "IronwareNull = -1" into IronwareNull; the second cut serves an entry
    // written without a blank before "=".
    for (const QString &entry : declared.split(QLatin1Char(','), Qt::SkipEmptyParts))
        names << entry.section(QLatin1Char(' '), 0, 0).section(QLatin1Char('='), 0, 0);
    QCOMPARE(f.names, names);
    QCOMPARE(f.values, values);
    // On failure the message lists the entries and the direction of conversion that went wrong.
    QVERIFY2(f.roundTripFault.isEmpty(), qPrintable(f.roundTripFault));
}

// The value -100 can mark a miss because it lies outside PanelType, whose values run from 0 to 13.
void TestEnums::lookups_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("exact");  // -100: not found
    QTest::addColumn<int>("nocase"); // -100: not found

    QTest::newRow("zuoceban") << "zuoceban" << 1 << 1;
    QTest::newRow("ZuoCeBan, other case") << "ZuoCeBan" << -100 << 1;
    QTest::newRow("unknown is 0") << "unknown" << 0 << 0;
    QTest::newRow("QITABAN") << "QITABAN" << -100 << 13;
    // A name ends before its initialiser, so the full declared entry is not accepted as a name.
    QTest::newRow("declared remainder 'unknown = 0'") << "unknown = 0" << -100 << -100;
    // Lookup takes the text as it is: blanks are not trimmed, and a mere beginning such as "zuoce"
    // does not match.
    QTest::newRow("leading blank") << " zuoceban" << -100 << -100;
    QTest::newRow("trailing blank") << "zuoceban " << -100 << -100;
    QTest::newRow("prefix zuoce") << "zuoce" << -100 << -100;
    QTest::newRow("empty text") << "" << -100 << -100;
}

void TestEnums::lookups()
{
    QFETCH(QString, text);
    QFETCH(int, exact);
    QFETCH(int, nocase);
    // Kept in a variable because the lookups below use pointers into it.
    const QByteArray t = text.toUtf8();

    const auto e = PanelType::_from_string_nothrow(t.constData());
    QCOMPARE(e ? e->_to_integral() : -100, exact);
    const auto n = PanelType::_from_string_nocase_nothrow(t.constData());
    QCOMPARE(n ? n->_to_integral() : -100, nocase);
    // The throwing lookup has to agree with the nothrow one: a miss gives the error text, and a
    // hit gives the same number.
    if (exact == -100)
        QCOMPARE(throwText([&] { PanelType::_from_string(t.constData()); }),
                 QStringLiteral("PanelType::_from_string: invalid argument"));
    else
        QCOMPARE(PanelType::_from_string(t.constData())._to_integral(), exact);
}

// The calls run while this table is being filled, so the rows already hold the resulting texts and
// the test body merely compares them.
void TestEnums::failureTexts_data()
{
    QTest::addColumn<QString>("thrown");
    QTest::addColumn<QString>("expected");

    // 15 is the first number past TConnection, which is 14.
    QTest::newRow("IronwareType from 15")
        << throwText([] { IronwareType::_from_integral(15); })
        << "IronwareType::_from_integral: invalid argument";
    QTest::newRow("IronwareType from 'IronwareNull = -1'")
        << throwText([] { IronwareType::_from_string("IronwareNull = -1"); })
        << "IronwareType::_from_string: invalid argument";
    QTest::newRow("QuotationMethod from 0")
        << throwText([] { QuotationMethod::_from_integral(0); })
        << "QuotationMethod::_from_integral: invalid argument";
    // Differs from the entry Panel in case alone, which is enough for the exact lookup to throw.
    QTest::newRow("PriceType from 'panel'")
        << throwText([] { PriceType::_from_string("panel"); })
        << "PriceType::_from_string: invalid argument";
    QTest::newRow("PanelType from 'ZuoCeBan'")
        << throwText([] { PanelType::_from_string("ZuoCeBan"); })
        << "PanelType::_from_string: invalid argument";
}

void TestEnums::failureTexts()
{
    QFETCH(QString, thrown);
    QFETCH(QString, expected);
    QCOMPARE(thrown, expected);
}

// The unchecked conversion accepts a number that no entry has, and asking such a value for its
// name gives a null pointer.
void TestEnums::unusedValueHasNoName_data()
{
    QTest::addColumn<bool>("isNull");
    QTest::addColumn<QString>("name");

    const auto row = [](const char *label, const char *name) {
        // QString::fromUtf8 turns a null pointer into a null string, so the missing name can still
        // be recognised in the test body.
        QTest::newRow(label) << (name == nullptr) << QString::fromUtf8(name);
    };
    row("IronwareType 20", IronwareType::_from_integral_unchecked(20)._to_string());
    row("QuotationMethod 0", QuotationMethod::_from_integral_unchecked(0)._to_string());
    row("PanelType -1", PanelType::_from_integral_unchecked(-1)._to_string());
    // The same number can be valid in one enum and not in another: -1 names IronwareNull here but
    // has no name in PanelType above.
    row("IronwareType -1 is IronwareNull", IronwareType::_from_integral(-1)._to_string());
    row("QuotationMethod 1 is Whole", QuotationMethod::_from_integral(1)._to_string());
}

void TestEnums::unusedValueHasNoName()
{
    QFETCH(bool, isNull);
    QFETCH(QString, name);
    QCOMPARE(name.isNull(), isNull);
    // Accepts the names of the two valid rows, so a new row with a name has to be added here too.
    if (!isNull)
        QVERIFY(name == "IronwareNull" || name == "Whole");
}

void TestEnums::ironwareNames_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("chs");

    const QStringList names = {"无类型",     "三合一连接件", "二合一连接件", "活动层板销",
                               "木榫",       "拉手",         "铰链",         "拉米诺连接件",
                               "抽屉导轨",   "库架杆",       "气撑",         "吊码",
                               "篮子",       "U型连接件",    "对拉杆",       "隐形螺丝扣件"};
    // The list is in value order starting at -1, so the text at index i belongs to value i - 1:
    // "铰链" at index 6 belongs to 5, which is Hinge. An entry inserted in the middle shifts the
    // ones after it.
    int v = -1;
    for (const QString &n : names) {
        // The checked conversion guards the length of the list: a seventeenth text would ask for
        // 15 and throw.
        QTest::addRow("%s", IronwareType::_from_integral(v)._to_string()) << v << n;
        ++v;
    }
    // One step beyond either end of the enum the display name is empty.
    QTest::newRow("-2, outside") << -2 << QString();
    QTest::newRow("15, outside") << 15 << QString();
}

void TestEnums::ironwareNames()
{
    QFETCH(int, value);
    QFETCH(QString, chs);
    // The unchecked conversion is needed for the two outside rows, because the checked one would
    // throw before toChs is reached.
    QCOMPARE(QString::fromStdString(
                 osgUtilEx::toChs(IronwareType::_from_integral_unchecked(value))),
             chs);
}

void TestEnums::connectStyleNames_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("chs");

    QTest::newRow("LeftRight") << 0 << "左右安装";
    QTest::newRow("FrontBack") << 1 << "前后安装";
    QTest::newRow("AllSides") << 2 << "所有安装";
    // Empty is a real entry with a text of its own, unlike the outside values 4 and -1, which give
    // an empty string.
    QTest::newRow("Empty") << 3 << "不安装";
    QTest::newRow("4, outside") << 4 << QString();
    QTest::newRow("-1, outside") << -1 << QString();
}

void TestEnums::connectStyleNames()
{
    QFETCH(int, value);
    QFETCH(QString, chs);
    // Converts unchecked for the same reason as in ironwareNames, so that 4 and -1 get as far as
    // toChs.
    QCOMPARE(QString::fromStdString(toChs(ConnectIronwareStyle::_from_integral_unchecked(value))),
             chs);
}

// Runs without a GUI application, as these tests need no window. The moc output is included
// because the Q_OBJECT class is defined in this source.
QTEST_GUILESS_MAIN(TestEnums)
#include "tst_enums.moc"
