/*
 * Holds the expected form of a JSON record as a tree of shapes and checks documents against it.
 * The builder methods fill the tree, mismatch() walks value and tree down together through
 * check(), and read() puts the parsing in front. The walk stops at the first failure: the level
 * that fails writes the message with its place left open, and the levels above put their member
 * name or index in front of that place as they return. Members that the shape does not name are
 * let through.
 */
#include "RecordShape.h"

#include "common/NestingDepth.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace {

// The context must stay the same as in the QT_TRANSLATE_NOOP marks below, or the type names are
// not found in the translation.
QString tr(const char *text)
{
    return QCoreApplication::translate("RecordShape", text);
}

// JSON numbers arrive as doubles, so 3.0 passes while 3.5 and 2147483648 fail. The range test is
// what lets check() use toInt() without losing a value.
bool isWhole(const QJsonValue &value)
{
    if (!value.isDouble())
        return false;
    const double d = value.toDouble();
    return std::isfinite(d) && std::floor(d) == d && d >= std::numeric_limits<int>::min()
           && d <= std::numeric_limits<int>::max();
}

// Returns the untranslated text, since the macro only marks it; check() translates it when a
// message is built.
const char *typeName(RecordShape::Type type)
{
    switch (type) {
    case RecordShape::Type::Text: return QT_TRANSLATE_NOOP("RecordShape", "文本");
    case RecordShape::Type::Key: return QT_TRANSLATE_NOOP("RecordShape", "非空文本");
    case RecordShape::Type::Whole: return QT_TRANSLATE_NOOP("RecordShape", "整数");
    case RecordShape::Type::Count: return QT_TRANSLATE_NOOP("RecordShape", "非负整数");
    case RecordShape::Type::WholeOrDigits: return QT_TRANSLATE_NOOP("RecordShape", "整数");
    case RecordShape::Type::Boolean: return QT_TRANSLATE_NOOP("RecordShape", "布尔值");
    case RecordShape::Type::Object: return QT_TRANSLATE_NOOP("RecordShape", "对象");
    case RecordShape::Type::Array: return QT_TRANSLATE_NOOP("RecordShape", "数组");
    }
    return "";
}

// Looks at the value itself only; what lies inside an object or array is left to check().
bool fits(RecordShape::Type type, const QJsonValue &value)
{
    switch (type) {
    case RecordShape::Type::Text: return value.isString();
    case RecordShape::Type::Key: return value.isString() && !value.toString().trimmed().isEmpty();
    case RecordShape::Type::Whole: return isWhole(value);
    case RecordShape::Type::Count: return isWhole(value) && value.toDouble() >= 0;
    case RecordShape::Type::WholeOrDigits:
        if (value.isString()) {
            bool ok = false;
            // Base 10 is fixed, so "007" reads as 7, while "0x1F", an empty text and a number
            // beyond int range are refused.
            value.toString().toInt(&ok, 10);
            return ok;
        }
        return isWhole(value);
    case RecordShape::Type::Boolean: return value.isBool();
    case RecordShape::Type::Object: return value.isObject();
    case RecordShape::Type::Array: return value.isArray();
    }
    return false;
}

} // namespace

RecordShape RecordShape::arrayOf(const RecordShape &items)
{
    RecordShape shape(Type::Array);
    // The item shape is copied, so later changes to `items` do not reach this array.
    shape.m_items = std::make_shared<const RecordShape>(items);
    return shape;
}

RecordShape RecordShape::pack()
{
    // A pack may lack partItems altogether, but each entry in it must have both of these members.
    RecordShape item = object();
    item.required(QStringLiteral("partID"), text()).required(QStringLiteral("partNum"), whole());
    RecordShape shape = object();
    // Optional covers absence only: a member that is there as null is not a text and fails.
    for (const char *name : {"packID", "packNo", "diyPackType", "storeArea", "deliveryID", "packDate", "packUserCode",
                             "packUserName", "storeDate", "storeUserCode", "storeUserName", "creatorName",
                             "operateUserCode", "operateUserName", "factoryOrderCode"})
        shape.optional(QLatin1String(name), text());
    for (const char *name : {"packType", "packState", "packQty", "packConfirm"})
        shape.optional(QLatin1String(name), whole());
    shape.optional(QStringLiteral("packSeq"), wholeOrDigits())
        .optional(QStringLiteral("isDelete"), boolean())
        .optional(QStringLiteral("partItems"), arrayOf(item));
    return shape;
}

