/*
 * Tests writing a Scene as JSON and reading it back, in document, rounded file and compact
 * one-line form. Fixture scenes go through SceneWriter, SceneReader fills a second scene from the
 * result, and that scene is written again and compared as text. Hand-made documents cover odd
 * members and errors; after an error the target scene must be unchanged. Seeded random documents
 * check the compact text against jsoncpp, and random scenes check the streamed text against the
 * text made from a full document. Round trips compare knife paths after sorting them by id.
 */
#include "SceneFixture.h"
#include "FileBytes.h"
#include "SceneReader.h"
#include "SceneWriter.h"

#include "Arc.h"
#include "Line.h"
#include "Rectangle.h"
#include "Spline.h"

#include <json/json.h>

#include <QTest>
#include <QProcess>

#include <algorithm>
#include <cmath>
#include <limits>
#include <functional>
#include <random>

using velmor::test::readFile;
using namespace felsig;
using namespace felsig::SceneIO;

namespace {

// For JSON literals written in the tests themselves. A mistake in one ends the whole program
// through qFatal, as no result after it would mean anything.
Json::Value parse(const std::string &text)
{
    Json::Value v;
    std::string errors;
    if (!SceneReader::parseText(text, v, errors))
        qFatal("bad JSON in a test: %s", errors.c_str());
    return v;
}

// Knife paths come in the set's order (by identity); compare them by id.
Json::Value normalised(Json::Value doc)
{
    // doc is a copy, so the caller's document keeps its order. If the member is absent, this
    // non-const lookup adds it as null.
    Json::Value &paths = doc["knifePaths"];
    if (paths.isArray()) {
        // The elements are copied out first, because the array they come from is replaced below.
        std::vector<Json::Value> sorted(paths.begin(), paths.end());
        std::sort(sorted.begin(), sorted.end(), [](const Json::Value &a, const Json::Value &b) {
            return a["id"].asString() < b["id"].asString();
        });
        paths = Json::Value(Json::arrayValue);
        for (const Json::Value &p : sorted)
            paths.append(p);
    }
    return doc;
}

QString text(const Json::Value &v)
{
    return QString::fromStdString(SceneWriter::toCompactText(v));
}

// Starts from a fresh document, since the writer adds to whatever the document already holds. Type
// 0 writes the same as 63.
Json::Value written(const Scene &scene, unsigned type = 0)
{
    Json::Value doc;
    SceneWriter(type).write(scene, doc);
    return doc;
}

QString childKinds(const Json::Value &doc)
{
    // Looks at the first shape only, so a scene passed in here needs its polyline at the front.
    const Json::Value &children = doc["shapes"][0]["children"];
    // A missing or null list gives the word null, which differs from the empty text of a list
    // without elements.
    if (children.isNull())
        return QStringLiteral("null");
    QStringList kinds;
    // Plain shapes name their kind under "type" and units under "ShapeType", so the first is tried
    // before the second.
    for (const Json::Value &c : children)
        kinds << QString::fromStdString(c["subType"].asString() + ":" + (c.isMember("type") ? c["type"].asString() : c["ShapeType"].asString()));
    return kinds.join(',');
}

} // namespace

class TestSceneJson : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void fileFormAgainstGolden();
    void fileWriteFailure();
    void emptyScene();
    void typeWords();
    void members_data();
    void members();
    void badInput_data();
    void badInput();
    void compactForm();
    void compactFormMatchesJsoncppOnRandomDocuments();
    void streamedTextMatchesDocument_data();
    void streamedTextMatchesDocument();

private:
    // Removed together with the test object, along with the files the tests write into it.
    QTemporaryDir m_dir;
};

void TestSceneJson::roundTrip_data()
{
    // Bits of the type word: 16 brings the child units and 32 the plain child shapes, so 63
    // includes both and 2 neither.
    QTest::addColumn<unsigned>("type");
    QTest::addColumn<QString>("children");
    QTest::newRow("63: child units, then plain child shapes") << 63u << "unit:lineType,shape:Circle";
    QTest::newRow("16: child units only") << 16u << "unit:lineType";
    QTest::newRow("32: plain child shapes only") << 32u << "shape:Circle";
    QTest::newRow("0 writes as 63") << 0u << "unit:lineType,shape:Circle";
    QTest::newRow("2: no children") << 2u << "null";
}

void TestSceneJson::roundTrip()
{
    QFETCH(unsigned, type);
    QFETCH(QString, children);
    // The argument is the number of knife paths; two are needed because k2 is looked up below.
    const Scene scene = carvingtest::fixtureScene(2);
    const Json::Value doc = written(scene, type);
    QCOMPARE(childKinds(doc), children);

    Scene back;
    SceneReader().read(doc, back);
    // Written, read and written again with the same type, the text must not change. The name,
    // formulas and path checks below hold for every row, so types 2 and 16 have to write those
    // parts too.
    QCOMPARE(text(normalised(written(back, type))), text(normalised(doc)));
    QCOMPARE(back.getName(), std::string("门板 A"));
    QCOMPARE(int(back.getFormulaInfoMap().size()), 3);
    QCOMPARE(back.getFormulaInfo("mid")->aName, std::string("中线"));

    // Paths depend on the units just read, in order.
    KnifePath *k2 = back.getKnifePath("k2");
    QVERIFY(k2);
    // The cast is to a reference, so a path of another class throws here instead of giving null.
    const auto &depends = dynamic_cast<ShapeKnifePath &>(*k2).getDependObjs();
    QCOMPARE(int(depends.size()), 2);
    QCOMPARE(depends.front().get(), back.getObj("a{0000004"));
    QCOMPARE(depends.back().get(), back.getObj("r{0000003"));
    QCOMPARE(k2->getKnifeInfo().name, std::string("平底刀"));
    // The document keeps the float unrounded; 12.35 appears only in the file form.
    QCOMPARE(k2->getKnifeInfo().angle, 12.345f);

    // The read units build like the written ones (the fixture's paths are not machinable).
    Scene built = carvingtest::fixtureScene(0);
    // Two scenes built apart are compared through the rectangle's first point, which is computed
    // from formulas and so shows whether those survived.
    built.build();
    back.clearKnifePath();
    back.build();
    QCOMPARE(back.getObj("r{0000003")->getPoints()->front(), built.getObj("r{0000003")->getPoints()->front());
}

