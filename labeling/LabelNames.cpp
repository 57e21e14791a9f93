// Label and folder names from patterns such as "{mater}-{color}/{name}_{no:3}".
#include "LabelingAPI.h"

#include "HostBridge.h"
#include "LabelConfigManager.h"
#include "common/SafePath.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonValue>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace {

// A value from outside stays one path component: a "/" in a name comes only from the pattern.
QString safe(const QString &value)
{
    return velmor::sanitizePathComponent(value);
}

// Six significant digits with no trailing zeros: 18.0 gives "18" and 2440.5 gives "2440.5", while
// 1234567 turns into "1.23457e+06".
QString number(double value)
{
    return QString::number(value, 'g', 6);
}

// A missing key and a value that is not a JSON string both give an empty string, so the token
// vanishes from the name. A number stored under a text key is not converted to its digits.
QString text(const QJsonObject &data, const char *key)
{
    const QJsonValue v = data.value(QLatin1String(key));
    return v.isString() ? safe(v.toString()) : QString();
}

// Strings are not parsed: "18" in quotes reads as 0, and the name then shows "0".
double real(const QJsonObject &data, const char *key)
{
    const QJsonValue v = data.value(QLatin1String(key));
    return v.isDouble() ? v.toDouble() : 0.0;
}

qint64 integer(const QJsonObject &data, const char *key)
{
    const QJsonValue v = data.value(QLatin1String(key));
    if (!v.isDouble())
        return 0;
    const double d = v.toDouble();
    // A double holds whole numbers exactly up to about 9.007e15, so within this bound the cast
    // loses nothing. Fractions, infinities and larger values count as 0; 2.5 gives 0, not 2.
    if (!std::isfinite(d) || std::floor(d) != d || std::fabs(d) > 9.0e15)
        return 0;
    return qint64(d);
}

// "{token:n}": the first match sets the width for every match of the token.
void expandNumbered(QString &out, const QString &token, qint64 value)
{
    // The digits may be absent, so "{no:}" matches too, but the colon is required: a bare "{no}"
    // has to be rewritten before it gets here.
    const QRegularExpression form(QStringLiteral("\\{") + QRegularExpression::escape(token) + QStringLiteral(":(\\d*)\\}"));
    const QRegularExpressionMatch first = form.match(out);
    if (!first.hasMatch())
        return;
    // An empty or overflowing width converts to 0, meaning no padding. The cap stops a pattern
    // from asking for an enormous name.
    const int width = std::min(first.captured(1).toInt(), 1024);
    // With value 7, "{no:3}" becomes "007", and "{no:3}-{no:5}" becomes "007-007". The width is a
    // minimum: 1234 in "{no:3}" stays "1234".
    out.replace(form, QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0')));
}

// The time is a dynamic property on the application object, so names built while it stays
// unchanged carry the same time. Without an application or a usable property the result is an
// invalid QDateTime, which callers must test for.
QDateTime exportTime()
{
    const QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return QDateTime();
    const QVariant v = app->property("CurExportTime");
    if (!v.isValid() || !v.canConvert<QDateTime>())
        return QDateTime();
    return v.toDateTime();
}

// One pass handles one distinct token: the replace below swaps all identical copies, and a token
// with another format waits for the next pass. At 14:05, "{time:HH}{time:mm}" becomes "1405" after
// two passes. The C locale keeps month and day names the same on every machine, and an invalid
// time removes the token.
void expandTime(QString &out)
{
    static const QRegularExpression token(QStringLiteral("\\{time:([^}]*)\\}"));
    const QDateTime time = exportTime();
    for (;;) {
        const QRegularExpressionMatch m = token.match(out);
        if (!m.hasMatch())
            return;
        // Each pass removes at least one closing brace: a format cannot hold one, so neither
        // can its result.
        const QString value = time.isValid() ? QLocale::c().toString(time, m.captured(1)) : QString();
        out.replace(m.captured(0), value);
    }
}

void expandUtilisation(QString &out, double userate)
{
    if (!out.contains(QLatin1String("{utilize:")))
        return;
    static const QRegularExpression token(QStringLiteral("\\{utilize:(\\d+)%\\}"));
    const QRegularExpressionMatch m = token.match(out);
    if (!m.hasMatch())
        return;
    const QString digits = m.captured(1);
    // The user rate is a fraction and the threshold a percentage. For "{utilize:80%}", 0.85 gives
    // 85 and takes the "at least" wording, 0.79 gives 79 and takes the "less than" wording;
    // exactly 80 counts as reached.
    const double threshold = digits.toDouble();
    const QString value = userate * 100 >= threshold ? QStringLiteral("利用率大于等于%1%").arg(digits)
                                                      : QStringLiteral("利用率少于%1%").arg(digits);
    out.replace(m.captured(0), value);
}

// Selects the tokens that only one kind of name knows: the index and batch number for labels, the
// user rate group for PDF folders. In the other kind these tokens stay in the text as written.
enum class NameKind { Label, PdfFolder };

// The replacements run one after another on the same string, so a later step also sees what
// earlier ones inserted. Keep that in mind when adding a token or moving a line.
QString expandRecord(const QString &pattern, const QJsonObject &data, NameKind kind)
{
    QString out = pattern;
    out.replace(QLatin1String("{mater}"), text(data, "Mater"));
    out.replace(QLatin1String("{color}"), text(data, "Color"));
    out.replace(QLatin1String("{thick}"), number(real(data, "Thickness")));
    out.replace(QLatin1String("{length}"), number(real(data, "Length")));
    out.replace(QLatin1String("{width}"), number(real(data, "Width")));
    out.replace(QLatin1String("{face:z,f}"), text(data, "Face"));
    out.replace(QLatin1String("{station}"), text(data, "Station"));
    out.replace(QLatin1String("{ID}"), text(data, "ID"));
    out.replace(QLatin1String("{name}"), text(data, "Name"));
    // The short forms are turned into numbered ones with a default width, which must happen before
    // the expandNumbered calls below. For 7, "{no}" ends as "07" and "{autono}" as "007".
    out.replace(QLatin1String("{no}"), QLatin1String("{no:2}"));
    out.replace(QLatin1String("{autono}"), QLatin1String("{autono:3}"));
    out.replace(QLatin1String("{bno}"), QLatin1String("{bno:2}"));
    out.replace(QLatin1String("{sno}"), QLatin1String("{sno:3}"));
    // The plain index is written without padding; "{index:3}" is left for the numbered step
    // further down.
    if (kind == NameKind::Label)
        out.replace(QLatin1String("{index}"), QString::number(integer(data, "index")));
    else
        out.replace(QLatin1String("{UserateGroupNo}"), text(data, "UserateGroupNo"));

    expandNumbered(out, QStringLiteral("autono"), integer(data, "AutoNo"));
    expandNumbered(out, QStringLiteral("no"), integer(data, "No"));
    expandNumbered(out, QStringLiteral("bno"), integer(data, "BNo"));
    expandNumbered(out, QStringLiteral("sno"), integer(data, "StationNo"));
    // This token has no short form, so "{machingNo}" without a colon stays in the name.
    expandNumbered(out, QStringLiteral("machingNo"), integer(data, "MachingNo"));
    expandTime(out);
    expandUtilisation(out, real(data, "Userate"));
    if (kind == NameKind::Label) {
        expandNumbered(out, QStringLiteral("index"), integer(data, "index"));
        out.replace(QLatin1String("{batchno}"), text(data, "BatchNo"));
    }
    return out;
}

} // namespace

