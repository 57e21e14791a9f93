#include "OrderedJson.h"
#include "SecretText.h"

#include <QTest>
#include <QCborParserError>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

using Velmor::OrderedJsonArray;
using Velmor::OrderedJsonObject;

class TestOrderedJson : public QObject
{
    Q_OBJECT
private slots:
    void memberOrderKept();
    void stringsSurvive_data();
    void stringsSurvive();
    void nestedAndNumbers();
    void secretsMasked_data();
    void secretsMasked();
};

void TestOrderedJson::memberOrderKept()
{
    OrderedJsonObject o;
    o.add("z", "1").add("a", 2).add("m", true);
    QCOMPARE(o.toJson(), QByteArray(R"({"z":"1","a":2,"m":true})"));
    QCOMPARE(OrderedJsonObject().toJson(), QByteArray("{}"));
}

void TestOrderedJson::stringsSurvive_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("quote and backslash") << QStringLiteral("P\"01\\2");
    QTest::newRow("control characters") << QStringLiteral("a\nb\tc\rd") + QChar(0x01) + QChar(0x1f);
    QTest::newRow("chinese") << QStringLiteral("板件\"五金\"");
    QTest::newRow("looks like json") << QStringLiteral("\",\"x\":\"y");
    QTest::newRow("empty") << QString();
}