RecordShape &RecordShape::member(const QString &name, const RecordShape &shape, bool required)
{
    // check() looks at members only for the Object type, so on any other shape they would have no
    // effect.
    Q_ASSERT(m_type == Type::Object);
    // A shared, constant copy: the caller may pass a temporary, and copies of the outer shape can
    // share it because it never changes.
    auto held = std::make_shared<const RecordShape>(shape);
    for (Member &m : m_members) {
        if (m.name == name) {
            m.shape = held;
            m.required = required;
            return *this;
        }
    }
    m_members.push_back(Member{name, held, required});
    return *this;
}

RecordShape &RecordShape::atMost(const QString &name, const QString &limit)
{
    Q_ASSERT(m_type == Type::Object);
    // Only the names are kept. Neither needs to be declared as a member, and the numbers are
    // compared in check().
    m_bounds.emplace_back(name, limit);
    return *this;
}

QString RecordShape::mismatch(const QJsonValue &value) const
{
    QString where;
    QString wrong;
    if (check(value, &where, &wrong))
        return QString();
    // The message still has its %1 for the place. A failure at the root leaves the place empty, so
    // a general word is filled in.
    return wrong.arg(where.isEmpty() ? tr("内容") : where);
}

// The place is put together on the way out of a failure only: a record of 20,000 entries
// that fits builds no text.
bool RecordShape::check(const QJsonValue &value, QString *where, QString *wrong) const
{
    // The message's %1 is replaced by the text "%1" itself, which keeps the marker open for
    // mismatch() while %2 takes the type name.
    if (!fits(m_type, value)) {
        *wrong = tr("记录文件格式错误：%1 应为%2").arg(QStringLiteral("%1"), tr(typeName(m_type)));
        return false;
    }
    if (m_type == Type::Object) {
        const QJsonObject object = value.toObject();
        for (const Member &m : m_members) {
            const auto found = object.constFind(m.name);
            if (found == object.constEnd()) {
                if (!m.required)
                    continue;
                *where = m.name;
                *wrong = tr("记录文件格式错误：缺少 %1");
                return false;
            }
            // For a bad packNo in the third pack the place grows from "packNo" to "[2].packNo" to
            // "instorePackes[2].packNo": a dot goes before a name, but none before an index or an
            // empty place.
            if (!m.shape->check(found.value(), where, wrong)) {
                *where = where->isEmpty() || where->startsWith(QLatin1Char('[')) ? m.name + *where
                                                                                   : m.name + QLatin1Char('.') + *where;
                return false;
            }
        }
        // Runs once all members fit. A pair is skipped when either number is missing or not whole,
        // and equal numbers pass: 5 of 5 is accepted, 6 of 5 is refused.
        for (const auto &[name, limit] : m_bounds) {
            const QJsonValue value = object.value(name);
            const QJsonValue most = object.value(limit);
            if (isWhole(value) && isWhole(most) && value.toInt() > most.toInt()) {
                *where = name;
                *wrong = tr("记录文件格式错误：%1（%2）大于 %3（%4）")
                             .arg(QStringLiteral("%1"), QString::number(value.toInt()), limit,
                                  QString::number(most.toInt()));
                return false;
            }
        }
    } else if (m_type == Type::Array && m_items) {
        const QJsonArray array = value.toArray();
        for (int i = 0; i < array.size(); ++i) {
            if (!m_items->check(array.at(i), where, wrong)) {
                const QString index = QStringLiteral("[%1]").arg(i);
                *where = where->isEmpty() || where->startsWith(QLatin1Char('[')) ? index + *where
                                                                                   : index + QLatin1Char('.') + *where;
                return false;
            }
        }
    }
    return true;
}

bool RecordShape::read(const QByteArray &bytes, const RecordShape &shape, QJsonDocument *doc, QString *error)
{
    QJsonParseError parseError;
    // Parsed into a local document, so the caller's `doc` stays as it was on either failure below.
    const QJsonDocument parsed = velmor::jsonFromOutside(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = parseError.errorString();
        return false;
    }
    // Shapes check values, not documents, so the root is wrapped as the array or object it is.
    const QJsonValue root = parsed.isArray() ? QJsonValue(parsed.array()) : QJsonValue(parsed.object());
    const QString wrong = shape.mismatch(root);
    if (!wrong.isEmpty()) {
        *error = wrong;
        return false;
    }
    *doc = parsed;
    return true;
}