void TestSceneJson::fileFormAgainstGolden()
{
    // With one path there is no set order to vary, so the file can be compared character by
    // character.
    const Scene scene = carvingtest::fixtureScene(1);
    const QString path = m_dir.filePath(QStringLiteral("门板.json"));
    QVERIFY(SceneWriter().write(scene, path.toStdString()));
    const QByteArray actual = readFile(path);
    const QByteArray golden = readFile(QStringLiteral(VELMOR_TEST_DATA_DIR "/data/scene_golden.json"));
    // A golden file that is missing or empty is reported here, before the comparison.
    QVERIFY(!golden.isEmpty());
    QCOMPARE(QString::fromUtf8(actual), QString::fromUtf8(golden));

    // An independent reader: python's json module.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import json,sys; d=json.load(open(sys.argv[1],encoding='utf-8'));"
                                 "k=d['knifePaths'][0];"
                                 "print(d['baseInfo']['name'], d['baseinfo_comment'], k['knife']['angle'],"
                                 " k['knife']['diameter'], k['depend'], d['shapes'][1]['ProduceData']['depth'],"
                                 " d['params'][2]['value'])"),
                  path});
    // False also when python cannot be started, so the test then fails here and not on the output.
    QVERIFY(python.waitForFinished(30000));
    QCOMPARE(python.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(python.readAllStandardOutput()).trimmed(),
             QStringLiteral("门板 A 基本信息 12.35 6.0 ['p{0000001', 'r{0000003'] 12.35 w/2-h/4"));

    // Read back from the file: the scene that was written, numbers rounded.
    Scene back;
    SceneReader().read(path.toStdString(), back);
    QCOMPARE(back.getID(), std::string("u{1234567"));
    QCOMPARE(int(back.getObjs().size()), 3);
    // The file rounds to four significant digits, so the angle 12.345 comes back as 12.35. One
    // path exists, so begin() is that path.
    QCOMPARE((*back.getKnifePaths().begin())->getKnifeInfo().angle, 12.35f);
}

void TestSceneJson::fileWriteFailure()
{
    const Scene scene = carvingtest::fixtureScene(1);
    // A missing folder is not created; the write reports false.
    QVERIFY(!SceneWriter().write(scene, m_dir.filePath(QStringLiteral("no/such/folder/x.json")).toStdString()));

    // A path that names a folder: nothing written, the folder stays.
    QDir(m_dir.path()).mkpath(QStringLiteral("folder/inside"));
    QVERIFY(!SceneWriter().write(scene, m_dir.filePath(QStringLiteral("folder")).toStdString()));
    QVERIFY(QFileInfo(m_dir.filePath(QStringLiteral("folder/inside"))).isDir());

    // Writing again over an earlier file replaces it whole.
    const QString path = m_dir.filePath(QStringLiteral("again.json"));
    QVERIFY(SceneWriter().write(carvingtest::fixtureScene(1), path.toStdString()));
    // The second scene is empty and gives a shorter text, so a tail of the first file would show
    // if the file were not replaced whole.
    QVERIFY(SceneWriter().write(Scene(), path.toStdString()));
    QVERIFY(readFile(path).startsWith("{\n\t\"baseInfo\" : \n\t{\n\t\t\"id\" : \"\","));
    // The pattern would also match a leftover whose name starts with again.json, so a count of one
    // means nothing was left beside the file.
    QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("again.json*")}, QDir::Files).size(), 1);
}

void TestSceneJson::emptyScene()
{
    const Json::Value doc = written(Scene());
    QCOMPARE(text(doc),
             QStringLiteral(R"({"baseInfo":{"id":"","name":""},"baseinfo_comment":"\u57fa\u672c\u4fe1\u606f",)"
                            R"("knifePaths":null,"knifePaths_comment":"\u5200\u8def\u4fe1\u606f","params":null,)"
                            R"("params_comment":"\u5168\u5c40\u53c2\u6570\u4fe1\u606f","shapes":null,)"
                            R"("shapes_comment":"\u57fa\u672c\u56fe\u5f62\u4fe1\u606f"})" "\n"));
    Scene back;
    SceneReader().read(doc, back);
    QCOMPARE(text(written(back)), text(doc));

    // A writer adds to what the document holds.
    Json::Value twice = doc;
    // Each fixture scene brings three shapes and three formulas, so two writes into one document
    // give six of each.
    SceneWriter().write(carvingtest::fixtureScene(1), twice);
    SceneWriter().write(carvingtest::fixtureScene(1), twice);
    QCOMPARE(twice["shapes"].size(), 6u);
    QCOMPARE(twice["params"].size(), 6u);
}

