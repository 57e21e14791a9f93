#pragma once
// XML plumbing shared by the package parts: the _xHHHH_ escapes of cell text, copying
// a part token by token, and rewriting a part while keeping what we do not handle.

#include <QBuffer>
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QXmlStreamAttributes>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <functional>

namespace QXlsx::detail {

class ReadBudget;

// Text that XML 1.0 cannot hold is written as _xHHHH_; an underscore that would read as
// the start of such an escape is written as _x005F_.
QString encodeEscapes(const QString &text);
QString decodeEscapes(const QString &text);
// False when the text holds a character that XML 1.0 cannot carry.
bool isXmlText(const QString &text);

// A reader of a part's bytes that decodes them as it goes: handed the bytes whole, the
// reader first decodes all of them, twice the part's size at once and the time it takes,
// however early the part is refused. Never deleted through a QXmlStreamReader pointer:
// that destructor is not virtual.
class PartReader : public QXmlStreamReader
{
public:
    explicit PartReader(const QByteArray &xml)
    {
        m_buffer.setData(xml);
        m_buffer.open(QIODevice::ReadOnly);
        setDevice(&m_buffer);
    }

private:
    QBuffer m_buffer;
};

// A reader that refuses documents declaring entities (no part of a package has one).
bool nextToken(QXmlStreamReader &reader);
QString parseError(const QXmlStreamReader &reader);
// Advances to the next start element, keeping `path` as the local names of the open elements,
// the new one last; false at the end of the part or on an error.
bool nextStartElement(QXmlStreamReader &reader, QStringList &path);

// Text of the current element's `t` descendants that belong to the string itself
// (rich-text runs joined, phonetic runs left out); leaves the reader on the end element.
// Every element inside takes an item of `budget`; a text longer than a cell holds is an error.
QString readStringItem(QXmlStreamReader &reader, ReadBudget *budget);

// The relationships namespace, transitional or strict.
bool isRelationshipNamespace(QStringView uri);
// An OOXML boolean: "1" or "true"; an absent value counts as `absent`.
bool isTrueValue(QStringView value, bool absent = false);

// The attributes as values of their own, kept by qualified name and value. What the
// reader hands out shares its whole text buffer: each set kept that way held a buffer of
// its own, so a million small records took gigabytes.
QXmlStreamAttributes ownedAttributes(const QXmlStreamAttributes &attributes);
void setAttribute(QXmlStreamAttributes &attributes, const QString &qualifiedName, const QString &value);
void removeAttribute(QXmlStreamAttributes &attributes, const QString &name);
QString attribute(const QXmlStreamAttributes &attributes, const QString &name);

// Called for each copied element: may change its attributes, or return false to drop it.
using ElementFilter = std::function<bool(const QXmlStreamReader &reader, QXmlStreamAttributes &attributes)>;

// Writes the reader's current start element (names as they stood, namespace declarations kept).
void writeStartElement(QXmlStreamWriter &writer, const QXmlStreamReader &reader, const QXmlStreamAttributes &attributes);
// Copies the element the reader stands on, with everything inside it.
void copyElement(QXmlStreamReader &reader, QXmlStreamWriter &writer, const ElementFilter &filter = {});

// Copies a part and replaces or adds the root's children that it owns. Owned children
// are written where the schema puts them: in place, or before the first later sibling.
class PartRewriter
{
public:
    // reader is null when the part had no such child; otherwise it stands on the child's
    // start element and the writer must consume it.
    using ChildWriter = std::function<void(QXmlStreamReader *reader, QXmlStreamWriter &writer)>;

    explicit PartRewriter(QStringList childOrder);
    void own(const QString &localName, ChildWriter writer);
    void setFilter(ElementFilter filter) { m_filter = std::move(filter); }

    // Qualified name of a new element in the root's namespace.
    QString name(const QString &localName) const;
    QString rootPrefix() const { return m_prefix; }

    bool rewrite(const QByteArray &in, QByteArray *out, QString *error);

private:
    void writeOwnedBefore(int orderIndex, QXmlStreamWriter &writer);

    QStringList m_order;
    QStringList m_owned;
    QHash<QString, ChildWriter> m_writers;
    QHash<QString, bool> m_done;
    ElementFilter m_filter;
    QString m_prefix;
};

} // namespace QXlsx::detail