QString LABELAPI_GetLabelName(QString machine, QJsonObject &data)
{
    const QString pattern = LabelConfigManager::instance()->get(machine)->get_LabelNameFormat();
    return expandRecord(pattern, data, NameKind::Label);
}

// Unlike the label name, the pattern comes from the caller, and the machine's configuration is not
// consulted.
QString LABELAPI_GetLabelPDFDirName(QString pattern, QString machine, QJsonObject &data)
{
    Q_UNUSED(machine)
    return expandRecord(pattern, data, NameKind::PdfFolder);
}

// Fills the machine's label name pattern from a panel object instead of a JSON record. It knows
// fewer tokens: numbering, station, index, batch and utilisation tokens remain as literal text. A
// null panel returns the pattern unexpanded.
QString LABELAPI_GetLabelDirName(QString machine, QSharedPointer<PRODENTITY::CPanel> panel)
{
    QString out = LabelConfigManager::instance()->get(machine)->get_LabelNameFormat();
    if (!panel)
        return out;
    out.replace(QLatin1String("{mater}"), safe(panel->get_BasicMaterial()));
    out.replace(QLatin1String("{color}"), safe(panel->get_Material()));
    out.replace(QLatin1String("{thick}"), number(panel->get_Thickness()));
    out.replace(QLatin1String("{length}"), number(panel->get_Length()));
    out.replace(QLatin1String("{width}"), number(panel->get_Width()));
    out.replace(QLatin1String("{face:z,f}"), QString::number(panel->get_Face()));
    out.replace(QLatin1String("{ID}"), safe(panel->get_ID()));
    out.replace(QLatin1String("{name}"), safe(panel->get_Name()));
    expandTime(out);
    return out;
}

// Joins the expanded name and the machine's label format with a dot. An empty result means the
// flag was off, not that something failed.
QString getLabelRelativePath(QSharedPointer<PRODENTITY::CPanel> panel, QString machine, bool flag)
{
    if (!flag)
        return QString();
    return LABELAPI_GetLabelDirName(machine, panel) + QLatin1Char('.')
        + LabelConfigManager::instance()->get(machine)->get_LableFormat();
}
