#pragma once
// The zip package: its parts, content types and relationships.

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QXmlStreamAttributes>

namespace QXlsx::detail {

class ReadBudget;

struct Relationship
{
    QString id;
    QString type;
    QString target;
    QXmlStreamAttributes extra; // TargetMode and anything else, kept as it was
};

class Relationships
{
public:
    bool parse(const QByteArray &xml, QString *error, ReadBudget *budget = nullptr);
    QByteArray toXml() const;

    const QVector<Relationship> &items() const { return m_items; }
    const Relationship *byId(const QString &id) const;
    // First relationship whose type ends with "/" + kind ("worksheet", "styles"...).
    const Relationship *byKind(const QString &kind) const;
    QString add(const QString &type, const QString &target);
    void remove(const QString &id);

private:
    void index();

    QVector<Relationship> m_items;
    QHash<QString, int> m_byId; // first of each id, as a scan would find it
};

class ContentTypes
{
public:
    bool parse(const QByteArray &xml, QString *error, ReadBudget *budget = nullptr);
    QByteArray toXml() const;

    void addOverride(const QString &partName, const QString &contentType);
    void removeOverride(const QString &partName);

private:
    QVector<QXmlStreamAttributes> m_defaults;
    QVector<QXmlStreamAttributes> m_overrides;
    // Removed overrides keep their place (left out when written), so that the index holds.
    QSet<int> m_removedOverrides;
    QMultiHash<QString, int> m_overrideOf; // case-folded part name -> place
};

// Part names here have no leading slash ("xl/workbook.xml").
class Package
{
public:
    // Every unpacked byte counts against the workbook's budget.
    bool read(const QString &path, ReadBudget *budget, QString *error);
    static bool write(const QStringList &names, const QHash<QString, QByteArray> &parts, QByteArray *zip,
                      QString *error);

    const QStringList &names() const { return m_names; }
    const QHash<QString, QByteArray> &parts() const { return m_parts; }
    // The stored name of a part, found without regard to case; empty when absent.
    QString find(const QString &name) const;

    // Target of a relationship of `source` as a part name.
    static QString resolve(const QString &source, const QString &target);
    // "xl/worksheets/sheet1.xml" -> "xl/worksheets/_rels/sheet1.xml.rels"
    static QString relationshipsOf(const QString &part);

private:
    QStringList m_names;
    QHash<QString, QByteArray> m_parts;
    QHash<QString, QString> m_folded; // case-folded name -> first stored name of that spelling
};

} // namespace QXlsx::detail
