// The label data source and the label position, on the sandboxed script runner.
#include "LabelConfigManager.h"
#include "LabelingAPI.h"
#include "LuaHelper.h"
#include "LuaHelper_p.h"

#include "BaseFolder.h"
#include "testsupport/LogCapture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using PRODENTITY::DataRuleModel;

namespace {

// The key doubles as the name. Tests look up a rule's result under this key in the map that
// LABELAPI_GetDataSource returns.
QSharedPointer<DataRuleModel> rule(const QString &key, const QString &script)
{
    auto r = QSharedPointer<DataRuleModel>::create();
    r->set_Name(key);
    r->set_Key(key);
    r->set_Script(script);
    return r;
}

// The script calls put their library copies here. As init() removes the parent folder, a test can
// take its absence as a sign that no copying took place.
QString scriptFolder()
{
    return Velmor::basePath(QStringLiteral("temp/lua"));
}

// A file that cannot be opened reads as empty, so a missing copy fails the comparison with the
// master, whose existence initTestCase() has checked.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestLabelScripts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase() { velmor::test::stopLogCapture(); }

    void noRules();
    void values();
    void libraryCopies();
    void failingScript();
    void runnerResults_data();
    void runnerResults();
    void sandbox_data();
    void sandbox();
    void hostileRules_data();
    void hostileRules();

    void axisOff();
    void axisSelection_data();
    void axisSelection();
    void axisScriptFails();

private:
    // Returns the manager's own record, so changes made through it last beyond the test. Each test
    // uses machine names of its own to keep rules and switches apart.
    QSharedPointer<PRODENTITY::LabelModel> machine(const QString &name)
    {
        return LabelConfigManager::instance()->get(name);
    }
    QTemporaryDir m_config;
};

void TestLabelScripts::initTestCase()
{
    velmor::test::startLogCapture();
    QVERIFY(m_config.isValid());
    QCoreApplication::instance()->setProperty("ConfigDir", m_config.path());
    QVERIFY2(QFile::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/lua_template/dkjson.lua")),
             "the build places dkjson.lua beside the program");
}

void TestLabelScripts::init()
{
    // Removes library copies and nesting files of the previous row, so tests can check that a
    // folder is absent or that a copy is made anew.
    QDir(Velmor::basePath(QStringLiteral("temp"))).removeRecursively();
    velmor::test::capturedLog().clear();
}

void TestLabelScripts::noRules()
{
    // Filled in advance to show that a machine without rules leaves the caller's error text alone,
    // neither clearing nor replacing it.
    QString error = QStringLiteral("kept");
    QVERIFY(LABELAPI_GetDataSource(QString(), QStringLiteral("无规则"), QString(), QStringLiteral("x"), error).isEmpty());
    QCOMPARE(error, QStringLiteral("kept"));
    QVERIFY(!QFileInfo::exists(scriptFolder()));
}