void TestSceneJson::typeWords()
{
    const Json::Value doc = written(carvingtest::fixtureScene(2));
    Scene shapesOnly;
    SceneReader reader;
    // A reader with one bit set skips the other parts: id, formulas and paths stay empty although
    // the document has them.
    reader.setReadType(RW_Shapes);
    QVERIFY(reader.isReadType(RW_Shapes));
    QVERIFY(!reader.isReadType(RW_Params));
    reader.read(doc, shapesOnly);
    QCOMPARE(int(shapesOnly.getObjs().size()), 3);
    QVERIFY(shapesOnly.getID().empty());
    QVERIFY(shapesOnly.getFormulaInfoMap().empty());
    QVERIFY(shapesOnly.getKnifePaths().empty());
    // Adding a type returns the combined word, here 10, and the copy of the reader takes it along.
    QCOMPARE(reader.addReadType(RW_Params), 10u);
    SceneReader copy(reader);
    QCOMPARE(copy.getReadType(), 10u);

    SceneWriter writer;
    // A new writer holds 0 and so reports no bit as set, although 0 writes everything. A new
    // reader starts with 63 instead.
    QCOMPARE(writer.getWriteType(), 0u);
    QVERIFY(!writer.isWriteType(RW_Shapes));
    QCOMPARE(writer.addWriteType(RW_ChildShapes), 32u);
    QCOMPARE(SceneReader().getReadType(), 63u);

    // Reading adds: the same document twice gives the units twice.
    Scene twice;
    SceneReader().read(doc, twice);
    SceneReader().read(doc, twice);
    // Three units and two paths, read twice, give six and four.
    QCOMPARE(int(twice.getObjs().size()), 6);
    QCOMPARE(int(twice.getKnifePaths().size()), 4);
}

void TestSceneJson::members_data()
{
    // The row's tag decides how members() sums up the scene, so each expected text has its own
    // layout.
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("expected"); // the scene written back, compact, paths sorted

    const QString head = QStringLiteral(R"("baseinfo_comment":"x","params_comment":"x","shapes_comment":"x","knifePaths_comment":"x")");
    // Six entries go in and four come out. Numbers keep their JSON spelling, so 6.0 stays "6.0"
    // and not "6", while true gives an empty value.
    QTest::newRow("params: no name dropped, null dropped, numbers as their texts")
        << R"({"params":[{"value":"1"}, null, {"name":"d","value":18}, {"name":"e","value":1.5},
               {"name":"f","value":6.0,"aName":5}, {"name":"g","value":true}]})"
        << R"(["d=18","e=1.5","f=6.0","g="])";
    // Generated ids are random, so the expected text has only their kind and brace. The spline
    // adds no unit, and the number 7 is taken as the text "7".
    QTest::newRow("a unit without id gets one of its kind, a spline gives none")
        << R"({"shapes":[{"ShapeType":"lineType","name":"边"},{"ShapeType":"splineType"},
               {"ShapeType":"circleType","id":""},{"ShapeType":"rectangleType","id":7}]})"
        << R"(["l{","c{","7"])";
    // width 12 is a number where a text is due, so it stays "-1"; begin is a text where an object
    // is due, so it stays 0,0. Of the five children three remain: a missing subType counts as a
    // unit, while "other" and 7 are skipped.
    QTest::newRow("mistyped members keep their fields")
        << R"({"baseInfo":{"id":5,"name":"n"},"shapes":[{"ShapeType":"polylineType","id":"p",
               "isHMirror":"true","width":12,"begin":"1 2","scale":{"x":3},"angle":"45",
               "children":[{"ShapeType":"circleType","id":"c","radius":5,"center":{"x":"w","y":1}},
                           {"subType":"shape","type":"Line","points":["0 0 0","1 0 0"]},
                           {"subType":"other","ShapeType":"lineType"},
                           {"subType":7,"ShapeType":"lineType"},
                           {"subType":"unit","ShapType":"x","ShapeType":"lineType","id":"l"}]}]})"
        << R"(["p",false,"-1",{"x":"0","y":"0"},{"x":"1","y":"1"},"45",)"
           R"(["unit:c:0:w,0","shape:Line","unit:l"]])";
    // The null element still makes a path with default values; its empty id sorts it first. In a,
    // lenght 30 beats height 10, and the text "9" leaves the angle at 120. In b, the unknown id zz
    // and the number 5 drop out of the depend list.
    QTest::newRow("knife paths: lenght wins over height, one depend text, defaults for null")
        << R"({"shapes":[{"ShapeType":"lineType","id":"l1"}],"knifePaths":[
               {"id":"a","depend":"l1","knife":{"height":10,"lenght":30,"safeZ":2,"description":"d",
                "cutType":"cone","angle":"9"},"movingValue":"2","cutDepth":[1,"x"],"isOblique":1},
               {"id":"b","depend":["zz","l1",5]},
               null]})"
        << R"(["::50:5::unknown:120:0:0,0:false","a:l1:30:2:d:cone:120:0:1,0:false",)"
           R"("b:l1:50:5::unknown:120:0:0,0:false"])";
}

