#pragma once
// Damaged copies of a UTF-8 fixture, as readers meet them from outside: a stray byte after a
// Chinese value, a character cut in half (an ERP that cuts fields by bytes), a byte-order
// mark before a stray byte, the fixture in GB18030 with a stray byte; and the same fixture
// written in GB18030 throughout under its UTF-8 declaration, as older tools wrote it.

#include <QByteArray>
#include <QString>
#include <QTest>
#include <QTextCodec>
#include <QVector>

namespace velmor::test {

struct DamagedCopy
{
    const char *name;
    QByteArray bytes;
    int line;   // where the damage stands, from 1
    bool inGb18030 = false; // damaged GB18030, which no UTF-8 check sees
};

inline QByteArray gb18030Copy(const QByteArray &utf8)
{
    return QTextCodec::codecForName("GB18030")->fromUnicode(QString::fromUtf8(utf8));
}

// `utf8` holds `text` (Chinese) once; each copy is damaged just there.
inline QVector<DamagedCopy> damagedUtf8Copies(const QByteArray &utf8, const QString &text)
{
    const QByteArray value = text.toUtf8();
    const int at = utf8.indexOf(value);
    if (at < 0)
        qFatal("the fixture does not hold the text to damage");
    const int end = at + value.size();
    const int line = utf8.left(at).count('\n') + 1;
    QByteArray stray = utf8;
    stray.insert(end, '\xFF');
    QByteArray cut = utf8;
    cut.remove(end - 1, 1);
    // 0xFF is no byte of GB18030; the copy holds no sequence that reads as UTF-8.
    QByteArray gb18030 = gb18030Copy(utf8);
    const QByteArray gbValue = gb18030Copy(value);
    gb18030.insert(gb18030.indexOf(gbValue) + gbValue.size(), '\xFF');
    return {{"one damaged byte", stray, line},
            {"a cut character", cut, line},
            {"BOM + damaged byte", "\xEF\xBB\xBF" + stray, line},
            {"GB18030 with a damaged byte", gb18030, line, true}};
}

struct ShortValueDamage
{
    QByteArray name; // "暖白, flipped bit"
    QByteArray bytes;
    int line;
};

// Short values (two to four characters), the only Chinese of a file as label settings and
// small orders hold it, each with one damage: a stray 0xFF, a stray 0x80 in place of a
// character's first byte, a flipped bit in a continuation byte, a character cut in half.
// Read as GB18030 such bytes often give text (暖白 → 鏆昼櫧): every one must be refused.
// `fixture` holds "%1" once, where the value goes.
inline QVector<ShortValueDamage> shortValueDamages(const QByteArray &fixture)
{
    static const char *const values[] = {"暖白", "模板", "侧板", "左板", "柜体", "门板",
                                         "背板", "暖白色", "左侧板", "欧式门板", "转角地柜", "抽屉面板"};
    const int at = fixture.indexOf("%1");
    if (at < 0)
        qFatal("the fixture holds no place for the value");
    const int line = fixture.left(at).count('\n') + 1;
    QVector<ShortValueDamage> damages;
    for (const char *value : values) {
        const QByteArray utf8(value);
        QByteArray stray = utf8;
        stray.insert(3, '\xFF');
        QByteArray lead = utf8;
        lead[utf8.size() - 3] = '\x80';
        QByteArray flipped = utf8;
        flipped[2] = char(flipped.at(2) ^ 0x40);
        QByteArray cut = utf8;
        cut.remove(2, 1);
        const std::pair<const char *, QByteArray> kinds[] = {
            {"0xFF", stray}, {"0x80", lead}, {"flipped bit", flipped}, {"cut character", cut}};
        for (const auto &[kind, damaged] : kinds)
            damages.append({utf8 + ", " + kind, QByteArray(fixture).replace("%1", damaged), line});
    }
    return damages;
}

// The text a reader gives for damage on `line`.
inline QString damagedLineText(int line)
{
    return QStringLiteral("第%1行的文字编码无法识别").arg(line);
}

} // namespace velmor::test