void TestLabelScripts::values()
{
    // The four rules cover both inputs, a library call and a result that is not text. In the
    // scripts, first is the last text argument of the call and second is the one before it.
    machine(QStringLiteral("规则"))->set_DataRules(
        {rule(QStringLiteral("first"), QStringLiteral("return first")),
         rule(QStringLiteral("second"), QStringLiteral("return second")),
         rule(QStringLiteral("json"), QStringLiteral("local json = require('dkjson')\nreturn json.encode({ v = #first })")),
         rule(QStringLiteral("number"), QStringLiteral("return 1 + 2"))});
    QString error;
    const QMap<QString, QString> values = LABELAPI_GetDataSource(
        QStringLiteral("ignored"), QStringLiteral("规则"), QStringLiteral("二"), QStringLiteral("a Pre_Milling PreMilling"), error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(values.value(QStringLiteral("first")), QStringLiteral("a PreMilling PreMilling"));
    QCOMPARE(values.value(QStringLiteral("second")), QStringLiteral("二"));
    // The length is taken after Pre_Milling became PreMilling: 1 + 1 + 10 + 1 + 10 = 23
    // characters, where the text as passed has 24.
    QCOMPARE(values.value(QStringLiteral("json")), QStringLiteral("{\"v\":23}"));
    QCOMPARE(values.value(QStringLiteral("number")), QStringLiteral("3"));
    QCOMPARE(values.size(), 4);
}

void TestLabelScripts::libraryCopies()
{
    machine(QStringLiteral("库"))->set_DataRules({rule(QStringLiteral("k"), QStringLiteral("return require('dkjson').version"))});
    QString error;
    // The first run creates the copy that is compared below, since init() has removed the whole
    // folder.
    QVERIFY(!LABELAPI_GetDataSource(QString(), QStringLiteral("库"), QString(), QString(), error).value(QStringLiteral("k")).isEmpty());
    const QString copy = scriptFolder() + QStringLiteral("/dkjson.lua");
    const QByteArray master = bytesOf(QCoreApplication::applicationDirPath() + QStringLiteral("/lua_template/dkjson.lua"));
    QCOMPARE(bytesOf(copy), master);

    // Deleted: copied back. Changed: kept as the user left it.
    QVERIFY(QFile::remove(copy));
    LABELAPI_GetDataSource(QString(), QStringLiteral("库"), QString(), QString(), error);
    QCOMPARE(bytesOf(copy), master);
    {
        // The inner block destroys the QFile, which flushes and closes it, before the next script
        // run reads the new content.
        QFile f(copy);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("return { version = 'mine' }\n");
    }
    // Getting 'mine' shows that require reads the copy, and that the module loaded by the earlier
    // runs is not used again.
    QCOMPARE(LABELAPI_GetDataSource(QString(), QStringLiteral("库"), QString(), QString(), error).value(QStringLiteral("k")),
             QStringLiteral("mine"));

    // The XML library has no master copy here: said once, and a script that needs it fails.
    const int said = velmor::test::capturedLog().filter(QStringLiteral("xmlSimple.lua")).size();
    // Three calls have run since init() cleared the log, yet one line at most may name the file.
    // None is accepted too, as an earlier test may already have caused the message.
    QVERIFY(said <= 1);
    machine(QStringLiteral("库"))->set_DataRules({rule(QStringLiteral("k"), QStringLiteral("return require('xmlSimple')"))});
    // Cleared so that the check for xmlSimple below sees text from this call alone.
    error.clear();
    QVERIFY(LABELAPI_GetDataSource(QString(), QStringLiteral("库"), QString(), QString(), error).isEmpty());
    QVERIFY(error.contains(QStringLiteral("xmlSimple")));
}

void TestLabelScripts::failingScript()
{
    // Joining nil with a number compiles but raises an error when it runs, so this covers a
    // run-time failure and not a syntax error.
    machine(QStringLiteral("错"))->set_DataRules({rule(QStringLiteral("k"), QStringLiteral("return nil .. 1"))});
    QString error;
    QVERIFY(LABELAPI_GetDataSource(QString(), QStringLiteral("错"), QString(), QString(), error).isEmpty());
    QVERIFY2(error.startsWith(QStringLiteral("标签数据源脚本执行失败 msg:")), qPrintable(error));
    // The message ends with the whole script composed for the machine, not just the text of the
    // failing rule.
    QVERIFY(error.endsWith(QStringLiteral(", 内容:") + machine(QStringLiteral("错"))->getDataSrcLuaScript()));
}

void TestLabelScripts::runnerResults_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("object with a number") << "function main() return { n = 5, s = 'x' } end" << QStringList() << true << QByteArray(R"({"n":5,"s":"x"})");
    QTest::newRow("array") << "function main() return { 1, 'b', true } end" << QStringList() << true << QByteArray(R"([1,"b",true])");
    // Arguments reach main as strings in list order: joining them gives the text "12", which stays
    // a string in the JSON.
    QTest::newRow("arguments in order") << "function main(a, b) return { a .. b } end" << QStringList{"1", "2"} << true << QByteArray(R"(["12"])");
    // A returned string is parsed as JSON and becomes the document itself, not a string value
    // within it.
    QTest::newRow("JSON text") << "function main() return '{\"a\":[1]}' end" << QStringList() << true << QByteArray(R"({"a":[1]})");
    QTest::newRow("not JSON text") << "function main() return 'oops' end" << QStringList() << false << QByteArray();
    // A bare number is refused: main has to return a table or a string holding JSON.
    QTest::newRow("a number") << "function main() return 1 end" << QStringList() << false << QByteArray();
    QTest::newRow("no entry") << "x = 1" << QStringList() << false << QByteArray();
    QTest::newRow("syntax") << "function main( return end" << QStringList() << false << QByteArray();
    // Escape followed by "Lua" is the signature at the start of precompiled Lua chunks; the runner
    // accepts source text only.
    QTest::newRow("binary chunk refused") << QString::fromLatin1("\x1bLua") << QStringList() << false << QByteArray();
    // Each row runs twice, so a global surviving the first run would make seen true in the second.
    QTest::newRow("globals do not leak between runs") << "function main() local seen = leaked; leaked = 1; return { seen = seen ~= nil } end"
                                                     << QStringList() << true << QByteArray(R"({"seen":false})");
}