// Reads one document and reduces the scene to a short JSON array, so a row can state its
// expectation as text.
void TestSceneJson::members()
{
    QFETCH(QString, json);
    QFETCH(QString, expected);
    Scene scene;
    SceneReader().read(parse(json.toStdString()), scene);

    Json::Value summary(Json::arrayValue);
    // A tag that starts with none of the words tested below is summed up as knife paths, so
    // renaming a row can change its branch.
    const QString row = QString::fromUtf8(QTest::currentDataTag());
    if (row.startsWith(QLatin1String("params"))) {
        for (const auto &[key, info] : scene.getFormulaInfoMap())
            summary.append(key + "=" + info.value);
    } else if (row.startsWith(QLatin1String("a unit"))) {
        for (const auto &s : scene.getObjs()) {
            const std::string id = dynamic_cast<Shapeline::IShapeUnit *>(s.get())->getID();
            // Nine characters is the length of a generated id: letter, brace and seven hex digits.
            // It is cut to the part that does not vary, while a given id such as 7 stays whole.
            summary.append(id.size() == 9 ? id.substr(0, 2) : id);
        }
    } else if (row.startsWith(QLatin1String("mistyped"))) {
        QCOMPARE(scene.getName(), std::string("n"));
        QVERIFY(scene.getID().empty());
        auto *p = dynamic_cast<Shapeline::PolylineUnit *>(scene.getObj("p"));
        QVERIFY(p);
        const auto &d = p->getShapeData();
        summary.append(p->getID());
        summary.append(d.isHMirror);
        summary.append(d.width);
        // The points go through the writer, so they show their stored form with x and y as texts.
        Json::Value begin, scale;
        SceneWriter::writeUnit(d.begin, begin);
        SceneWriter::writeUnit(d.scale, scale);
        summary.append(begin);
        summary.append(scale);
        summary.append(d.angle);
        Json::Value kids(Json::arrayValue);
        // CircleUnit is tested before IShapeUnit because a circle passes both casts, and only the
        // first branch prints radius and centre. What fails both is a plain shape.
        for (const auto &c : p->getShapelines()) {
            if (auto *cu = dynamic_cast<Shapeline::CircleUnit *>(c.get()))
                kids.append("unit:" + cu->getID() + ":" + cu->getShapeData().radius + ":"
                            + cu->getShapeData().center.x + "," + cu->getShapeData().center.y);
            else if (auto *lu = dynamic_cast<Shapeline::IShapeUnit *>(c.get()))
                kids.append("unit:" + lu->getID());
            else
                kids.append(std::string("shape:") + c->className());
        }
        summary.append(kids);
    } else {
        std::vector<std::string> lines;
        for (KnifePath *k : scene.getKnifePaths()) {
            auto &sp = dynamic_cast<ShapeKnifePath &>(*k);
            std::string depend;
            // Joins the ids without a separator, which is enough as the rows expect one dependency
            // at most.
            for (const auto &d : sp.getDependObjs())
                depend += dynamic_cast<Shapeline::IShapeUnit *>(d.get())->getID();
            const knife &kn = sp.getKnifeInfo();
            auto n = [](float f) { return QString::number(double(f)).toStdString(); };
            // Order of the parts: id, depend, height, safeZ, description, cut type, angle, moving
            // value, begin and end depth, oblique.
            lines.push_back(sp.getID() + ":" + depend + ":" + n(kn.height) + ":" + n(kn.safeZ) + ":"
                            + kn.description + ":" + kn.cutType._to_string() + ":" + n(kn.angle) + ":"
                            + n(sp.getMovingValue()) + ":" + n(sp.getBeginCutDepth()) + ","
                            + n(sp.getEndCutDepth()) + ":" + (sp.getIsOblique() ? "true" : "false"));
        }
        // The set orders paths by identity, which varies from run to run, so the lines are sorted
        // before comparing.
        std::sort(lines.begin(), lines.end());
        for (const std::string &l : lines)
            summary.append(l);
    }
    // The expected text is parsed and written again, so its spacing and escapes do not matter.
    QCOMPARE(text(summary).trimmed(), text(parse(expected.toStdString())).trimmed());
}