void TestOrderedJson::stringsSurvive()
{
    QFETCH(QString, text);
    OrderedJsonObject o;
    o.add("packNo", text).add(text, 1);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(o.toJson(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(doc.object().value("packNo").toString(), text);
    QCOMPARE(doc.object().value(text).toInt(), 1);
}

void TestOrderedJson::nestedAndNumbers()
{
    OrderedJsonArray list;
    list.append(OrderedJsonObject().add("b", 1.5).add("a", qint64(12345678901)));
    list.append(QJsonValue(QJsonObject{{"k", "v"}}));
    list.append(QStringLiteral("s"));
    OrderedJsonObject o;
    o.add("packList", list).add("none", QJsonValue()).add("inf", qInf());
    QCOMPARE(o.toJson(), QByteArray(R"({"packList":[{"b":1.5,"a":12345678901},{"k":"v"},"s"],"none":null,"inf":null})"));
}

void TestOrderedJson::secretsMasked_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("held");
    QTest::addColumn<QStringList>("gone");  // must not be in the result
    QTest::addColumn<QStringList>("kept");  // must stay
    QTest::newRow("names, any case") << R"({"userPassword":"p1","PWD":"p2","accessToken":"t1","user":"anna"})" << QStringList()
                                     << QStringList{"p1", "p2", "t1"} << QStringList{"anna", "userPassword"};
    QTest::newRow("any depth") << R"({"data":{"list":[{"ticket":"k1"},{"clientSecret":"s1","authCode":"a1"}]}})"
                               << QStringList() << QStringList{"k1", "s1", "a1"} << QStringList{"list"};
    QTest::newRow("escaped value") << R"({"token":"a\/bA"})" << QStringList() << QStringList{"a/bA", R"(a\/b)"}
                                   << QStringList{"token"};
    QTest::newRow("held token in plain text") << "Bearer GW-TOKEN sent" << QStringList{"GW-TOKEN", ""}
                                              << QStringList{"GW-TOKEN"} << QStringList{"Bearer", "sent"};
    QTest::newRow("held password under another name") << R"({"note":"pw-mes"})" << QStringList{"pw-mes"}
                                                      << QStringList{"pw-mes"} << QStringList{"note"};
    QTest::newRow("markup stays text") << "<b>x</b>" << QStringList() << QStringList() << QStringList{"<b>x</b>"};
    QTest::newRow("more names") << R"({"passwd":"q1","pass":"q2","user_pass":"q3","pw":"q4","userPw":"q5",)"
                                   R"("credentials":{"k":"q6"},"Authorization":"Basic q7","compass":"north"})"
                                << QStringList() << QStringList{"q1", "q2", "q3", "q4", "q5", "q6", "q7"}
                                << QStringList{"north", "userPw"};
    QTest::newRow("authorization header line") << "POST /api/login\r\nAuthorization: Bearer hdr-1\r\nHost: x\r\n"
                                               << QStringList() << QStringList{"hdr-1"}
                                               << QStringList{"Authorization: ***", "Host: x"};
    QTest::newRow("JSON in a JSON string") << R"({"data":"{\"password\":\"n1\",\"inner\":\"[{\\\"token\\\":\\\"n2\\\"}]\"}","u":"v"})"
                                           << QStringList() << QStringList{"n1", "n2"} << QStringList{"inner", "\"v\""};
    QTest::newRow("held password with quote and backslash") << R"({"note":"a\"b\\c"})" << QStringList{"a\"b\\c"}
                                                             << QStringList{"a\"b", R"(a\"b)", "b\\c"}
                                                             << QStringList{"note"};
    QTest::newRow("key, session and signing families")
        << R"({"apiKey":"f1","api_key":"f2","X-Api-Key":"f3","accessKey":"f4","privateKey":"f5","sessionId":"f6",)"
           R"("JSESSIONID":"f7","cookie":"f8","passphrase":"f9","sign":"f10x","appSign":"f11","signature":"f12",)"
           R"("design":"oak","signInCount":3,"keyword":"desk","partKey":"pk1"})"
        << QStringList() << QStringList{"f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10x", "f11", "f12"}
        << QStringList{"oak", "desk", "pk1", "apiKey", "sessionId"};
    QTest::newRow("cut reply") << R"({"code":0,"data":{"user":"anna","token":"c1","n":{"apiKey":"c2"},"sessionId":12345)"
                                  R"(,"credentials":{"k":"c3"},"sign":"c4-cut-here)"
                               << QStringList() << QStringList{"c1", "c2", "12345", "c3", "c4-cut"}
                               << QStringList{"anna", "\"token\":\"***\"", "\"sign\":\"***\""};
    QTest::newRow("cut reply, escaped quote in a secret") << R"({"password":"a\"b\"c","next":"keep","pwd":"z)"
                                                          << QStringList() << QStringList{"b\\", "c\"", "z"}
                                                          << QStringList{"keep"};
    QTest::newRow("cookie header line") << "GET /x\r\nCookie: sid=ck1; t=ck2\r\nSet-Cookie: ck3\r\n"
                                        << QStringList() << QStringList{"ck1", "ck2", "ck3"} << QStringList{"GET /x"};
    QTest::newRow("other secret header lines") << "GET /x\r\nX-Auth-Token: h1\r\nx-api-key:h2\r\nAccept: json\r\n"
                                               << QStringList() << QStringList{"h1", "h2"}
                                               << QStringList{"X-Auth-Token: ***", "Accept: json"};
    QTest::newRow("query and form pairs") << "GET https://h/api?user=anna&access_token=u1&sign=u2#top\nusername=bo&password=u3"
                                          << QStringList() << QStringList{"u1", "u2", "u3"}
                                          << QStringList{"user=anna", "access_token=***", "#top", "username=bo"};
    QTest::newRow("signed link in a JSON value")
        << R"({"url":"https://oss/f.xml?Expires=9&OSSAccessKeyId=l1&Signature=l2","design":"a=b"})" << QStringList()
        << QStringList{"l1", "l2"} << QStringList{"Expires=9", "a=b"};
    QTest::newRow("held escaped password in cut JSON") << R"({"note":"a\"b\\c)" << QStringList{"a\"b\\c"}
                                                       << QStringList{R"(a\"b\\c)", "b\\"} << QStringList{"note"};
    QTest::newRow("held secret with a \\u escape in cut JSON") << R"({"note":"ab\u003dcd","x":"y)" << QStringList{"ab=cd"}
                                                                << QStringList{"ab\\u003dcd", "ab=cd", "cd\""}
                                                                << QStringList{"note", "\"***\""};
    QTest::newRow("held secret with \\/ and a surrogate pair in cut JSON")
        << R"({"note":"k\/9\ud83d\ude00z","x":"y)" << QStringList{QStringLiteral("k/9\U0001F600z")}
        << QStringList{"k\\/9", "k/9", "z\""} << QStringList{"note"};
    QTest::newRow("held secret with an escaped quote as \\u0022 in cut JSON") << R"({"note":"q\u0022r","x":"y)"
                                                                            << QStringList{"q\"r"}
                                                                            << QStringList{"q\\u0022r", "q\\\"r"}
                                                                            << QStringList{"note"};
    QTest::newRow("escaped member name in cut JSON") << R"({"user":"anna","pass\u0077ord":"e1","to\u006ben":"e2)"
                                                     << QStringList() << QStringList{"e1", "e2"} << QStringList{"anna"};
    QTest::newRow("escaped pair in a cut JSON string")
        << R"({"url":"https:\/\/oss\/f?Signature\u003dw1&x=1","user":"anna)" << QStringList()
        << QStringList{"w1"} << QStringList{"x=1", "anna"};
    QTest::newRow("escaped pair in a JSON string that carries cut JSON")
        << R"({"data":"{\"url\":\"h?token\\u003dw2\",\"pwd\":\"w3"})" << QStringList() << QStringList{"w2", "w3"}
        << QStringList{"url"};
    QTest::newRow("inline bearer token") << "request failed (bearer eyJ.a-b_c/d+e=) after 3 s" << QStringList()
                                         << QStringList{"eyJ", "a-b_c"} << QStringList{"request failed", "after 3 s"};
    QTest::newRow("bearer token in a JSON value") << R"({"note":"sent with Bearer bt-2 at 9"})" << QStringList()
                                                  << QStringList{"bt-2"} << QStringList{"at 9", "note"};
    QTest::newRow("XML elements and attributes")
        << R"(<login><user>anna</user><password>x1</password><ns:accessToken a="1">x2</ns:accessToken>)"
           R"(<pwd><![CDATA[x3<y]]></pwd><conn user="bo" password="x4" token='x5'/><compass>north</compass></login>)"
        << QStringList() << QStringList{"x1", "x2", "x3", "x4", "x5"}
        << QStringList{"<user>anna</user>", "user=\"bo\"", "<compass>north</compass>", "<password>***</password>"};
    QTest::newRow("XML cut inside a secret") << "<req><sign>half-cu" << QStringList() << QStringList{"half-cu"}
                                             << QStringList{"<req><sign>"};
    QTest::newRow("XML in a JSON value") << R"({"body":"<a><secret>x6</secret><b>keep</b></a>"})" << QStringList()
                                         << QStringList{"x6"} << QStringList{"<b>keep</b>"};

    QTest::newRow("percent-encoded name in a query") << "GET https://h/x?user=a&%70assword=qp1&to%6Ben=qp2"
                                                     << QStringList() << QStringList{"qp1", "qp2"} << QStringList{"user=a"};
    QTest::newRow("held secret percent-encoded in a query or form")
        << "GET https://h/x?note=ab%3dcd&u=1\nnote=a%20b%2Bc+d+e&v=2" << QStringList{"ab=cd", "a b+c d e"}
        << QStringList{"ab%3dcd", "ab=cd", "a%20b"} << QStringList{"u=1", "v=2"};
    QTest::newRow("name and colon inside a line") << "login refused: password: hunter2 (retry), token:tk-1; user: anna"
                                                  << QStringList() << QStringList{"hunter2", "tk-1"}
                                                  << QStringList{"login refused:", "(retry)", "user: anna"};
    QTest::newRow("secret under a neutral name, XML and JSON")
        << R"({"params":[{"key":"password","value":"kv1"},{"Name":"accessToken","Value":"kv2"},{"key":"user","value":"anna"}],)"
           R"("xml":"<add key=\"password\" value=\"kv3\"/><add value='kv4' name='token'/><add key=\"color\" value=\"red\"/>"})"
        << QStringList() << QStringList{"kv1", "kv2", "kv3", "kv4"} << QStringList{"anna", "red"};
    QTest::newRow("secret under a neutral name in cut JSON")
        << R"({"params":[{"key":"user","value":"anna"},{"key":"password","value":"cp1"},{"value":"cp2","Name":"accessToken"},)"
           R"({"name":"x","value":{"name":"pwd","value":"cp3"},"key":"token"},{"value":null,"name":"ticket"},{"name":"pwd","value":"cp4)"
        << QStringList() << QStringList{"cp1", "cp2", "cp3", "cp4"} << QStringList{"anna", "null"};
    QTest::newRow("secret under a neutral name in cut XML")
        << R"(<cfg><add key="user" value="anna"/><add key="password" value="cx1"/><add value='cx2' name='token'/><add name="pwd" value="cx3)"
        << QStringList() << QStringList{"cx1", "cx2", "cx3"} << QStringList{"anna"};
    QTest::newRow("secret under a neutral name in XML in cut JSON")
        << R"({"u":"anna","xml":"<add key=\"password\" value=\"cj1\"/><add key=\"color\" value=\"red\"/><add name=\"token\" value=\"cj2)"
        << QStringList() << QStringList{"cj1", "cj2"} << QStringList{"anna", "red"};
    QTest::newRow("secret attributes of XML in cut JSON")
        << R"({"u":"anna","xml":"<conn user=\"bo\" password=\"ca1\" token='ca2' dir=\"C:\\keep\"/><x pwd=\"ca3)"
        << QStringList() << QStringList{"ca1", "ca2", "ca3"} << QStringList{"anna", R"(user=\"bo\")", R"(C:\\keep)"};
    QTest::newRow("escaped JSON in a cut JSON string")
        << R"({"data":"{\"name\":\"password\",\"value\":\"hunter2)" << QStringList() << QStringList{"hunter2"}
        << QStringList{"data", R"(\"name\":\"password\")"};
    QTest::newRow("escaped JSON in a JSON string cut after it")
        << R"({"msg":"refused","data":"{\"user\":\"anna\",\"pwd\":\"hunter3\"}","code":4)" << QStringList()
        << QStringList{"hunter3"} << QStringList{"anna", "refused", R"("code":4)"};
    QTest::newRow("escaped JSON on its own, cut")
        << R"({\"name\":\"password\",\"value\":\"hunter4)" << QStringList() << QStringList{"hunter4"}
        << QStringList{R"({\"name\":\"password\")"};
    QTest::newRow("escaped JSON in a line of text")
        << R"(login refused: {\"user\":\"anna\",\"password\":\"hunter5\"} (code 7))" << QStringList()
        << QStringList{"hunter5"} << QStringList{"login refused:", "anna", "(code 7)"};
    QTest::newRow("JSON in single quotes, cut")
        << "{'name':'password','value':'hunter6','user':'anna'" << QStringList() << QStringList{"hunter6"}
        << QStringList{"'name':'password'", "anna"};
    QTest::newRow("JSON in single quotes, secret member and pair in either order")
        << "user's login refused {'pwd': 'hunter7', 'note': 'fine', 'p': {'value':'hunter8','key':'token'}}"
        << QStringList() << QStringList{"hunter7", "hunter8"} << QStringList{"user's login", "'note': 'fine'"};
    QTest::newRow("form name/value pairs")
        << "name=password&value=hunter9 key=user&value=anna value=hunterA&key=token&x=1" << QStringList()
        << QStringList{"hunter9", "hunterA"} << QStringList{"value=anna", "name=password", "x=1"};
    QTest::newRow("form pairs written into an HTML page")
        << "<p>name=password&amp;value=hunterB</p> key=user&amp;value=anna" << QStringList() << QStringList{"hunterB"}
        << QStringList{"name=password&amp;value=", "value=anna"};

    // An authorization value is masked whole, its scheme word with it.
    QTest::newRow("inline Authorization: Bearer") << "headers: {Authorization: Bearer BR-SECRET}, retry" << QStringList()
                                                  << QStringList{"BR-SECRET", "Bearer"}
                                                  << QStringList{"headers: {Authorization: ***}", "retry"};
    QTest::newRow("inline Authorization: Basic") << "sent Authorization: Basic ZGVtbzpCQS1TRUNSRVQ= to 10.0.0.5" << QStringList()
                                                 << QStringList{"ZGVtbz", "Basic"}
                                                 << QStringList{"sent Authorization: ***", "to 10.0.0.5"};
    QTest::newRow("inline Authorization: Digest")
        << R"(headers: {Authorization: Digest username="demo", realm="r", response="DG-SECRET"} sent)" << QStringList()
        << QStringList{"DG-SECRET", "Digest", "realm"} << QStringList{"headers: {Authorization: ***}", "sent"};
    QTest::newRow("Proxy-Authorization header") << "GET /x\r\nProxy-Authorization: Bearer PX-SECRET\r\nHost: h\r\n"
                                                << QStringList() << QStringList{"PX-SECRET", "Bearer"}
                                                << QStringList{"Proxy-Authorization: ***", "Host: h"};
    QTest::newRow("token: Bearer in prose") << "login sent token: Bearer TB-SECRET and waited" << QStringList()
                                            << QStringList{"TB-SECRET", "Bearer"}
                                            << QStringList{"login sent token: ***", "and waited"};
    QTest::newRow("held secret written with entities") << "<p>密码a&amp;b&lt;9错误,cookie:SID=CK</p>" << QStringList{"a&b<9"}
                                                      << QStringList{"a&amp;b", "b&lt;9", "SID=CK"}
                                                      << QStringList{"<p>密码***错误"};
    QTest::newRow("held secret with a numeric entity") << "refused ab&#61;cd here" << QStringList{"ab=cd"}
                                                       << QStringList{"ab&#61;cd", "ab"} << QStringList{"refused", "here"};
    QTest::newRow("entity-escaped element in <pre>") << "<pre>&lt;password&gt;PRE-SECRET&lt;/password&gt;\n&lt;user&gt;anna&lt;/user&gt;</pre>"
                                                   << QStringList() << QStringList{"PRE-SECRET"}
                                                   << QStringList{"&lt;password&gt;***&lt;/password&gt;", "anna"};
    QTest::newRow("password in a URL") << "GET http://demo:UI-SECRET@10.0.0.5/api failed" << QStringList()
                                       << QStringList{"UI-SECRET"} << QStringList{"http://demo:***@10.0.0.5/api failed"};
    QTest::newRow("settings line with spacing") << "[login]\nuser = demo\nPassword = INI-SECRET\nport = 80" << QStringList()
                                                << QStringList{"INI-SECRET"} << QStringList{"user = demo", "Password = ***", "port = 80"};
    QTest::newRow("script object, bare names")
        << "<script>login({token: 'JS-SECRET', user: 'anna'}); f({password: \"JS2-SECRET\"}); g({ticket: JS3-SECRET, n: 1})</script>"
        << QStringList() << QStringList{"JS-SECRET", "JS2-SECRET", "JS3-SECRET"}
        << QStringList{"token: '***'", "user: 'anna'", "password: \"***\"", "n: 1"};
    QTest::newRow("pair inside an encoded parameter")
        << "GET https://h/cb?next=%2Fapi%3Ftoken%3DDP-SECRET%26user%3Danna&x=1" << QStringList()
        << QStringList{"DP-SECRET"} << QStringList{"%26user%3Danna&x=1"};
    QTest::newRow("held secret percent-encoded twice") << "GET https://h/cb?next=%2Fx%3Fnote%3Dab%253Dc%2526d&x=1"
                                                       << QStringList{"ab=c&d"} << QStringList{"ab%253Dc%2526d"}
                                                       << QStringList{"&x=1", "note%3D***"};
    QTest::newRow("held secret in JSON escapes and entities at once") << R"({"msg":"pw \u0026lt;k\u0026gt; refused)"
                                                                      << QStringList{"<k>"} << QStringList{"lt;k", "k\\u0026"}
                                                                      << QStringList{"refused"};
    QTest::newRow("held secret in a member's name, deep in a long list")
        << R"({"list":[{"id":1,"note":"a &amp; b"},{"id":2,"note":"50%"},{"rows":{"ab\u003dcd":3}}]})" << QStringList{"ab=cd"}
        << QStringList{"ab=cd", "ab\\u003dcd"} << QStringList{"a &amp; b", "50%"};
    QTest::newRow("ordinary text kept")
        << "password must have 8 characters; the token expires at 12:30, Basic settings" << QStringList()
        << QStringList() << QStringList{"password must have 8 characters; the token expires at 12:30, Basic settings"};
}

// Secrets never reach a viewer: by member name at any depth, and wherever a held one stands.
void TestOrderedJson::secretsMasked()
{
    QFETCH(QString, text);
    QFETCH(QStringList, held);
    QFETCH(QStringList, gone);
    QFETCH(QStringList, kept);
    const QString shown = Velmor::maskSecrets(text, held);
    for (const QString &g : gone)
        QVERIFY2(!shown.contains(g), qPrintable(shown));
    for (const QString &k : kept)
        QVERIFY2(shown.contains(k), qPrintable(shown));
    QCOMPARE(Velmor::maskSecrets(QString(), held), QString());
}

QTEST_GUILESS_MAIN(TestOrderedJson)
#include "tst_orderedjson.moc"