void TestLabelScripts::runnerResults()
{
    QFETCH(QString, script);
    QFETCH(QStringList, arguments);
    QFETCH(bool, ok);
    QFETCH(QByteArray, json);
    LuaHelper *lua = CSingleton<LuaHelper>::instance();
    for (int run = 0; run < 2; ++run) {   // the second run uses the kept chunk
        QJsonDocument doc;
        // Declared inside the loop, so an error left by the first run cannot satisfy the check in
        // the second.
        QString error;
        QCOMPARE(lua->RunContent(script, arguments, doc, error, QStringLiteral("main")), ok);
        if (ok)
            QCOMPARE(doc, QJsonDocument::fromJson(json));
        else
            QVERIFY(!error.isEmpty());
    }
}

void TestLabelScripts::sandbox_data()
{
    QTest::addColumn<QString>("body");
    // The marker file named here and in the io.open row must not exist afterwards; sandbox()
    // checks for it.
    QTest::newRow("os.execute") << "return os.execute('touch " + QDir::tempPath() + "/velmor-sandbox')";
    QTest::newRow("io.open") << "return io.open('" + QDir::tempPath() + "/velmor-sandbox', 'w')";
    QTest::newRow("require outside") << "return require('../x')";
    QTest::newRow("load") << "return load('return 1')()";
    // The metatable of strings is shared by all strings of a Lua state, and its __index would hand
    // the script the string library table itself.
    QTest::newRow("string metatable") << "return getmetatable('').__index.rep";
    QTest::newRow("endless loop") << "while true do end";
    // The inner pcall could catch the error that stops the loop, and the outer loop would then
    // start over. The stop has to get past pcall.
    QTest::newRow("endless loop under pcall") << "while true do pcall(function() while true do end end) end";
    // One request for 1,073,741,824 bytes, while the next row reaches its size through many
    // smaller steps.
    QTest::newRow("1 GiB string") << "return string.rep('x', 1024 * 1024 * 1024)";
    QTest::newRow("growing table") << "local t = {} for i = 1, 1e9 do t[i] = i end";
}

void TestLabelScripts::sandbox()
{
    QFETCH(QString, body);
    machine(QStringLiteral("沙箱"))->set_DataRules({rule(QStringLiteral("k"), body)});
    QString error;
    QVERIFY(LABELAPI_GetDataSource(QString(), QStringLiteral("沙箱"), QString(), QString(), error).isEmpty());
    // Only the prefix is compared, so a row passes whichever limit ends it first.
    QVERIFY2(error.startsWith(QStringLiteral("标签数据源脚本执行失败 msg:")), qPrintable(error));
    QVERIFY(!QFileInfo::exists(QDir::tempPath() + QStringLiteral("/velmor-sandbox")));
    // The runner is usable again afterwards.
    QJsonDocument doc;
    QVERIFY(CSingleton<LuaHelper>::instance()->RunContent(QStringLiteral("function main() return { ok = true } end"),
                                                          QStringList(), doc, error, QStringLiteral("main")));
}

