/*
 * Opens a workbook package, keeps its sheets, defined names, styles and shared strings in memory,
 * and writes a changed copy to another file. Loading reads the workbook's structure at once but
 * parses a sheet when it is first selected or used, with one budget charged throughout. Edits go
 * to the current worksheet's model, while copying and deleting sheets also adjust relationships,
 * defined names and tab indexes and mark the structure as changed. Saving starts from the parts as
 * they were read and replaces those that a change touches. Failures return false or an empty
 * result and leave their text in one shared error string.
 */
#include "xlsxdocument.h"
#include "xlsxbudget_p.h"
#include "common/XmlText.h"
#include "xlsxpackage_p.h"
#include "xlsxstyles_p.h"
#include "xlsxworksheet_p.h"
#include "xlsxxml_p.h"

#include "common/AtomicFile.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <vector>

Q_LOGGING_CATEGORY(lcXlsx, "velmor.xlsx")

namespace QXlsx {

using namespace detail;

namespace {

const QString RelationshipNs = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString WorksheetType = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml");
const QString StylesType = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml");

// Why a sheet name cannot be used; empty when it can.
QString sheetNameProblem(const QString &name)
{
    if (name.isEmpty() || name.size() > 31)
        return QStringLiteral("a sheet name has 1 to 31 characters");
    for (QChar c : name) {
        if (QStringLiteral("[]:*?/\\").contains(c))
            return QStringLiteral("a sheet name holds none of []:*?/\\");
    }
    // An apostrophe delimits a quoted sheet name in a formula, so one at either end would be read
    // as the delimiter.
    if (name.startsWith(u'\'') || name.endsWith(u'\''))
        return QStringLiteral("a sheet name neither starts nor ends with an apostrophe");
    for (QChar c : name) {
        // Tabs and line breaks are refused here too, although XML text may hold them.
        if (c.unicode() < 0x20)
            return QStringLiteral("a sheet name holds no control characters");
    }
    if (!isXmlText(name))
        return QStringLiteral("a sheet name holds only characters a workbook can store");
    return QString();
}

// Quotes the name whether or not it needs it, which spares a check for blanks and digits. Inner
// apostrophes are doubled: Bob's list becomes 'Bob''s list'.
QString quotedSheetName(const QString &name)
{
    QString escaped = name;
    escaped.replace(u'\'', QLatin1String("''"));
    return u'\'' + escaped + u'\'';
}

// Characters a sheet name can have in a formula without quotes. Anything else ends the name in
// renameSheetReferences().
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'.' || c.unicode() > 127;
}

// Replaces the sheet part of references to `sheet` ("sheet1!$A$1", "'my sheet'!A1") by `replacement`.
QString renameSheetReferences(const QString &formula, const QString &sheet, const QString &replacement)
{
    // One pass over the formula with three kinds of token: text in double quotes, names in
    // apostrophes, and bare names. A name counts as a sheet only when "!" follows directly, so a
    // function or defined name spelled like the sheet stays. With sheet "Sheet1" and replacement
    // "'Copy'", "sheet1!$A$1" becomes "'Copy'!$A$1".
    QString out;
    const int n = formula.size();
    int i = 0;
    while (i < n) {
        const QChar c = formula[i];
        if (c == u'"') {
            int j = i + 1;
            while (j < n) {
                if (formula[j] == u'"') {
                    // A doubled quote is a quote inside the text, not its end; stopping here would
                    // treat the rest of the text as formula.
                    if (j + 1 < n && formula[j + 1] == u'"') {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // Text is copied unchanged, so a sheet name inside it is not renamed. When the closing
            // quote is missing, j equals n and qMin keeps the copy within the formula.
            out += formula.midRef(i, qMin(j + 1, n) - i);
            i = j + 1;
        } else if (c == u'\'') {
            QString name;
            int j = i + 1;
            while (j < n) {
                if (formula[j] == u'\'') {
                    if (j + 1 < n && formula[j + 1] == u'\'') {
                        name += u'\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                name += formula[j++];
            }
            // The comparison uses the name with its doubled apostrophes undone, whereas the other
            // branch copies the original characters, so a name that does not match keeps its
            // quoting.
            if (j + 1 < n && formula[j + 1] == u'!' && name.compare(sheet, Qt::CaseInsensitive) == 0) {
                out += replacement + u'!';
                i = j + 2;
            } else {
                out += formula.midRef(i, qMin(j + 1, n) - i);
                i = j + 1;
            }
        } else if (isNameChar(c)) {
            int j = i;
            while (j < n && isNameChar(formula[j]))
                ++j;
            const QStringRef name = formula.midRef(i, j - i);
            // The whole run of name characters is compared, so renaming "List" leaves "MyList!A1"
            // alone.
            if (j < n && formula[j] == u'!' && name.compare(sheet, Qt::CaseInsensitive) == 0) {
                out += replacement + u'!';
                i = j + 1;
            } else {
                out += name;
                i = j;
            }
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

} // namespace

// Named: the document's private part, which has linkage, holds these.
namespace detail {
// A name defined in the workbook, kept as the attributes it was read with plus its text.
// Attributes this code does not interpret are therefore written back on saving.
struct DefinedName
{
    QXmlStreamAttributes attributes;
    QString text;

    // Index of the sheet the name belongs to, counted in workbook order, or -1 for a name of the
    // whole workbook. It is a position and not a sheetId, so it has to move when an earlier sheet
    // is deleted.
    int localSheetId() const
    {
        bool ok = false;
        const int id = attribute(attributes, QStringLiteral("localSheetId")).toInt(&ok);
        return ok ? id : -1;
    }
    void setLocalSheetId(int id) { setAttribute(attributes, QStringLiteral("localSheetId"), QString::number(id)); }
};

} // namespace detail

using detail::DefinedName;

// All state of one document. Worksheets hold the address of `error` and sheet models are given the
// address of `styles`, so the object has to stay where it is while they live; Document keeps it on
// the heap.
class DocumentPrivate
{
public:
    // One entry of the workbook's sheet list, in tab order. Chart and dialog sheets have entries
    // too, because activeTab, firstSheet and localSheetId count them.
    struct Sheet
    {
        QString name;
        QXmlStreamAttributes attributes; // of the workbook's sheet element, name and id as written
        QXmlStreamNamespaceDeclarations namespaces;
        int sheetId = 0;
        QString relationshipId;
        QString partName;
        std::unique_ptr<Worksheet> worksheet; // null for chart and dialog sheets
        // Made by copySheet(): the package as read has no part for it, and its entry is written
        // from the fields above instead of `attributes`.
        bool isNew = false;

        // A missing state means visible. A copy has no attributes, so it is visible even when its
        // source is hidden.
        bool isVisible() const
        {
            const QString state = attribute(attributes, QStringLiteral("state"));
            return state.isEmpty() || state == QLatin1String("visible");
        }
    };

    bool load(const QString &path);
    bool loadWorkbook(QString *error);
    bool loadSharedStrings(QString *error);
    // Sheets are read when first asked for, so a workbook costs only the sheet used.
    bool ensureParsed(Sheet &sheet);
    // Why a failure happened: the budget's words when it was spent, else `why`.
    QString reason(const QString &why) const { return budget.exceeded() ? budget.message() : why; }
    // By name in constant time (a workbook may hold tens of thousands of sheets): the
    // exact name first, then the name in any case, as the workbook's own lookup does.
    int indexOf(const QString &name) const;
    // To be called after any change to `sheets`; otherwise indexOf() would answer with positions
    // from before the change.
    void sheetsChanged() { sheetIndexStale = true; }
    // Returns false so that callers can report and leave in one statement. It is const, with
    // `error` mutable, because save() and other const methods report through it as well.
    bool fail(const QString &text) const
    {
        error = text;
        return false;
    }
    // A failed read: what it was refused for is kept beside the text.
    bool failRead(const QString &text, Document::ReadError kind = Document::ReadError::Malformed) const
    {
        // The order matters. Spent bytes also set exceeded(), so they must be tested before it, or
        // they would be reported as too many records. A refused cell leaves exceeded() untouched
        // and needs its own test.
        if (budget.cellRefused())
            kind = Document::ReadError::CellTooLong;
        else if (budget.bytesExceeded())
            kind = Document::ReadError::TooManyBytes;
        else if (budget.exceeded())
            kind = Document::ReadError::TooManyRecords;
        readError = kind;
        return fail(text);
    }
    std::unique_ptr<Worksheet> makeWorksheet(const QString &name) const
    {
        auto priv = std::make_unique<WorksheetPrivate>();
        priv->name = name;
        // The worksheet reports into this document's error string, so its failures appear in
        // Document::errorString().
        priv->error = &error;
        return std::unique_ptr<Worksheet>(new Worksheet(std::move(priv)));
    }
    static WorksheetPrivate &of(Worksheet &sheet) { return *sheet.d; }
    static const WorksheetPrivate &of(const Worksheet &sheet) { return *sheet.d; }
    QString newSheetPart(const QString &besidePart) const;
    QString relationshipTarget(const QString &part) const;
    bool writeWorkbook(QByteArray *out, QString *err) const;
    bool save(const QString &target) const;

    QString path;
    bool loaded = false;
    mutable QString error;
    mutable Document::ReadError readError = Document::ReadError::None;

    // Lives as long as the document, because sheets are parsed later and charge the same sums.
    // Once a limit is passed exceeded() stays set and further sheets are refused, while those
    // already parsed remain usable.
    ReadBudget budget;
    Package package;
    ContentTypes contentTypes;
    QString workbookPart;
    Relationships workbookRelationships;
    // Empty when the root element binds no prefix to that namespace; writeWorkbook() then declares
    // one on each new sheet entry.
    QString relationshipPrefix; // prefix of the relationships namespace in the workbook part
    bool date1904 = false;
    QStringList sharedStrings;
    Styles styles;
    QString stylesPart;
    std::vector<Sheet> sheets;
    QSet<QString> partsRead; // sheet parts read so far
    QVector<DefinedName> definedNames;
    // activeTab and firstSheet are indexes into `sheets` as the file's first view gives them.
    // Selecting a sheet does not change them; deleteSheet() does.
    int activeTab = 0;
    int firstSheet = 0;
    // Index of the sheet that reads and writes go to, or -1 when there is none. It is separate
    // from activeTab and is not saved.
    int current = -1;
    // Set by copying or deleting a sheet. It makes save() rewrite the workbook part, its
    // relationships and the content types.
    bool structureChanged = false;
    // Parts of deleted sheets, left out when saving. The package itself keeps them, so their names
    // are not given to new sheets.
    QStringList deletedParts;
    mutable QHash<QString, int> sheetByName;
    mutable QHash<QString, int> sheetByFoldedName;
    mutable bool sheetIndexStale = true;
};

int DocumentPrivate::indexOf(const QString &name) const
{
    // Both maps are rebuilt together at the first lookup after a change, so a run of changes costs
    // one rebuild.
    if (sheetIndexStale) {
        sheetByName.clear();
        sheetByFoldedName.clear();
        sheetByName.reserve(int(sheets.size()));
        sheetByFoldedName.reserve(int(sheets.size()));
        for (size_t i = 0; i < sheets.size(); ++i) {
            // The first of equal names wins, as a walk from the front would find it.
            if (!sheetByName.contains(sheets[i].name))
                sheetByName.insert(sheets[i].name, int(i));
            const QString folded = sheets[i].name.toCaseFolded();
            if (!sheetByFoldedName.contains(folded))
                sheetByFoldedName.insert(folded, int(i));
        }
        sheetIndexStale = false;
    }
    const auto exact = sheetByName.constFind(name);
    if (exact != sheetByName.constEnd())
        return exact.value();
    // Reached when no name matches exactly. With sheets "List" and "LIST", asking for "LIST" finds
    // the second, while "list" finds the first.
    return sheetByFoldedName.value(name.toCaseFolded(), -1);
}

// Follows the package from its entry points: content types, root relationships, workbook part,
// then styles, shared strings and sheets. The workbook comes before the sheets' parts because it
// holds their relationship ids. A failure can leave the members half filled, so the caller has to
// discard the object.
bool DocumentPrivate::load(const QString &file)
{
    path = file;
    QString why;
    // The kind of error is chosen by words in the package reader's message. Rewording that message
    // would turn NotWorkbook into Malformed.
    if (!package.read(file, &budget, &why))
        return failRead(why, why.contains(QLatin1String("not an xlsx workbook")) ? Document::ReadError::NotWorkbook
                                                                                  : Document::ReadError::Malformed);
    const QString types = package.find(QStringLiteral("[Content_Types].xml"));
    if (types.isEmpty())
        return failRead(QStringLiteral("%1: not an xlsx workbook (no content types)").arg(file),
                        Document::ReadError::NotWorkbook);
    if (!contentTypes.parse(package.parts().value(types), &why, &budget))
        return failRead(QStringLiteral("%1: the content types do not parse: %2").arg(file, why));

    Relationships root;
    const QString rootRels = package.find(QStringLiteral("_rels/.rels"));
    // The tests run from left to right: the relationships are parsed before they are searched, and
    // the last test guarantees that the pointer dereferenced below is not null.
    if (rootRels.isEmpty() || !root.parse(package.parts().value(rootRels), &why, &budget) || !root.byKind(QStringLiteral("officeDocument")))
        return failRead(QStringLiteral("%1: not an xlsx workbook (no workbook in the package)").arg(file),
                        Document::ReadError::NotWorkbook);
    workbookPart = package.find(Package::resolve(QString(), root.byKind(QStringLiteral("officeDocument"))->target));
    if (workbookPart.isEmpty())
        return failRead(QStringLiteral("%1: not an xlsx workbook (the workbook part is missing)").arg(file),
                        Document::ReadError::NotWorkbook);
    const QString workbookRels = package.find(Package::relationshipsOf(workbookPart));
    if (!workbookRels.isEmpty() && !workbookRelationships.parse(package.parts().value(workbookRels), &why, &budget))
        return failRead(QStringLiteral("%1: the workbook's relationships do not parse: %2").arg(file, reason(why)));

    if (!loadWorkbook(&why))
        return failRead(QStringLiteral("%1: %2").arg(file, reason(why)));

    if (const Relationship *r = workbookRelationships.byKind(QStringLiteral("styles")))
        stylesPart = package.find(Package::resolve(workbookPart, r->target));
    // A workbook without a styles part is accepted and loads the styles from empty bytes; save()
    // creates the part if new styles need it.
    if (!styles.load(stylesPart.isEmpty() ? QByteArray() : package.parts().value(stylesPart), &budget, &why))
        return failRead(QStringLiteral("%1: %2").arg(file, reason(why)));
    if (!loadSharedStrings(&why))
        return failRead(QStringLiteral("%1: %2").arg(file, reason(why)));

    for (Sheet &sheet : sheets) {
        const Relationship *r = workbookRelationships.byId(sheet.relationshipId);
        if (r)
            sheet.partName = package.find(Package::resolve(workbookPart, r->target));
        // One sheet without a part refuses the whole workbook, even if that sheet would not be
        // used.
        if (!r || sheet.partName.isEmpty())
            return failRead(QStringLiteral("%1: sheet \"%2\" has no part in the package").arg(file, sheet.name));
        // Other kinds of sheet stay in the list without a worksheet, which keeps the indexes right
        // and lets their entries be saved as read.
        if (!r->type.endsWith(QLatin1String("/worksheet")))
            continue;
        sheet.worksheet = makeWorksheet(sheet.name);
    }
    if (sheets.empty())
        return failRead(QStringLiteral("%1: the workbook has no sheets").arg(file));
    // Starts at the active tab when it is a worksheet, else at the first worksheet. An activeTab
    // out of range is handled the same way. A workbook with chart sheets alone loads with current
    // at -1.
    current = activeTab >= 0 && activeTab < int(sheets.size()) && sheets[size_t(activeTab)].worksheet ? activeTab : -1;
    for (size_t i = 0; current < 0 && i < sheets.size(); ++i) {
        if (sheets[i].worksheet)
            current = int(i);
    }
    loaded = true;
    return true;
}

bool DocumentPrivate::loadWorkbook(QString *why)
{
    PartReader reader(package.parts().value(workbookPart));
    QStringList path;
    bool sawViews = false;
    while (nextStartElement(reader, path)) {
        // Elements are charged even when they are ignored, so a long list of unknown ones is
        // bounded as well. Raising an error on the reader sends this case through the same exit as
        // malformed XML.
        if (!budget.takeItems()) {
            reader.raiseError(budget.message());
            break;
        }
        const QString name = path.last();
        // The path holds the open elements from the root to this one, so the root has depth 0,
        // "sheets" depth 1 and a "sheet" depth 2.
        const int depth = path.size() - 1;
        if (depth == 0) {
            if (name != QLatin1String("workbook")) {
                *why = QStringLiteral("not an xlsx workbook (the workbook part holds no workbook)");
                return false;
            }
            for (const QXmlStreamNamespaceDeclaration &ns : reader.namespaceDeclarations()) {
                // A default namespace does not apply to attributes, so a declaration without a
                // prefix could not be used to write r:id.
                if (isRelationshipNamespace(ns.namespaceUri()) && !ns.prefix().isEmpty())
                    relationshipPrefix = ns.prefix().toString();
            }
        } else if (depth == 1 && name == QLatin1String("workbookPr")) {
            date1904 = isTrueValue(reader.attributes().value(QLatin1String("date1904")));
        } else if (depth == 2 && name == QLatin1String("workbookView") && !sawViews) {
            // Further views are ignored; without the flag the last one would set the tabs.
            sawViews = true;
            activeTab = reader.attributes().value(QLatin1String("activeTab")).toInt();
            firstSheet = reader.attributes().value(QLatin1String("firstSheet")).toInt();
        } else if (depth == 2 && name == QLatin1String("sheet") && path.value(1) == QLatin1String("sheets")) {
            Sheet sheet;
            const QXmlStreamAttributes read = reader.attributes();
            if (!budget.takeItems(2 * read.size())) {
                reader.raiseError(budget.message());
                break;
            }
            // The reader's attributes refer to its own buffers, which change as reading goes on,
            // so the entry keeps copies.
            sheet.attributes = ownedAttributes(read);
            // Prefixes declared on the sheet element itself are kept, because its attributes may
            // use them when written back.
            for (const QXmlStreamNamespaceDeclaration &ns : reader.namespaceDeclarations())
                sheet.namespaces.append(QXmlStreamNamespaceDeclaration(ns.prefix().toString(), ns.namespaceUri().toString()));
            for (const QXmlStreamAttribute &a : read) {
                // The name is matched with its prefix, so an extension's prefixed "name" is not
                // taken for the sheet's. The relationship id is matched by namespace instead,
                // since a file may choose any prefix for it.
                if (a.qualifiedName() == QLatin1String("name"))
                    sheet.name = decodeEscapes(a.value().toString());
                else if (a.qualifiedName() == QLatin1String("sheetId"))
                    sheet.sheetId = a.value().toInt();
                else if (a.name() == QLatin1String("id") && isRelationshipNamespace(a.namespaceUri()))
                    sheet.relationshipId = a.value().toString();
            }
            sheets.push_back(std::move(sheet));
            sheetsChanged();
        } else if (depth == 2 && name == QLatin1String("definedName")) {
            DefinedName defined;
            if (!budget.takeItems(2 * reader.attributes().size())) {
                reader.raiseError(budget.message());
                break;
            }
            defined.attributes = ownedAttributes(reader.attributes());
            defined.text = velmor::readElementTextBounded(reader);
            definedNames.append(defined);
            // Reading the text has consumed the end tag, so the element is taken off the path
            // here. Left on, it would make the following elements look one level deeper.
            path.removeLast();
        }
    }
    if (reader.hasError()) {
        *why = QStringLiteral("the workbook part does not parse: %1").arg(parseError(reader));
        return false;
    }
    return true;
}

// Fills the list in file order, because cells refer to a string by its position. A workbook
// without the relationship or without the part is accepted and has no shared strings.
bool DocumentPrivate::loadSharedStrings(QString *why)
{
    const Relationship *r = workbookRelationships.byKind(QStringLiteral("sharedStrings"));
    if (!r)
        return true;
    const QString part = package.find(Package::resolve(workbookPart, r->target));
    if (part.isEmpty())
        return true;
    PartReader reader(package.parts().value(part));
    while (nextToken(reader)) {
        if (reader.isStartElement() && reader.name() == QLatin1String("si")) {
            if (!budget.takeItems()) {
                reader.raiseError(budget.message());
                break;
            }
            // Empty items must be appended too, or the strings after them would move to wrong
            // indexes.
            sharedStrings.append(readStringItem(reader, &budget));
        }
    }
    if (reader.hasError()) {
        *why = QStringLiteral("the shared strings do not parse: %1").arg(parseError(reader));
        return false;
    }
    return true;
}

// Gives the sheet a model at its first use; later calls return at once. A failure is remembered in
// the worksheet, so asking again repeats the message without parsing or charging the budget again.
bool DocumentPrivate::ensureParsed(Sheet &sheet)
{
    if (!sheet.worksheet)
        return fail(QStringLiteral("sheet \"%1\" is not a worksheet").arg(sheet.name));
    WorksheetPrivate &w = of(*sheet.worksheet);
    if (w.model)
        return true;
    if (!w.failure.isEmpty())
        return fail(w.failure);
    // A part that an earlier sheet read is read again, and its bytes count again: a small
    // workbook whose thousands of sheets all name one part cost seconds and gigabytes when
    // only the unpacking was counted. Each sheet's model is a record of its own.
    const QByteArray xml = package.parts().value(sheet.partName);
    // The first read of a part costs one item, as its bytes were counted when unpacked. If five
    // sheets name one part of 10 MB, the four repeats add 40 MB to the first 10, which passes the
    // limit of 48 MB, so the fifth is refused.
    if ((partsRead.contains(sheet.partName) && !budget.takeBytes(xml.size())) || !budget.takeItems()) {
        w.failure = QStringLiteral("%1: sheet \"%2\" is not read: %3").arg(path, sheet.name, budget.message());
        qCWarning(lcXlsx).noquote() << w.failure;
        return failRead(w.failure);
    }
    partsRead.insert(sheet.partName);
    auto model = std::make_unique<SheetModel>(&styles, date1904);
    QString why;
    if (!model->parse(xml, sharedStrings, &budget, &why)) {
        w.failure = QStringLiteral("%1: sheet \"%2\" does not parse: %3").arg(path, sheet.name, reason(why));
        qCWarning(lcXlsx).noquote() << w.failure;
        return failRead(w.failure);
    }
    // The original bytes stay beside the model, because serialize() takes them as input when the
    // sheet is saved. Both are set after parsing succeeded, so a failed sheet has no model.
    w.xml = xml;
    w.model = std::move(model);
    return true;
}

QString DocumentPrivate::newSheetPart(const QString &besidePart) const
{
    // Names are compared in lower case, so "Sheet2.xml" blocks "sheet2.xml". Both lists are
    // needed: the package knows the parts that were read, and `sheets` the copies not yet saved.
    QSet<QString> taken;
    for (const QString &n : package.names())
        taken.insert(n.toLower());
    for (const Sheet &s : sheets)
        taken.insert(s.partName.toLower());
    const QString folder = besidePart.left(besidePart.lastIndexOf(u'/') + 1);
    // Takes the first free number in the source's folder: with sheet1 to sheet3 present, a copy of
    // "xl/worksheets/sheet1.xml" gets "xl/worksheets/sheet4.xml".
    for (int n = 1;; ++n) {
        const QString candidate = folder + QStringLiteral("sheet%1.xml").arg(n);
        if (!taken.contains(candidate.toLower()))
            return candidate;
    }
}

QString DocumentPrivate::relationshipTarget(const QString &part) const
{
    // Targets are relative to the workbook's folder. Beside "xl/workbook.xml",
    // "xl/worksheets/sheet4.xml" becomes "worksheets/sheet4.xml"; a part outside that folder gets
    // a path from the package root with a leading slash.
    const QString folder = workbookPart.left(workbookPart.lastIndexOf(u'/') + 1);
    if (part.startsWith(folder))
        return part.mid(folder.size());
    return u'/' + part;
}

// Rewrites the workbook part from its original bytes, replacing the views' tab indexes, the sheet
// list and the defined names. The names passed to the rewriter are the workbook's child elements
// in the order the format prescribes.
bool DocumentPrivate::writeWorkbook(QByteArray *out, QString *why) const
{
    PartRewriter rewriter({QStringLiteral("fileVersion"), QStringLiteral("fileSharing"), QStringLiteral("workbookPr"),
                           QStringLiteral("workbookProtection"), QStringLiteral("bookViews"), QStringLiteral("sheets"),
                           QStringLiteral("functionGroups"), QStringLiteral("externalReferences"),
                           QStringLiteral("definedNames"), QStringLiteral("calcPr"), QStringLiteral("oleSize"),
                           QStringLiteral("customWorkbookViews"), QStringLiteral("pivotCaches"),
                           QStringLiteral("smartTagPr"), QStringLiteral("smartTagTypes"),
                           QStringLiteral("webPublishing"), QStringLiteral("fileRecoveryPr"),
                           QStringLiteral("webPublishObjects"), QStringLiteral("extLst")});
    PartRewriter *rw = &rewriter;
    rewriter.own(QStringLiteral("bookViews"), [this](QXmlStreamReader *reader, QXmlStreamWriter &w) {
        if (!reader)
            return;
        copyElement(*reader, w, [this](const QXmlStreamReader &r, QXmlStreamAttributes &attributes) {
            if (r.name() == QLatin1String("workbookView")) {
                // A view without the attribute does not gain one while the index is 0, which is
                // the format's default. An attribute that exists is updated even to 0, or it would
                // keep the old tab.
                if (activeTab != 0 || !attribute(attributes, QStringLiteral("activeTab")).isEmpty())
                    setAttribute(attributes, QStringLiteral("activeTab"), QString::number(activeTab));
                if (firstSheet != 0 || !attribute(attributes, QStringLiteral("firstSheet")).isEmpty())
                    setAttribute(attributes, QStringLiteral("firstSheet"), QString::number(firstSheet));
            }
            return true;
        });
    });
    rewriter.own(QStringLiteral("sheets"), [this, rw](QXmlStreamReader *reader, QXmlStreamWriter &w) {
        // The old list must be consumed although it is not used, so that the rewriter goes on
        // behind it.
        if (reader)
            reader->skipCurrentElement();
        w.writeStartElement(rw->name(QStringLiteral("sheets")));
        for (const Sheet &sheet : sheets) {
            w.writeEmptyElement(rw->name(QStringLiteral("sheet")));
            // A sheet that was read gets back its own namespaces and attributes, including those
            // this code does not know.
            if (!sheet.isNew) {
                for (const QXmlStreamNamespaceDeclaration &ns : sheet.namespaces) {
                    w.writeAttribute(ns.prefix().isEmpty() ? QStringLiteral("xmlns") : QStringLiteral("xmlns:") + ns.prefix(),
                                     ns.namespaceUri().toString());
                }
                for (const QXmlStreamAttribute &a : sheet.attributes)
                    w.writeAttribute(a.qualifiedName().toString(), a.value().toString());
                continue;
            }
            // Reverses the decoding done in loadWorkbook(). Entries that were read need none,
            // because their attributes are still in the file's own form.
            w.writeAttribute(QStringLiteral("name"), encodeEscapes(sheet.name));
            w.writeAttribute(QStringLiteral("sheetId"), QString::number(sheet.sheetId));
            if (relationshipPrefix.isEmpty()) {
                w.writeAttribute(QStringLiteral("xmlns:r"), RelationshipNs);
                w.writeAttribute(QStringLiteral("r:id"), sheet.relationshipId);
            } else {
                w.writeAttribute(relationshipPrefix + QStringLiteral(":id"), sheet.relationshipId);
            }
        }
        w.writeEndElement();
    });
    rewriter.own(QStringLiteral("definedNames"), [this, rw](QXmlStreamReader *reader, QXmlStreamWriter &w) {
        if (reader)
            reader->skipCurrentElement();
        // Deleting a sheet can remove the last name; the element is then left out instead of being
        // written empty.
        if (definedNames.isEmpty())
            return;
        w.writeStartElement(rw->name(QStringLiteral("definedNames")));
        for (const DefinedName &name : definedNames) {
            w.writeStartElement(rw->name(QStringLiteral("definedName")));
            for (const QXmlStreamAttribute &a : name.attributes)
                w.writeAttribute(a.qualifiedName().toString(), a.value().toString());
            w.writeCharacters(name.text);
            w.writeEndElement();
        }
        w.writeEndElement();
    });
    return rewriter.rewrite(package.parts().value(workbookPart), out, why);
}

// Works on copies of the part list, the content types and the workbook's relationships, so a save
// leaves the document as it was and can be repeated for another target. Parts that no change
// touches go out with the bytes they were read with.
bool DocumentPrivate::save(const QString &target) const
{
    if (!loaded)
        return fail(QStringLiteral("no workbook is loaded"));
    const QFileInfo targetInfo(target);
    const QFileInfo sourceInfo(path);
    // The absolute paths catch the same file by name, the canonical ones through a symbolic link.
    // The canonical path of a missing file is empty, hence the test that the target exists.
    if (targetInfo.absoluteFilePath() == sourceInfo.absoluteFilePath()
        || (targetInfo.exists() && targetInfo.canonicalFilePath() == sourceInfo.canonicalFilePath()))
        return fail(QStringLiteral("%1: the workbook is not saved over the file it was read from").arg(target));

    QStringList names = package.names();
    QHash<QString, QByteArray> parts = package.parts();
    ContentTypes types = contentTypes;
    Relationships relationships = workbookRelationships;
    bool anySheetChanged = structureChanged;
    for (const Sheet &sheet : sheets)
        anySheetChanged = anySheetChanged || (sheet.worksheet && of(*sheet.worksheet).dirty);
    bool relationshipsChanged = structureChanged;
    bool typesChanged = structureChanged;
    // Removes a part together with its own relationships part and its content type, so that
    // nothing left in the package refers to it.
    const auto dropPart = [&](const QString &part) {
        names.removeAll(part);
        parts.remove(part);
        const QString rels = package.find(Package::relationshipsOf(part));
        if (!rels.isEmpty()) {
            names.removeAll(rels);
            parts.remove(rels);
        }
        types.removeOverride(part);
    };

    // The calculation chain lists formula cells by position; Excel rebuilds it.
    if (anySheetChanged) {
        // A chain left in place would list formula cells that a change may have moved or removed.
        // Its relationship goes even when the part itself is not found.
        if (const Relationship *chain = relationships.byKind(QStringLiteral("calcChain"))) {
            const QString part = package.find(Package::resolve(workbookPart, chain->target));
            if (!part.isEmpty())
                dropPart(part);
            relationships.remove(chain->id);
            relationshipsChanged = typesChanged = true;
        }
    }
    for (const QString &part : deletedParts)
        dropPart(part);

    QString why;
    for (const Sheet &sheet : sheets) {
        if (!sheet.worksheet)
            continue;
        const WorksheetPrivate &w = of(*sheet.worksheet);
        // An unchanged sheet is skipped, so it needs no model and is not parsed for saving. A copy
        // is written even without edits, because its part does not exist yet.
        if (!w.dirty && !sheet.isNew)
            continue;
        QByteArray xml;
        if (!w.model->serialize(w.xml, w.isCopy, &xml, &why))
            return fail(QStringLiteral("sheet \"%1\" cannot be written: %2").arg(sheet.name, why));
        // The name is appended only for a part that is not listed, since a second entry would put
        // the part into the package twice.
        if (!parts.contains(sheet.partName))
            names.append(sheet.partName);
        parts.insert(sheet.partName, xml);
        if (sheet.isNew) {
            types.addOverride(sheet.partName, WorksheetType);
            typesChanged = true;
        }
    }

    if (styles.hasNewStyles()) {
        QString part = stylesPart;
        // The source had no styles part, so one is created beside the workbook and needs both a
        // relationship and a content type to be found.
        if (part.isEmpty()) {
            part = workbookPart.left(workbookPart.lastIndexOf(u'/') + 1) + QStringLiteral("styles.xml");
            relationships.add(QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles"),
                              relationshipTarget(part));
            types.addOverride(part, StylesType);
            relationshipsChanged = typesChanged = true;
        }
        QByteArray xml;
        if (!styles.write(&xml, &why))
            return fail(QStringLiteral("the styles cannot be written: %1").arg(why));
        if (!parts.contains(part))
            names.append(part);
        parts.insert(part, xml);
    }

    if (structureChanged) {
        QByteArray xml;
        if (!writeWorkbook(&xml, &why))
            return fail(QStringLiteral("the workbook part cannot be written: %1").arg(why));
        parts.insert(workbookPart, xml);
    }
    // Comes after the styles, which may have added a relationship. The name found in the package
    // is reused, so a part spelled in another case is replaced and not doubled.
    if (relationshipsChanged) {
        const QString part = Package::relationshipsOf(workbookPart);
        const QString stored = package.find(part);
        if (stored.isEmpty())
            names.append(part);
        parts.insert(stored.isEmpty() ? part : stored, relationships.toXml());
    }
    if (typesChanged)
        parts.insert(package.find(QStringLiteral("[Content_Types].xml")), types.toXml());

    // The package is built in memory first, so a part that cannot be serialized ends the save
    // before the target is touched.
    QByteArray zip;
    if (!Package::write(names, parts, &zip, &why))
        return fail(QStringLiteral("%1: %2").arg(target, why));
    if (!velmor::writeFileAtomically(target, zip, &why))
        return fail(QStringLiteral("%1: cannot be saved: %2").arg(target, why));
    return true;
}

Document::Document(const QString &xlsxName, QObject *parent)
    : QObject(parent)
    , d(std::make_unique<DocumentPrivate>())
{
    if (!d->load(xlsxName)) {
        qCWarning(lcXlsx).noquote() << d->error;
        // The message and kind are copied out before the half-loaded object is replaced by an
        // empty one. After a failure the document therefore has no sheets, and isLoadPackage() is
        // false.
        const QString why = d->error;
        const ReadError kind = d->readError;
        d = std::make_unique<DocumentPrivate>();
        d->path = xlsxName;
        d->error = why;
        d->readError = kind;
    }
}

Document::~Document() = default;

bool Document::isLoadPackage() const
{
    return d->loaded;
}

QString Document::errorString() const
{
    return d->error;
}

Document::ReadError Document::readError() const
{
    return d->readError;
}

QStringList Document::sheetNames() const
{
    QStringList names;
    for (const auto &sheet : d->sheets)
        names.append(sheet.name);
    return names;
}

bool Document::selectSheet(const QString &name)
{
    const int index = d->indexOf(name);
    if (index < 0)
        return d->fail(QStringLiteral("no sheet is named \"%1\"").arg(name));
    return selectSheet(index);
}

bool Document::selectSheet(int index)
{
    if (index < 0 || index >= int(d->sheets.size()))
        return d->fail(QStringLiteral("there is no sheet %1").arg(index));
    // The sheet is parsed before the selection moves, so a sheet that cannot be read leaves the
    // earlier one selected.
    if (!d->ensureParsed(d->sheets[size_t(index)]))
        return false;
    d->current = index;
    return true;
}

// May parse the sheet, since loading picks the current one without reading it. Null means that no
// sheet is selected or that it could not be read; in the second case the error string says why.
Worksheet *Document::currentWorksheet() const
{
    if (d->current < 0 || d->current >= int(d->sheets.size()))
        return nullptr;
    DocumentPrivate::Sheet &sheet = d->sheets[size_t(d->current)];
    return d->ensureParsed(sheet) ? sheet.worksheet.get() : nullptr;
}

// Appends a copy of the sheet at the end, with a part, relationship and sheet id of its own. All
// checks come before the first change, so a refused copy leaves the sheet list as it was. The
// current sheet stays selected.
bool Document::copySheet(const QString &srcName, const QString &distName)
{
    if (!d->loaded)
        return d->fail(QStringLiteral("no workbook is loaded"));
    const int source = d->indexOf(srcName);
    if (source < 0)
        return d->fail(QStringLiteral("no sheet is named \"%1\"").arg(srcName));
    const QString problem = sheetNameProblem(distName);
    if (!problem.isEmpty())
        return d->fail(QStringLiteral("\"%1\": %2").arg(distName, problem));
    if (d->indexOf(distName) >= 0)
        return d->fail(QStringLiteral("a sheet named \"%1\" exists already").arg(distName));
    if (!d->ensureParsed(d->sheets[size_t(source)]))
        return false;
    const DocumentPrivate::Sheet &from = d->sheets[size_t(source)];
    const Relationship *fromRelationship = d->workbookRelationships.byId(from.relationshipId);
    if (!fromRelationship)
        return d->fail(QStringLiteral("sheet \"%1\" has no part in the package").arg(srcName));

    DocumentPrivate::Sheet sheet;
    sheet.name = distName;
    sheet.isNew = true;
    // The new id is one above the highest in use: ids 1, 2 and 7 give 8. It need not match the
    // sheet's position.
    for (const auto &s : d->sheets)
        sheet.sheetId = qMax(sheet.sheetId, s.sheetId);
    ++sheet.sheetId;
    sheet.partName = d->newSheetPart(from.partName);
    sheet.relationshipId = d->workbookRelationships.add(fromRelationship->type, d->relationshipTarget(sheet.partName));
    sheet.worksheet = d->makeWorksheet(distName);
    const WorksheetPrivate &original = DocumentPrivate::of(*from.worksheet);
    WorksheetPrivate &copy = DocumentPrivate::of(*sheet.worksheet);
    // The copy starts from the source's model, including edits not yet saved, together with the
    // bytes that model was parsed from.
    copy.xml = original.xml;
    copy.model = original.model->clone();
    copy.isCopy = true;
    // The vector may move its elements here, so `from` must not be used after this line.
    d->sheets.push_back(std::move(sheet));
    d->sheetsChanged();

    const int index = int(d->sheets.size()) - 1;
    // A copy of the list is walked, because the loop appends to the original.
    const QVector<DefinedName> names = d->definedNames;
    for (const DefinedName &name : names) {
        if (name.localSheetId() != source)
            continue;
        DefinedName local = name;
        local.setLocalSheetId(index);
        // Names local to the source, such as a print area, are repeated for the new sheet with
        // their references turned to it. References to other sheets stay as they are.
        local.text = renameSheetReferences(name.text, srcName, quotedSheetName(distName));
        d->definedNames.append(local);
    }
    d->structureChanged = true;
    return true;
}

// Removes the sheet from the list and repairs what refers to it by position or name: defined
// names, both tab indexes and the current sheet. The checks keep at least one sheet, and do not
// let the last visible one go.
bool Document::deleteSheet(const QString &name)
{
    if (!d->loaded)
        return d->fail(QStringLiteral("no workbook is loaded"));
    const int index = d->indexOf(name);
    if (index < 0)
        return d->fail(QStringLiteral("no sheet is named \"%1\"").arg(name));
    if (d->sheets.size() == 1)
        return d->fail(QStringLiteral("the last sheet of a workbook is not deleted"));
    int visible = 0;
    for (const auto &s : d->sheets)
        visible += s.isVisible() ? 1 : 0;
    if (visible == 1 && d->sheets[size_t(index)].isVisible())
        return d->fail(QStringLiteral("the last visible sheet of a workbook is not deleted"));

    // Name, part and relationship id are read before the erase, after which the index belongs to
    // the next sheet.
    const QString deletedName = d->sheets[size_t(index)].name;
    // A copy that was not saved has no part in the package, so there is nothing to leave out
    // later.
    if (!d->sheets[size_t(index)].isNew)
        d->deletedParts.append(d->sheets[size_t(index)].partName);
    d->workbookRelationships.remove(d->sheets[size_t(index)].relationshipId);
    d->sheets.erase(d->sheets.begin() + index);
    d->sheetsChanged();
    const int count = int(d->sheets.size());

    // Goes backwards so that a removal does not shift entries still to be visited. When sheet 1
    // goes, its own names are removed and a localSheetId of 2 becomes 1. Names of the whole
    // workbook stay, with references to the sheet turned into "#REF!".
    for (int i = d->definedNames.size() - 1; i >= 0; --i) {
        DefinedName &defined = d->definedNames[i];
        const int local = defined.localSheetId();
        if (local == index)
            d->definedNames.remove(i);
        else if (local > index)
            defined.setLocalSheetId(local - 1);
        else if (local < 0)
            defined.text = renameSheetReferences(defined.text, deletedName, QStringLiteral("#REF"));
    }

    // Tabs behind the deleted sheet move down by one; the deleted tab itself passes to its
    // successor, or to the last sheet when it was last. The loop then steps past hidden sheets,
    // wrapping round, and is bounded by count.
    const auto shift = [&](int tab) {
        if (tab > index)
            --tab;
        tab = qBound(0, tab, count - 1);
        for (int i = 0; i < count && !d->sheets[size_t(tab)].isVisible(); ++i)
            tab = (tab + 1) % count;
        return tab;
    };
    d->activeTab = shift(d->activeTab);
    d->firstSheet = shift(d->firstSheet);
    if (d->current == index) {
        d->current = -1;
        for (int i = 0; i < count; ++i) {
            // Looks for a worksheet from the deleted position on, wrapping round. If the last of
            // three sheets goes, count is 2 and the candidates are 1, then 0. Chart sheets are
            // passed over, and current stays -1 if nothing else is left.
            const int candidate = (qMin(index, count - 1) + i) % count;
            if (d->sheets[size_t(candidate)].worksheet) {
                d->current = candidate;
                break;
            }
        }
    } else if (d->current > index) {
        --d->current;
    }
    d->structureChanged = true;
    return true;
}

// This and the accessors below work on the current sheet and may parse it first. Without a usable
// sheet they return an empty value: an invalid range, a null cell or an invalid QVariant.
CellRange Document::dimension() const
{
    const Worksheet *sheet = currentWorksheet();
    return sheet ? sheet->dimension() : CellRange();
}

Cell *Document::cellAt(int row, int column) const
{
    const Worksheet *sheet = currentWorksheet();
    return sheet ? sheet->cellAt(row, column) : nullptr;
}

QVector<CellLocation> Document::getFullCells(int *maxRow, int *maxCol) const
{
    const Worksheet *sheet = currentWorksheet();
    if (sheet)
        return sheet->getFullCells(maxRow, maxCol);
    // The outputs are set to 0 even without a sheet, so callers can loop up to them without a
    // check. Either pointer may be null.
    if (maxRow)
        *maxRow = 0;
    if (maxCol)
        *maxCol = 0;
    return {};
}

QVariant Document::read(int row, int column) const
{
    const Worksheet *sheet = currentWorksheet();
    return sheet ? sheet->read(row, column) : QVariant();
}

bool Document::write(int row, int column, const QVariant &value, const Format &format)
{
    Worksheet *sheet = currentWorksheet();
    return sheet ? sheet->write(row, column, value, format) : d->fail(QStringLiteral("no worksheet is selected"));
}

bool Document::mergeCells(const CellRange &range, const Format &format)
{
    Worksheet *sheet = currentWorksheet();
    return sheet ? sheet->mergeCells(range, format) : d->fail(QStringLiteral("no worksheet is selected"));
}

bool Document::setRowHeight(int rowFirst, int rowLast, double height)
{
    Worksheet *sheet = currentWorksheet();
    return sheet ? sheet->setRowHeight(rowFirst, rowLast, height) : d->fail(QStringLiteral("no worksheet is selected"));
}

bool Document::setColumnWidth(int colFirst, int colLast, double width)
{
    Worksheet *sheet = currentWorksheet();
    return sheet ? sheet->setColumnWidth(colFirst, colLast, width) : d->fail(QStringLiteral("no worksheet is selected"));
}

bool Document::saveAs(const QString &xlsxName) const
{
    return d->save(xlsxName);
}

} // namespace QXlsx