void TestSceneJson::badInput_data()
{
    QTest::addColumn<QByteArray>("content"); // document text; "<missing>" for no file
    QTest::addColumn<QString>("error");      // the message, or its start when it ends in "..."

    // A file that cannot be read gives the same message as an empty one, since both leave the
    // parser with no text.
    QTest::newRow("missing file") << QByteArray("<missing>")
                                  << "解析文件错误* Line 1, Column 1\n  Syntax error: value, object or array expected.\n";
    QTest::newRow("empty file") << QByteArray()
                                << "解析文件错误* Line 1, Column 1\n  Syntax error: value, object or array expected.\n";
    // The parser's detail is left open by "...". The nesting row below uses 1100 levels, above
    // jsoncpp's default limit of 1000.
    QTest::newRow("truncated JSON") << QByteArray(R"({"shapes":[{"ShapeType":"line)") << "解析文件错误...";
    // Beyond the parser's depth limit it throws rather than reports: still a parse error.
    QTest::newRow("nested deeper than the parser's limit")
        << QByteArray(1100, '[') + QByteArray(1100, ']') << "解析文件错误...";
    // An empty error means that read() must return without throwing and still leave the scene as
    // it was.
    QTest::newRow("an array document changes nothing") << QByteArray(R"([{"shapes":[]}])") << QString();
    QTest::newRow("a null document changes nothing") << QByteArray("null") << QString();
    QTest::newRow("comments are allowed") << QByteArray("// scene\n{/* none */}") << QString();
    // A good formula and a good line stand before the bad unit, so this row would show parts that
    // were added before the error.
    QTest::newRow("unknown ShapeType")
        << QByteArray(R"({"params":[{"name":"q","value":"1"}],"shapes":[{"ShapeType":"lineType"},{"ShapeType":"LineType"}]})")
        << "ShapeType::_from_string: invalid argument";
    // The null element has no ShapeType; the lookup gives an empty text, which names no kind.
    QTest::newRow("missing ShapeType (a null element)") << QByteArray(R"({"shapes":[null]})")
                                                         << "ShapeType::_from_string: invalid argument";
    QTest::newRow("unknown dataType") << QByteArray(R"({"shapes":[{"ShapeType":"arcType","dataType":"Centre"}]})")
                                      << "ArcShapeDataType::_from_string: invalid argument";
    // A number takes the route through _from_integral, so the message differs from that of a wrong
    // word.
    QTest::newRow("dataType 2") << QByteArray(R"({"shapes":[{"ShapeType":"arcType","dataType":2}]})")
                                << "ArcShapeDataType::_from_integral: invalid argument";
    // The fault sits one level down, so an error in a child must end the whole read.
    QTest::newRow("unknown scaleType in a child")
        << QByteArray(R"({"shapes":[{"ShapeType":"polylineType","children":[{"ShapeType":"polylineType","scaleType":"xy"}]}]})")
        << "ScaleType::_from_string: invalid argument";
    // The unit l is valid and read before the path that depends on it fails.
    QTest::newRow("unknown kmovingType")
        << QByteArray(R"({"shapes":[{"ShapeType":"lineType","id":"l"}],"knifePaths":[{"depend":"l","kmovingType":"online"}]})")
        << "KMovingType::_from_string: invalid argument";
    QTest::newRow("unknown cutFace") << QByteArray(R"({"knifePaths":[{"cutFace":"front"}]})")
                                     << "Face::_from_string: invalid argument";
    QTest::newRow("unknown cutType") << QByteArray(R"({"knifePaths":[{"knife":{"cutType":"Cone"}}]})")
                                     << "KnifeType::_from_string: invalid argument";
    // baseInfo is valid and comes with the bad shape, so the scene must keep its old id and not
    // become "new".
    QTest::newRow("a number where a unit object is expected")
        << QByteArray(R"({"baseInfo":{"id":"new"},"shapes":[5]})") << "Json::LogicError";
    QTest::newRow("a text where a formula object is expected") << QByteArray(R"({"params":["w"]})")
                                                                 << "Json::LogicError";
    QTest::newRow("a number as a child") << QByteArray(R"({"shapes":[{"ShapeType":"polylineType","children":[1]}]})")
                                         << "Json::LogicError";
    QTest::newRow("cutDepth a number") << QByteArray(R"({"knifePaths":[{"cutDepth":3}]})") << "Json::LogicError";
    // A number can be turned into an id text, as 7 is elsewhere, but an array cannot.
    QTest::newRow("unit id an array") << QByteArray(R"({"shapes":[{"ShapeType":"lineType","id":["x"]}]})")
                                      << "Json::LogicError";
    QTest::newRow("ProduceData an array")
        << QByteArray(R"({"shapes":[{"ShapeType":"lineType","ProduceData":[1]}]})") << "Json::LogicError";
}