void TestLabelScripts::hostileRules_data()
{
    QTest::addColumn<bool>("axis");         // the label position script, else a data rule
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("message");   // in the error; empty: the rule works
    // The argument is the number of tables added below result, so 14 gives 15 levels with result
    // itself counted.
    const QString nest = QStringLiteral("local t = result for i = 1, %1 do t.x = {} t = t.x end");
    QTest::newRow("15 levels") << true << nest.arg(14) << QString();
    QTest::newRow("30 levels") << true << nest.arg(29) << "nested too deeply";
    // Has to end in the same message as 30 levels: a conversion that recursed all the way down
    // could exhaust the native stack.
    QTest::newRow("10000 levels") << true << nest.arg(9999) << "nested too deeply";
    // This table has no deepest level, so following it ends only through the depth limit.
    QTest::newRow("a table holding itself") << true << "result.self = result" << "nested too deeply";
    // The keys are 2, 4, up to 1200000. Without key 1 the table is no plain list, and its size is
    // what must stop it.
    QTest::newRow("600000 keys") << true << "for i = 1, 600000 do result[2 * i] = true end" << "too large";
    // The result has length 0 whatever the count, so it must come back without looping 1e15 times.
    QTest::newRow("rep of nothing") << false << "return #string.rep('', 1e15)" << QString();
    QTest::newRow("rep beyond memory") << false << "return #('x'):rep(1e15)" << "not enough memory";
    // There is no b in the text, so the matcher tries the many ways of dividing 3000 letters among
    // six lazy items. All that happens inside one find call, where a hook counting Lua
    // instructions does not fire, so the time limit has to act within the matching too.
    QTest::newRow("find backtracking") << false << "return (('a'):rep(3000)):find('.-.-.-.-.-.-b')" << "script stopped";
    // The 32 plain letters need the whole text, so each a? must match nothing. The greedy a? tries
    // that last, and the attempts before it grow exponentially.
    QTest::newRow("optional letters") << false << "return (('a'):rep(32)):match(('a?'):rep(32) .. ('a'):rep(32))"
                                      << "script stopped";
    // No panel has a Thickness. For each ID, the first capture can stretch to each later quote,
    // and from there the second lazy part scans to the end of the text before giving up.
    QTest::newRow("lazy match over a 43 KB nesting file")
        << true
        << "local first = ('<Panel ID=\"P1\" Length=\"600.5\" Width=\"400\" Grain=\"1\"/>\\n'):rep(720)\n"
           "local id, thickness = first:match('ID=\"(.-)\".-Thickness=\"(.-)\"')\n"
           "result[id] = true"
        << "script stopped";
    // A finalizer runs when the collector picks it, outside the normal flow of the rule. The rule
    // has to fail with a message naming __gc and not reach its return.
    QTest::newRow("finalizer that loops") << false << "setmetatable({}, { __gc = function() while true do end end }) return 1"
                                          << "__gc";
    // Here pcall swallows the refusal, so the rule goes on to its own error. That later text must
    // be the one reported, without the loop having run.
    QTest::newRow("finalizer that loops, then an error")
        << false << "pcall(setmetatable, {}, { __gc = function() while true do end end }) error('after the finalizer')" << "after the finalizer";
    QTest::newRow("print") << false << "print('hello', 1, nil) return 'ok'" << QString();
    // The error value is not text, yet the caller still has to get a readable message.
    QTest::newRow("error with a table") << false << "error({})" << "error object is a table value";
}

