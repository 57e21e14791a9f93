#pragma once
// What a local run record must look like (packing's packages.json, sorting's sortRecord.json,
// the inbound and outbound records): the JSON type of the document and of each member,
// down through arrays and objects. Every record reader checks a file against its shape
// before it takes anything from it, so JSON that is no such record (another program's
// file, another page's record) is refused as a damaged file is, instead of being read as
// an empty record and then written over.

#include <QJsonValue>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

class QByteArray;
class QJsonDocument;

class RecordShape
{
public:
    enum class Type {
        Text,
        Key,           // a text that is not blank: the number a record or entry is known by
        Whole,         // a whole number within int range
        Count,         // a whole number within int range, 0 or more
        WholeOrDigits, // a whole number, or a text that reads as one
        Boolean,
        Object,
        Array
    };

    static RecordShape text() { return RecordShape(Type::Text); }
    static RecordShape key() { return RecordShape(Type::Key); }
    static RecordShape whole() { return RecordShape(Type::Whole); }
    static RecordShape count() { return RecordShape(Type::Count); }
    static RecordShape wholeOrDigits() { return RecordShape(Type::WholeOrDigits); }
    static RecordShape boolean() { return RecordShape(Type::Boolean); }
    static RecordShape object() { return RecordShape(Type::Object); }
    static RecordShape arrayOf(const RecordShape &items);
    // The pack JSON object (packModelToJson) in which records keep a pack; all members optional.
    static RecordShape pack();

    // Members of an object: a required one must be there; any other has its shape when it is.
    // A member named again replaces the earlier one.
    RecordShape &required(const QString &name, const RecordShape &shape) { return member(name, shape, true); }
    RecordShape &optional(const QString &name, const RecordShape &shape) { return member(name, shape, false); }
    // A whole-number member that may not exceed another of the same object (pieces sorted
    // of the pieces there are): a larger value is a damaged record, not a count to trust.
    RecordShape &atMost(const QString &name, const QString &limit);

    // Empty when `value` has this shape; otherwise the first place that differs and how,
    // as a reader can be told ("instorePackes[2].packNo 应为非空文本").
    QString mismatch(const QJsonValue &value) const;

    // A record's bytes: JSON within the nesting bound whose document has `shape`. False,
    // with the parser's or the shape's error text, otherwise; `doc` is set on success only.
    static bool read(const QByteArray &bytes, const RecordShape &shape, QJsonDocument *doc, QString *error);

private:
    explicit RecordShape(Type type) : m_type(type) {}
    RecordShape &member(const QString &name, const RecordShape &shape, bool required);
    bool check(const QJsonValue &value, QString *where, QString *wrong) const;

    struct Member
    {
        QString name;
        std::shared_ptr<const RecordShape> shape;
        bool required = false;
    };
    Type m_type;
    std::vector<Member> m_members;
    std::vector<std::pair<QString, QString>> m_bounds; // member, the member it may not exceed
    std::shared_ptr<const RecordShape> m_items;
};