void TestSceneJson::badInput()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    // The tag becomes part of the file name, so a tag with a slash in it would point into a folder
    // that does not exist.
    const QString path = m_dir.filePath(QStringLiteral("bad-%1.json").arg(QTest::currentDataTag()).replace(' ', '_'));
    if (content != "<missing>") {
        // f is closed at the end of this block, so the bytes are in the file before the reader
        // opens it.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    // The target already has content, because on an empty scene a wrongly cleared list would go
    // unnoticed.
    Scene scene = carvingtest::fixtureScene(1);
    const QString before = text(normalised(written(scene)));
    const int units = int(scene.getObjs().size());
    QString thrown;
    // Json::LogicError is itself a std::exception, so it has to be caught first. Only its type is
    // compared, not the wording of jsoncpp's message.
    try {
        SceneReader().read(path.toStdString(), scene);
    } catch (const Json::LogicError &) {
        thrown = QStringLiteral("Json::LogicError");
    } catch (const std::exception &e) {
        thrown = QString::fromUtf8(e.what());
    }
    // chopped(3) removes the dots to get the required start. The size test asks for at least four
    // more characters, so a bare prefix without detail fails.
    if (error.endsWith(QLatin1String("...")))
        QVERIFY2(thrown.startsWith(error.chopped(3)) && thrown.size() > error.size(), qPrintable(thrown));
    else
        QCOMPARE(thrown, error);
    // Reading is all or nothing: after each row, with or without an error, the scene must write
    // the same text as before.
    QCOMPARE(text(normalised(written(scene))), before);
    QCOMPARE(int(scene.getObjs().size()), units);
    QCOMPARE(int(scene.getKnifePaths().size()), 1);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
void TestSceneJson::compactForm()
{
    const Json::Value doc = written(carvingtest::fixtureScene(1));
    // The deprecated fast writer, as the peer that defines the stored form.
    Json::FastWriter fast;
    // The whole text must match, including the order of members and the line break at the end.
    QCOMPARE(QString::fromStdString(SceneWriter::toCompactText(doc)), QString::fromStdString(fast.write(doc)));
    Json::Value numbers;
    numbers["a"] = 0.1;
    // Widened to double, 12.345f is 12.345000267028809, and the compact form prints it in full.
    // 6.0 keeps its decimal so that it reads back as a real.
    numbers["b"] = 12.345f;
    numbers["c"] = 6.0;
    numbers["d"] = "中";
    QCOMPARE(SceneWriter::toCompactText(numbers), fast.write(numbers));
    QCOMPARE(SceneWriter::toCompactText(numbers),
             std::string(R"({"a":0.10000000000000001,"b":12.345000267028809,"c":6.0,"d":"\u4e2d"})" "\n"));
    // The file form rounds to four significant digits.
    QVERIFY(SceneWriter::toFileText(numbers).find("\"b\" : 12.35,") != std::string::npos);
}
#pragma GCC diagnostic pop

namespace {

// Random documents with what stored scenes and their produce data can hold: every value
// type, extreme numbers, and strings of random bytes (invalid UTF-8, NULs, controls).
Json::Value randomValue(std::mt19937 &rng, int depth)
{
    // Kinds 6 and 7 are the array and the object. From depth 5 on they are not drawn, which ends
    // the recursion.
    std::uniform_int_distribution<int> kind(0, depth > 4 ? 5 : 7);
    auto randomString = [&rng]() {
        // The NUL needs a length, since a plain "\0" literal would give an empty string. Several
        // pieces are cut or invalid UTF-8 sequences, and joining them makes new mixtures.
        static const std::string pieces[] = {"a", "中", "\"", "\\", "\n", "\t", "/", std::string(1, '\0'),
                                             "\x7f", "\xff", "\xc3", "\xe4\xb8", "\xf0\x9f\x98\x80", "\xed\xa0\x80",
                                             "\xc0\xaf", "\xf7\xbf\xbf\xbf", "\x01", "x y"};
        std::string text;
        const int n = std::uniform_int_distribution<int>(0, 6)(rng);
        for (int i = 0; i < n; ++i) {
            // About one part in four is a raw byte, so sequences that are not in the list occur
            // too.
            if (rng() % 4 == 0)
                text += char(rng() % 256);
            else
                text += pieces[rng() % (sizeof pieces / sizeof *pieces)];
        }
        return text;
    };
    switch (kind(rng)) {
    case 0:
        return Json::Value();
    case 1:
        return Json::Value(bool(rng() % 2));
    case 2: {
        static const Json::Int64 ints[] = {0, -1, 7, std::numeric_limits<Json::Int64>::min(),
                                           std::numeric_limits<Json::Int64>::max()};
        // rng() gives 0 to 4294967295; less 2147483648 that covers the signed 32-bit range. The
        // other half of the draws takes the fixed edge values.
        return rng() % 2 ? Json::Value(ints[rng() % 5]) : Json::Value(Json::Int64(Json::Int64(rng()) - 2147483648LL));
    }
    case 3:
        return rng() % 2 ? Json::Value(std::numeric_limits<Json::UInt64>::max()) : Json::Value(Json::UInt64(rng()));
    case 4: {
        // Infinity and NaN have no JSON number form, so these entries check that both writers
        // choose the same replacement text.
        static const double reals[] = {0.0, -0.0, 0.1, 1e300, -1e-300, 6.0, 1e17, 123456789012345678.0,
                                       std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                       std::nan(""), 5e-324};
        if (rng() % 2)
            return Json::Value(reals[rng() % (sizeof reals / sizeof *reals)]);
        return Json::Value(std::uniform_real_distribution<double>(-1e6, 1e6)(rng));
    }
    case 5:
        return Json::Value(randomString());
    case 6: {
        Json::Value array(Json::arrayValue);
        const int n = std::uniform_int_distribution<int>(0, 4)(rng);
        for (int i = 0; i < n; ++i)
            array.append(randomValue(rng, depth + 1));
        return array;
    }
    default: {
        Json::Value object(Json::objectValue);
        const int n = std::uniform_int_distribution<int>(0, 4)(rng);
        // A key drawn twice overwrites its earlier value, so the object can end up with fewer than
        // n members.
        for (int i = 0; i < n; ++i)
            object[randomString()] = randomValue(rng, depth + 1);
        return object;
    }
    }
}

} // namespace

void TestSceneJson::compactFormMatchesJsoncppOnRandomDocuments()
{
    // An empty indentation puts the document on one line. writeString() adds no final line break,
    // so it is appended for the comparison.
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    // The fixed seed repeats the same documents in each run of one build, so a failing number i
    // can be looked at again. Another standard library may draw other values from the
    // distributions.
    std::mt19937 rng(20261217);
    for (int i = 0; i < 3000; ++i) {
        const Json::Value doc = randomValue(rng, 0);
        const std::string expected = Json::writeString(builder, doc) + "\n";
        const std::string written = SceneWriter::toCompactText(doc);
        // Both texts are printed as hex, because they may hold bytes that a message could not
        // show.
        if (written != expected)
            QFAIL(qPrintable(QStringLiteral("document %1: %2 against %3")
                                 .arg(i)
                                 .arg(QString::fromLatin1(QByteArray::fromStdString(written).toHex()),
                                      QString::fromLatin1(QByteArray::fromStdString(expected).toHex()))));
    }
    // Comments stay as jsoncpp writes them.
    Json::Value commented;
    // A comment set on a value is part of jsoncpp's output, and the compact form has to carry it
    // in the same place.
    commented["a"] = 1;
    commented["a"].setComment(std::string("// one"), Json::commentBefore);
    QCOMPARE(SceneWriter::toCompactText(commented), Json::writeString(builder, commented) + "\n");
}

namespace {

std::string randomText(std::mt19937 &rng)
{
    const Json::Value v = randomValue(rng, 5); // past depth 4: no arrays or objects
    // One draw in six is a string and is used as it is. The rest become "w/2" or an empty text, so
    // plain formulas turn up often.
    return v.isString() ? v.asString() : std::string(rng() % 2 ? "w/2" : "");
}

// Every unit kind at the top and as a polyline child, plain children of every kind (nested
// polylines, a spline, many-point lines), random texts and production data, knife paths
// following units and plain shapes.
felsig::Scene randomScene(std::mt19937 &rng)
{
    // Two shapes in three get random production data; the others keep what they were created with.
    auto produce = [&rng](Shapeline::ShapeObject *shape) {
        if (rng() % 3)
            shape->getProduceData() = randomValue(rng, 0);
    };
    auto point = [&rng]() { return Shapeline::SPoint(randomText(rng), randomText(rng)); };
    // Returns a new unit that nothing owns yet. The caller must give it to a polyline or an
    // osg::ref_ptr, which then keeps it alive.
    auto unit = [&](int kind) -> Shapeline::IShapeUnit * {
        Shapeline::IShapeUnit *u = nullptr;
        switch (kind) {
        case 0: {
            Shapeline::LineUnit::ShapeData d;
            d.begin = point();
            d.end = point();
            u = new Shapeline::LineUnit(d);
        } break;
        case 1: {
            Shapeline::ArcUnit::ShapeData d;
            // Both sets of arc members are filled below whichever type is drawn, so a writer that
            // mixes up the two forms finds different values.
            d.dataType = rng() % 2 ? Shapeline::ArcShapeDataType::ThreePoint : Shapeline::ArcShapeDataType::CenterAngle;
            d.center = point();
            d.radius = randomText(rng);
            d.beginAngle = randomText(rng);
            d.endAngle = randomText(rng);
            d.beginPoint = point();
            d.centerPoint = point();
            d.endPoint = point();
            u = new Shapeline::ArcUnit(d);
        } break;
        case 2: {
            Shapeline::CircleUnit::ShapeData d;
            d.center = point();
            d.radius = randomText(rng);
            u = new Shapeline::CircleUnit(d);
        } break;
        default: {
            Shapeline::RectangleUnit::ShapeData d;
            d.center = point();
            d.width = randomText(rng);
            d.height = randomText(rng);
            u = new Shapeline::RectangleUnit(d);
        } break;
        }
        u->setID(randomText(rng));
        u->setName(randomText(rng));
        produce(u->asShapeObject());
        return u;
    };
    // A std::function rather than auto, because the body calls itself by name for the children of
    // a polyline.
    std::function<Shapeline::ShapeObject *(int)> plain = [&](int depth) -> Shapeline::ShapeObject * {
        // Divisions by 7 and by up to 97 give long fractions, which test the digits that are
        // printed.
        const osg::Vec3d a(rng() % 1000 / 7.0, -double(rng() % 100), 0.5);
        const osg::Vec3d b(1e6 / double(rng() % 97 + 1), 3, double(rng() % 9));
        Shapeline::ShapeObject *s = nullptr;
        // Polylines are drawn only at depths 0 and 1, so shapes nest at most two levels below the
        // first one.
        switch (rng() % (depth < 2 ? 6 : 5)) {
        case 0: {
            auto *line = new Shapeline::Line(a, b);
            // Half of the lines get four points, so the point list is not just a begin and an end.
            if (rng() % 2)
                line->setPoints(std::vector<osg::Vec3d>{a, b, a + b, b - a});
            s = line;
        } break;
        case 1: s = new Shapeline::Arc(a, a + osg::Vec3d(1, 1, 0), a + osg::Vec3d(2, 0, 0)); break;
        case 2: s = new Shapeline::Circle(a, rng() % 50 / 3.0); break;
        // The height is zero or a few times 1e-7, small enough to be printed with an exponent.
        case 3: s = new Shapeline::Rectangle(a, rng() % 50 / 3.0, 1e-7 * double(rng() % 9)); break;
        case 4: s = new Shapeline::Spline; break;
        default: {
            auto *poly = new Shapeline::Polyline;
            const int n = int(rng() % 4);
            // n can be 0, which gives a polyline without children.
            for (int i = 0; i < n; ++i)
                poly->addShapeObject(plain(depth + 1));
            s = poly;
        } break;
        }
        produce(s);
        return s;
    };

    felsig::Scene scene;
    scene.setID(randomText(rng));
    scene.setName(randomText(rng));
    const int formulas = int(rng() % 4);
    for (int i = 0; i < formulas; ++i) {
        felsig::FormulaInfo *info = scene.getOrCreateFormulaInfo("f" + std::to_string(i));
        info->aName = randomText(rng);
        info->description = randomText(rng);
        info->value = randomText(rng);
    }
    // Holds a reference to every shape made here, so the paths below can choose their dependencies
    // from it.
    std::list<osg::ref_ptr<Shapeline::ShapeObject>> shapes;
    const int units = int(rng() % 6);
    for (int i = 0; i < units; ++i) {
        osg::ref_ptr<Shapeline::ShapeObject> shape;
        // About one top-level unit in three is a polyline; unit() does not make those itself.
        if (rng() % 3 == 0) {
            Shapeline::PolylineUnit::ShapeData d;
            d.begin = point();
            d.scale = point();
            d.scaleType = rng() % 2 ? Shapeline::ScaleType::XY : Shapeline::ScaleType::WidthHeight;
            d.width = randomText(rng);
            d.height = randomText(rng);
            d.angle = randomText(rng);
            d.isHMirror = rng() % 2;
            d.isVMirror = rng() % 2;
            d.isCenterScale = rng() % 2;
            osg::ref_ptr<Shapeline::PolylineUnit> poly = new Shapeline::PolylineUnit(d);
            poly->setID(randomText(rng));
            poly->setName(randomText(rng));
            produce(poly.get());
            const int children = int(rng() % 5);
            for (int c = 0; c < children; ++c) {
                // Child units and plain shapes are mixed at random, so the two child bits of the
                // type word separate them in changing orders.
                if (rng() % 2)
                    poly->addShapeObject(unit(int(rng() % 4)));
                else
                    poly->addShapeObject(plain(0));
            }
            shape = poly.get();
        } else {
            // The reference is taken in the same statement that creates the unit, so it has an
            // owner from then on.
            shape = unit(int(rng() % 4))->asShapeObject();
        }
        scene.addObj(shape.get());
        shapes.push_back(shape);
    }
    // addObj() leaves out a shape that is no unit, so this one is pushed straight into the list.
    if (rng() % 2)
        scene.getObjs().push_back(plain(0)); // not a unit: not written
    shapes.push_back(plain(0)); // not a unit: depend lists skip it
    const int paths = int(rng() % 3);
    for (int i = 0; i < paths; ++i) {
        // The scene owns the path once addKnifePath() has taken it, so it is not deleted here.
        auto *path = new felsig::ShapeKnifePath;
        path->setID(randomText(rng));
        path->setName(randomText(rng));
        felsig::knife k;
        k.id = randomText(rng);
        k.name = randomText(rng);
        k.angle = float(rng() % 1000) / 7.f;
        k.diameter = float(rng() % 3);
        path->setKnifeInfo(k);
        path->setMovingValue(-float(rng() % 100) / 3.f);
        path->setBeginCutDepth(float(rng() % 10) * 0.1f);
        path->setIsOblique(rng() % 2);
        path->setIsObliqueLineArc(rng() % 2);
        std::list<osg::ref_ptr<Shapeline::ShapeObject>> depend;
        // Each shape is chosen or passed over by a separate draw, so a path can depend on none,
        // some or all of them.
        for (const osg::ref_ptr<Shapeline::ShapeObject> &s : shapes) {
            if (rng() % 2)
                depend.push_back(s);
        }
        path->setDependObjs(depend);
        scene.addKnifePath(path);
    }
    return scene;
}

} // namespace

void TestSceneJson::streamedTextMatchesDocument_data()
{
    QTest::addColumn<unsigned>("type");
    // 0 is turned into the full type word by the writer, so this row covers both kinds of
    // children.
    QTest::newRow("all") << 0u;
    QTest::newRow("child units") << unsigned(RW_Shapes | RW_ChildUnits);
    QTest::newRow("child shapes") << unsigned(RW_ChildShapes);
    QTest::newRow("no children") << unsigned(RW_Shapes);
}

void TestSceneJson::streamedTextMatchesDocument()
{
    QFETCH(unsigned, type);
    // Both ways go through one writer, so they work with the same type word.
    const SceneWriter writer(type);
    // Empty when both ways give the same text.
    auto mismatch = [&writer](const Scene &scene) {
        Json::Value doc;
        // The first way builds a complete document and then turns it into text; writeCompactText()
        // goes from the scene to the text.
        writer.write(scene, doc);
        const std::string expected = SceneWriter::toCompactText(doc);
        const std::string streamed = writer.writeCompactText(scene);
        if (streamed == expected)
            return QString();
        return QString::fromStdString(streamed + "\nagainst\n" + expected);
    };
    // The empty scene comes first, because its null lists take a path of their own through both
    // ways.
    QString m = mismatch(Scene());
    QVERIFY2(m.isEmpty(), qPrintable(m));
    m = mismatch(carvingtest::fixtureScene(2));
    QVERIFY2(m.isEmpty(), qPrintable(m));
    // The type is added to the seed, so each row gets its own series of scenes.
    std::mt19937 rng(111 + type);
    for (int i = 0; i < 300; ++i) {
        // No sorting by id is needed here: both texts come from the same scene object, whose path
        // set has one order.
        m = mismatch(randomScene(rng));
        QVERIFY2(m.isEmpty(), qPrintable(QStringLiteral("scene %1: %2").arg(i).arg(m)));
    }

    // Production data with a comment: the whole text is jsoncpp's.
    Scene commented = carvingtest::fixtureScene(1);
    // The reference leads into the scene's own shape, so the comment set below is part of what
    // gets written.
    Json::Value &data = (*commented.getObjs().begin())->getProduceData();
    data["face"].setComment(std::string("// side"), Json::commentBefore);
    m = mismatch(commented);
    QVERIFY2(m.isEmpty(), qPrintable(m));
    // Equal texts alone would also pass if both ways dropped the comment, so its presence is
    // checked as well.
    QVERIFY(writer.writeCompactText(commented).find("// side") != std::string::npos);
}

// The moc output is included below this line because the Q_OBJECT class is declared in a source
// file, not in a header.
QTEST_MAIN(TestSceneJson)
#include "tst_scenejson.moc"