void TestLabelScripts::hostileRules()
{
    QFETCH(bool, axis);
    QFETCH(QString, script);
    QFETCH(QString, message);
    // A short limit where the clock is what stops the rule; elsewhere one far beyond any busy
    // machine, so that the clock cannot turn another limit's message into its own.
    const int limit = message == QLatin1String("script stopped") ? 300 : 60000;
    velmor::lua::setTimeLimitForTests(limit);
    velmor::test::capturedLog().clear();
    QElapsedTimer clock;
    clock.start();
    QString error;
    if (axis) {
        const auto record = machine(QStringLiteral("恶意"));
        record->IsLabelToEdge = true;
        record->set_PanelLabelFixFromEdgeScript(script);
        QList<QVariant> out;
        LABELAPI_CalCulateLabelAxis(QStringLiteral("job"), QStringLiteral("恶意"), out);
        // Ten values are appended whether the script worked or was stopped.
        QCOMPARE(out.size(), 10);
        // The position call hands back no error text, so a failure is read from the log. If no
        // line matches, value(0) is empty, which is what a working row expects.
        const QStringList lines = velmor::test::capturedLog().filter(QStringLiteral("板件固定贴标脚本执行错误 msg:"));
        error = lines.value(0);
    } else {
        machine(QStringLiteral("恶意"))->set_DataRules({rule(QStringLiteral("k"), script)});
        const QMap<QString, QString> values
            = LABELAPI_GetDataSource(QString(), QStringLiteral("恶意"), QString(), QString(), error);
        // Checks both directions: a row with an expected message must give no values, and a row
        // without one must give some.
        QCOMPARE(values.isEmpty(), !message.isEmpty());
    }
    const qint64 elapsed = clock.elapsed();
    // Reset ahead of the checks that follow, because a failing check returns at once and would
    // leave this row's limit in force for later tests.
    velmor::lua::setTimeLimitForTests(0);
    if (message.isEmpty())
        QVERIFY2(error.isEmpty(), qPrintable(error));
    else
        QVERIFY2(error.contains(message), qPrintable(error));
    // Stopped by its limit, not left to run: room for a busy machine around the limit itself.
    QVERIFY2(elapsed < limit + 20000, qPrintable(QStringLiteral("%1 ms").arg(elapsed)));
    // print goes to the log as one line, with tabs between the arguments and nil written out.
    if (QTest::currentDataTag() == QLatin1String("print"))
        QVERIFY(velmor::test::capturedLog().contains(QStringLiteral("script: hello\t1\tnil")));

    // The same host goes on with a good rule.
    machine(QStringLiteral("良好"))->set_DataRules({rule(QStringLiteral("k"), QStringLiteral("return first .. '!'"))});
    QString none;
    QCOMPARE(LABELAPI_GetDataSource(QString(), QStringLiteral("良好"), QString(), QStringLiteral("ok"), none)
                 .value(QStringLiteral("k")),
             QStringLiteral("ok!"));
}

void TestLabelScripts::axisOff()
{
    const auto record = machine(QStringLiteral("关"));
    record->IsLabelToEdge = false;
    record->set_PanelLabelFixFromEdgeScript(QStringLiteral("result.P1 = true"));
    // Two values are already in the list, so the call must append behind them: 2 + 10 = 12, with
    // the first new value at index 2.
    QList<QVariant> out{QStringLiteral("a"), 1};
    LABELAPI_CalCulateLabelAxis(QStringLiteral("job"), QStringLiteral("关"), out);
    QCOMPARE(out.size(), 12);
    QCOMPARE(out.value(0), QVariant(QStringLiteral("a")));
    // From here the indexes are two higher than in axisSelection(): 2 holds the switch, 3 the
    // selected names and 4 the edge length.
    QCOMPARE(out.value(2), QVariant(false));
    QCOMPARE(out.value(3).toStringList(), QStringList());
    QCOMPARE(out.value(4).toDouble(), 0.0);
    QCOMPARE(out.value(6), QVariant(QStringLiteral("左下")));
    QCOMPARE(out.value(7).toDouble(), 100.0);
    QCOMPARE(out.value(9), QVariant(QStringLiteral("左上")));
    QCOMPARE(out.value(11).toDouble(), 100.0);
    // The script would select P1, but with the switch off not even the library folder is created.
    QVERIFY(!QFileInfo::exists(scriptFolder()));
}

void TestLabelScripts::axisSelection_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QByteArray>("nesting");   // empty: no file
    QTest::addColumn<QStringList>("selected");
    // Selection needs the boolean true itself: 1 and 'true' count as true in a Lua condition, yet
    // P3 and P4 are not selected.
    QTest::newRow("true only") << "result.P1 = true; result.P2 = false; result.P3 = 1; result.P4 = 'true'" << QByteArray("<x/>")
                               << QStringList{"P1"};
    // Without a nesting file the script still runs and sees an empty input, so the comparison
    // yields true and selects the key.
    QTest::newRow("missing nesting file") << "result.empty = (input == '')" << QByteArray() << QStringList{"empty"};
    // The nesting text goes through the same renaming as the data source text in values().
    QTest::newRow("input renamed") << "result.renamed = input:find('PreMilling') ~= nil and input:find('Pre_Milling') == nil"
                                   << QByteArray("<P Pre_Milling=\"1\"/>") << QStringList{"renamed"};
    // The script replaces result with a list. Its true has a position and no name, so nothing is
    // selected.
    QTest::newRow("array result") << "result = { true }" << QByteArray("<x/>") << QStringList{};
}

void TestLabelScripts::axisSelection()
{
    QFETCH(QString, script);
    QFETCH(QByteArray, nesting);
    QFETCH(QStringList, selected);
    const auto record = machine(QStringLiteral("贴边"));
    record->IsLabelToEdge = true;
    record->OddLabelToEdgeLength = 12.5;
    record->set_PanelLabelFixFromEdgeScript(script);
    if (!nesting.isEmpty()) {
        // The folder name job7 must equal the first argument of the call below, as that is how the
        // script's input is found. The file object ends with this block, so the data is on disk by
        // then.
        const QString path = Velmor::basePath(QStringLiteral("temp/job7/NestingInputData.xml"));
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(nesting);
    }
    QList<QVariant> out;
    LABELAPI_CalCulateLabelAxis(QStringLiteral("job7"), QStringLiteral("贴边"), out);
    QCOMPARE(out.size(), 10);
    QCOMPARE(out.value(0), QVariant(true));
    QCOMPARE(out.value(1).toStringList(), selected);
    QCOMPARE(out.value(2).toDouble(), 12.5);
    // The library is copied for position scripts as well, even though none of these rows calls
    // require.
    QVERIFY(QFileInfo::exists(scriptFolder() + QStringLiteral("/dkjson.lua")));
}

void TestLabelScripts::axisScriptFails()
{
    const auto record = machine(QStringLiteral("失败"));
    record->IsLabelToEdge = true;
    record->set_PanelLabelFixFromEdgeScript(QStringLiteral("error('坏了')"));
    QList<QVariant> out;
    // The job name has a parent step in it and no nesting file is written, yet the call still has
    // to deliver its ten values.
    LABELAPI_CalCulateLabelAxis(QStringLiteral("../escape"), QStringLiteral("失败"), out);
    QCOMPARE(out.size(), 10);
    QCOMPARE(out.value(1).toStringList(), QStringList());
    const QStringList lines = velmor::test::capturedLog().filter(QStringLiteral("板件固定贴标脚本执行错误 msg:"));
    // One failed script gives exactly one log line, holding both the script's own error text and,
    // at its end, the full composed script.
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines.first().contains(QStringLiteral("坏了")));
    QVERIFY(lines.first().endsWith(record->getLabelFixEdgeScript()));
}

// Provides the QCoreApplication that applicationDirPath() and the ConfigDir property depend on.
QTEST_GUILESS_MAIN(TestLabelScripts)
#include "tst_labelscripts.moc"
