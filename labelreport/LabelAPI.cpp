/*
 * Reads cutting-board, cabinet and package label files, stores their rows in the label database
 * and has the report engine build pages from them. The loads share one path: parse the file, fill
 * the tables as one job through fillWithRepair, then hand the table to the engine and lay out its
 * pages. Two further functions create a table from an XML description and fill it, in that order.
 * The rest mostly pass calls on to the engine. State lives in the cSqlOperator and
 * cLabelReportObject singletons and in one error text, which the loading and table functions clear
 * first.
 */
#include "LabelAPI.h"

#include "LabelReportLog.h"
#include "cLabelReportObject.h"
#include "cSqlOperator.h"
#include "common/OutsideXml.h"
#include "common/SqlIdentifier.h"
#include "labeldata/LabelData.h"
#include "labeldata/cPanelView.h"

#include <QCoreApplication>
#include <QFile>
#include <QPrinterInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QXmlStreamReader>

namespace {

const QString PanelTable = QStringLiteral("Panel");

// The two spellings of the cutting-board suffix; any other is not a cutting-board file.
bool hasBoardSuffix(const QString &path)
{
    return path.endsWith(QLatin1String(".Quenta")) || path.endsWith(QLatin1String(".quenta"));
}

// Call only after hasBoardSuffix() has accepted the path: the last seven characters are cut
// without a look at them. Both spellings have that length, so "job.Quenta" and "job.quenta" both
// give "job.bak".
QString cabinetFileOf(const QString &boardPath)
{
    return boardPath.left(boardPath.size() - int(qstrlen(".Quenta"))) + QLatin1String(".bak");
}

// A job that cannot fill its tables answers this: its labels would be missing, or an
// earlier job's.
constexpr int DatabaseUnusable = -5;

// Every label table: after a failed job all of them hold an earlier job's rows, or none.
const QStringList LabelTables = {QStringLiteral("Panel"), QStringLiteral("Package"), QStringLiteral("Package_Panel"),
                                 QStringLiteral("Package_Metal"), QStringLiteral("Package_Table"),
                                 QStringLiteral("Package_SlidingDoor"), QStringLiteral("Package_BaseLine")};

// Why the last job answered a failure code; empty after a job that was made.
QString &lastError()
{
    // One text for the whole process, built at first use. Each later job clears or overwrites it,
    // so it has to be read before the next call.
    static QString error;
    return error;
}

// Runs a job's fill, which ends with the job's commit; when a statement met a damaged
// file, once more on a file made anew. Any other failed statement (a read-only file or
// folder, a lock held too long) fails the job: the engine is left with no rows, so that
// nothing of an earlier job prints as this one.
template<typename Fill>
bool fillWithRepair(const QString &job, Fill fill)
{
    cSqlOperator *sql = cSqlOperator::getInstance();
    // The second round is reached only through the damage check below; success and every other
    // error leave the loop in the first. As fill may run twice, it must build everything from the
    // start and leave its input unchanged.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const bool dropped = sql->dropDatabase();
        if (dropped)
            fill(sql);
        else
            sql->commit(); // ends the stopped job
        // Checked before the success test, so a damaged file is not taken for a finished job. If
        // the second round meets damage too, the loop ends and the code below reports the failure.
        if (sql->sawDamage())
            continue;
        // A fill returns nothing, so the operator's job error is what tells whether its statements
        // and its commit went through.
        if (dropped && sql->jobError().isEmpty())
            return true;
        break;
    }
    // The error text can be empty when both rounds ended in damage, and then a fixed reason stands
    // in for it.
    const QString reason = sql->jobError().isEmpty() ? QStringLiteral("the file stays damaged") : sql->jobError();
    qCWarning(lcLabelReport).noquote() << "label database unusable:" << job << "not made:" << reason;
    lastError() = QCoreApplication::translate("LabelAPI", "标签数据库无法写入：%1").arg(reason);
    // A package job hands tables to the engine while it is still filling others, so a failure can
    // come after some were published. Emptying all of them covers that case.
    cLabelReportObject::getInstance()->showNoRows(LabelTables);
    return false;
}

bool fillPanelTable(const QList<QSharedPointer<cPanel>> &panels)
{
    return fillWithRepair(QStringLiteral("panel labels"), [&](cSqlOperator *sql) {
        // Order matters: the field list is set and the tables are made before the transaction that
        // holds the inserts. The commit must come last, since fillWithRepair judges the job by the
        // state it leaves.
        sql->initPanelLabelDesign(panelLabelInfoList());
        sql->creatDatabse();
        sql->transaction();
        for (const QSharedPointer<cPanel> &panel : panels) {
            // Null entries are passed over, so the table can hold fewer rows than the list has
            // panels.
            if (!panel)
                continue;
            // A new row for each panel, so that a field one panel does not set cannot keep the
            // previous panel's value.
            sLabelDesign row;
            panel->getLabelDesginInfo(row);
            sql->insertPanelLabelDesign(&row);
        }
        sql->commit();
    });
}

// Call only after a successful fill. The table is loaded and made the current one before the pages
// are laid out from it.
void showPanelPages()
{
    cLabelReportObject *report = cLabelReportObject::getInstance();
    report->loadPanelsToDesign(PanelTable);
    report->setCurrentUseSqlTable(PanelTable);
    report->initReportPages(false);
}

// Hands a filled table to the engine. The job keeps its one transaction, and with it the
// database's lock, to its end: the engine reads through the same connection, and another
// program would otherwise take the lock between two tables and make the job wait again.
void publishTable(const QString &table)
{
    cLabelReportObject::getInstance()->loadPanelsToDesign(table);
}

// The row type and the member function are deduced separately, so one loop serves all the package
// tables. Insert results are not looked at here; a failed statement shows later in the operator's
// job error.
template<typename Row, typename Insert>
void insertAll(const QList<Row> &rows, Insert insert)
{
    cSqlOperator *sql = cSqlOperator::getInstance();
    for (const Row &row : rows)
        (sql->*insert)(&row);
}

} // namespace

// Answers 0 when made, -1 for an empty path, -4 for another suffix, -2 when the .bak file beside
// it is missing, -3 when reading fails and -5 when the database fails. Only -5 comes with an error
// text; the others are told by the code alone. The lists are filled before the database is
// touched, so after -5 they still hold what was read.
int LabelAPI_LoadQuentaFile(const QString &path, QList<QSharedPointer<cPanel>> &panels,
                            QList<QSharedPointer<cBoard>> &boards, bool withLeftovers, bool queue)
{
    lastError().clear();
    if (path.isEmpty())
        return -1;
    if (!hasBoardSuffix(path))
        return -4;
    const QString cabinetFile = cabinetFileOf(path);
    if (!QFile::exists(cabinetFile))
        return -2;
    // The reader fills packs and views as well, but only panels and boards go back to the caller;
    // these two end with the call.
    QList<QSharedPointer<sPackObject>> packs;
    QList<QSharedPointer<cPanelView>> views;
    const int read = openQuentaFile(&packs, &panels, &boards, &views, path, cabinetFile, withLeftovers, queue,
                                    QString());
    if (read != 0) {
        // The reader's own code goes to the log only, as the caller gets -3 for each kind of read
        // failure.
        qCWarning(lcLabelReport).noquote() << "cutting-board file" << path << "not read, code" << read;
        return -3;
    }
    if (!fillPanelTable(panels))
        return DatabaseUnusable;
    showPanelPages();
    return 0;
}

// Unlike the cutting-board load, this checks neither suffix nor companion file: the path goes to
// openXmlFile as it is, and any code but 0 becomes -3.
int LabelAPI_LoadXmlOrBakFile(const QString &path, QList<QSharedPointer<cPanel>> &panels,
                              QList<QSharedPointer<cBoard>> &boards)
{
    lastError().clear();
    QList<QSharedPointer<cPanelView>> views;
    const int read = openXmlFile(path, &panels, &boards, &views);
    if (read != 0) {
        qCWarning(lcLabelReport).noquote() << "cabinet file" << path << "not read, code" << read;
        return -3;
    }
    if (!fillPanelTable(panels))
        return DatabaseUnusable;
    showPanelPages();
    return 0;
}

// A read failure answers -1 here, where the other loads answer -3, and it also sets the error
// text. A database failure answers -5.
int LabelAPI_LoadPackageXmlFile(const QString &path, QList<sPackageLabelDesign> *packages)
{
    lastError().clear();
    QList<sPackageLabelDesign> packageRows;
    QList<sPackagePanelLabelDesign> panelRows;
    QList<sPackageMetalLabelDesign> metalRows;
    QList<sPackageSlidingDoorLabelDesign> doorRows;
    QList<sPackageTableExLabelDesign> tableRows;
    QList<sPackageBaseLineLabelDesign> lineRows;
    const int read = openPackageXmlFile(path, packageRows, panelRows, metalRows, doorRows, tableRows, lineRows);
    if (read != 0) {
        qCWarning(lcLabelReport).noquote() << "package label file" << path << "not read, code" << read;
        lastError() = QCoreApplication::translate("LabelAPI", "标签数据文件读取失败：%1").arg(path);
        return -1;
    }
    // The caller may pass null when it does not want the packages. They are copied before the
    // database job, so they are there even if that job fails, while a failed read leaves the
    // caller's list as it was.
    if (packages)
        *packages = packageRows;

    QStringList packageFields, panelFields, metalFields, doorFields, tableFields, lineFields;
    packageLabelInfoList(packageFields, panelFields, metalFields, doorFields, tableFields, lineFields);

    // All the package tables are filled in one job. If damage is met, the whole closure runs again
    // from the dropped database, publishing included, so nothing in it may depend on the first
    // run.
    const bool filled = fillWithRepair(QStringLiteral("package labels of ") + path, [&](cSqlOperator *sql) {
        sql->initPackageLabelDesign(packageFields);
        sql->initPackagePanelLabelDesign(panelFields);
        sql->initPackageMetalLabelDesign(metalFields);
        sql->initPackageSlidingDoorLabelDesign(doorFields);
        sql->initPackageBaseLineLabelDesign(lineFields);
        sql->initPackageTableExLabelDesign(tableFields);
        sql->creatDatabse();
        sql->transaction();

        // The detail tables are filled and published first, inside the open transaction. Package
        // comes last.
        insertAll(panelRows, &cSqlOperator::insertPackagePanelLabelDesign);
        publishTable(QStringLiteral("Package_Panel"));
        insertAll(metalRows, &cSqlOperator::insertPackageMetalLabelDesign);
        publishTable(QStringLiteral("Package_Metal"));
        insertAll(tableRows, &cSqlOperator::insertPackageTableExLabelDesign);
        publishTable(QStringLiteral("Package_Table"));
        insertAll(doorRows, &cSqlOperator::insertPackageSlidingDoorLabelDesign);
        publishTable(QStringLiteral("Package_SlidingDoor"));
        insertAll(lineRows, &cSqlOperator::insertPackageBaseLineLabelDesign);
        publishTable(QStringLiteral("Package_BaseLine"));

        // Not published here like the others: Package is loaded after the commit, once the job is
        // known to have succeeded, and becomes the table the pages are built from.
        insertAll(packageRows, &cSqlOperator::insertPackageLabelDesign);
        sql->commit();
    });
    if (!filled)
        return DatabaseUnusable;
    cLabelReportObject *report = cLabelReportObject::getInstance();
    report->loadPanelsToDesign(QStringLiteral("Package"));
    report->setCurrentUseSqlTable(QStringLiteral("Package"));
    report->initReportPages(false);
    return 0;
}

// A path without a cutting-board suffix answers 0 and changes nothing, while
// LabelAPI_LoadQuentaFile refuses it with -4. Otherwise the file is read again with the board id,
// and the Panel table is filled anew with the panels of that reading, replacing those of the load
// before.
int LabelAPI_UpdateBoardThumnail(const QString &path, const QString &boardId, QWidget *progressWnd)
{
    lastError().clear();
    if (!hasBoardSuffix(path))
        return 0;
    const QString cabinetFile = cabinetFileOf(path);
    if (!QFile::exists(cabinetFile))
        return -2;
    QList<QSharedPointer<sPackObject>> packs;
    QList<QSharedPointer<cPanel>> panels;
    QList<QSharedPointer<cBoard>> boards;
    QList<QSharedPointer<cPanelView>> views;
    const int read = openQuentaFile(&packs, &panels, &boards, &views, path, cabinetFile, false, false, boardId);
    if (read != 0) {
        qCWarning(lcLabelReport).noquote() << "cutting-board file" << path << "not read, code" << read;
        return -3;
    }
    if (!fillPanelTable(panels))
        return DatabaseUnusable;
    cLabelReportObject *report = cLabelReportObject::getInstance();
    report->loadPanelsToDesign(PanelTable);
    report->setCurrentUseSqlTable(PanelTable);
    // Set before the pages are laid out, so the engine has the window when the work starts. This
    // is the one call that passes true to initReportPages.
    report->setProgressWnd(progressWnd);
    report->initReportPages(true);
    return 0;
}

bool LabelAPI_CreateDbTable(const QString &xmlPath, std::vector<sXmlDbConfig> &columns, const QString &table)
{
    lastError().clear();
    // The caller's vector ends up with this description's columns only, or empty when the
    // description cannot be read.
    columns.clear();
    QFile file(xmlPath);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcLabelReport).noquote() << "table description" << xmlPath << "cannot be opened:"
                                           << file.errorString();
        // The table is dropped all the same, as it always was.
        cSqlOperator *sql = cSqlOperator::getInstance();
        // Without a transaction the drop is skipped. The commit below runs in both cases, as it is
        // what ends the job.
        if (sql->transaction())
            sql->executeSql(QStringLiteral("DROP TABLE IF EXISTS ") + velmor::quotedSqlIdentifier(table));
        sql->commit();
        return false;
    }
    QXmlStreamReader xml;
    velmor::setXmlFile(xml, file);
    while (!xml.atEnd()) {
        // Takes Item elements at any depth. A missing attribute reads as an empty string; such an
        // entry stays in the caller's vector, though an empty TableTxt makes no column further
        // down.
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("Item")) {
            const QXmlStreamAttributes attributes = xml.attributes();
            columns.push_back({attributes.value(QLatin1String("TableTxt")).toString(),
                               attributes.value(QLatin1String("Code")).toString()});
        }
    }
    if (xml.hasError()) {
        // A description that cannot be read (damaged text, beyond a bound) makes no table and
        // leaves the one there: columns read up to the fault are not the description.
        qCWarning(lcLabelReport).noquote() << "table description" << xmlPath << "is malformed:" << xml.errorString();
        lastError() = QCoreApplication::translate("LabelAPI", "标签数据文件读取失败：%1").arg(xmlPath)
            + QLatin1Char(' ') + xml.errorString();
        columns.clear();
        return false;
    }

    const QString key = QStringLiteral("pageIndex_标签页索引");
    // The key column is entered first, so a described column of the same name is left out instead
    // of clashing with it in the CREATE statement.
    QSet<QString> seen{velmor::sqlIdentifierKey(key)};
    QStringList parts;
    for (const sXmlDbConfig &column : columns) {
        // Names are compared in the form sqlIdentifierKey gives, so two spellings that share a key
        // count as one column and the first is kept.
        const QString folded = velmor::sqlIdentifierKey(column.tableTxt);
        if (column.tableTxt.isEmpty() || seen.contains(folded)) {
            qCWarning(lcLabelReport).noquote() << "table" << table << "column" << column.tableTxt
                                               << "left out: empty or repeated";
            continue;
        }
        seen.insert(folded);
        // The names come from a file, so they are quoted before they become part of a statement.
        parts << velmor::quotedSqlIdentifier(column.tableTxt) + QLatin1String(" VARCHAR(32)");
    }

    // One job: the drop and the creation wait once for the lock, and a database that
    // cannot take them fails the call.
    cSqlOperator *sql = cSqlOperator::getInstance();
    // The && stops at the first failure: without a transaction there is no drop, and without a
    // drop no table is created below.
    const bool dropped =
        sql->transaction() && sql->executeSql(QStringLiteral("DROP TABLE IF EXISTS ") + velmor::quotedSqlIdentifier(table));
    if (dropped && parts.isEmpty()) {
        // A table needs a column: none is made, which is all the description asks.
        qCWarning(lcLabelReport).noquote() << "table" << table << "not made: its description" << xmlPath
                                           << "names no column";
    } else if (dropped) {
        // Two columns A and B give the key column followed by A and B, each quoted and typed
        // VARCHAR(32). The three values go into one arg() call, which replaces the markers in a
        // single pass, so a "%1" inside a name stays as it is.
        sql->executeSql(QStringLiteral("CREATE TABLE %1(%2 INTEGER PRIMARY KEY,%3)")
                            .arg(velmor::quotedSqlIdentifier(table), key, parts.join(QLatin1Char(','))));
    }
    // The results of the statements above are not returned one by one; the commit answers for the
    // whole job.
    if (sql->commit())
        return true;
    lastError() = QCoreApplication::translate("LabelAPI", "标签数据库无法写入：%1").arg(sql->jobError());
    return false;
}

// Values are bound by position, so each row needs one value for every column after the key, in the
// table's order. An empty list is no error: nothing is inserted and the table is still handed to
// the engine.
bool LabelAPI_InsertDbData(const QString &table, const std::vector<sLableInfo> &rows)
{
    lastError().clear();
    cSqlOperator *sql = cSqlOperator::getInstance();
    if (sql->transaction()) {
        // The query lives only in this block, so it is gone before the commit below ends the job.
        QSqlQuery query(*sql->getDatabase());
        QString prepared;
        // Numbering starts at 1 in every call, so the rows need a table without those keys, such
        // as one LabelAPI_CreateDbTable has just made.
        int counter = 1;
        for (const sLableInfo &row : rows) {
            // One marker for the key and one for each value: a row of three values gives
            // VALUES(?,?,?,?).
            const QString statement = QStringLiteral("INSERT INTO %1 VALUES(?%2)")
                                          .arg(velmor::quotedSqlIdentifier(table),
                                               QStringLiteral(",?").repeated(row.values.size()));
            // Rows with the same number of values share one prepared statement; a new one is
            // prepared only when the count changes.
            if (statement != prepared) {
                prepared = query.prepare(statement) ? statement : QString();
                if (prepared.isEmpty()) {
                    sql->logSqlError(statement, query.lastError());
                    break;
                }
            }
            query.addBindValue(counter++);
            // A null QString would be bound as SQL NULL, so it is turned into an empty string
            // first.
            for (const QString &value : row.values)
                query.addBindValue(value.isNull() ? QString(QLatin1String("")) : value);
            if (!query.exec()) {
                sql->logSqlError(statement, query.lastError());
                break;
            }
        }
        // Releases the statement before the commit, also when the loop was left early.
        query.finish();
    }
    // A row that fails gives the job up whole: the table keeps what it held.
    if (!sql->commit()) {
        lastError() = QCoreApplication::translate("LabelAPI", "标签数据库无法写入：%1").arg(sql->jobError());
        // Only this table is emptied in the engine; the other label tables are not part of this
        // job.
        cLabelReportObject::getInstance()->showNoRows({table});
        return false;
    }
    cLabelReportObject::getInstance()->loadPanelsToDesign(table);
    return true;
}

// Gives a copy, so the caller's text does not change with the next job. Empty does not always mean
// success: several failures are told by their return value alone.
QString LabelAPI_GetLastError()
{
    return lastError();
}

// Does not clear the error text, so after a successful load it may still hold an older failure.
// Read it only when the answer is false.
bool LabelAPI_LoadFromTemplateFile(const QString &path)
{
    cLabelReportObject *report = cLabelReportObject::getInstance();
    const bool loaded = report->loadFromTemplateFile(path);
    // The pages are laid out again whether or not the template loaded.
    report->initReportPages(false);
    // The box names the template and why, as it does for the database.
    if (!loaded)
        lastError() = QCoreApplication::translate("LabelAPI", "标签模板[%1]无法读取：%2")
                          .arg(path, report->templateError().isEmpty() ? QCoreApplication::translate("LabelAPI", "模板正忙")
                                                                        : report->templateError());
    return loaded;
}

bool LabelAPI_SaveTemplateFile(const QString &path)
{
    return cLabelReportObject::getInstance()->saveTemplateFile(path);
}

void LabelAPI_DesignReport(const QString &localeName)
{
    cLabelReportObject::getInstance()->designReport(localeName);
}

// The page list goes to the engine as given, null included.
void LabelAPI_PreviewReport(QStringList *pages, const QString &localeName)
{
    cLabelReportObject::getInstance()->previewReport(pages, localeName);
}

bool LabelAPI_Print(QStringList *pages)
{
    return cLabelReportObject::getInstance()->print(pages);
}

// Prints by a single id, where the overload above takes a list of pages.
bool LabelAPI_Print(const QString &id)
{
    return cLabelReportObject::getInstance()->print(id);
}

bool LabelAPI_SaveAllLabelImage(const QString &folder, const QString &suffix, int resolution, QImage::Format format)
{
    return cLabelReportObject::getInstance()->saveAllLabelImage(folder, suffix, resolution, format);
}

bool LabelAPI_SaveLabelImageByPanelId(const QString &folder, const QString &id, const QString &suffix,
                                      int resolution)
{
    return cLabelReportObject::getInstance()->saveLabelImageByPanelId(folder, id, suffix, resolution);
}

// The map is passed on by non-const reference, so the engine can change the caller's map.
bool LabelAPI_SaveToPdf(QMap<QString, QStringList> &files)
{
    return cLabelReportObject::getInstance()->saveToPdf(files);
}

bool LabelAPI_SetPrintName(const QString &printerName)
{
    return cLabelReportObject::getInstance()->setPrintName(printerName);
}

// Asks Qt on each call and keeps nothing, so a printer added later shows up in the next answer.
QStringList LabelAPI_GetAllPrintNames()
{
    return QPrinterInfo::availablePrinterNames();
}

void LabelAPI_SetlanguageStr(const QString &language)
{
    cLabelReportObject::getInstance()->setLanguage(language);
}

int LabelAPI_GetTableDataCount()
{
    return cSqlOperator::getInstance()->getPanelCounts();
}

// Turns the drawing function's true or false into the 0 or -1 that callers of the int functions
// expect.
int LabelAPI_SaveBoardComposeThumnail(const QString &folder, const QString &suffix, bool turn)
{
    return saveBoardComposeThumnail(folder, suffix, turn) ? 0 : -1;
}

// Goes to the drawing helper directly and touches neither the database nor the engine. The boards
// are passed by non-const reference, so the helper can write to them.
void LabelAPI_CreateThumnailImage(std::vector<sBoardEntity> &boards, bool flip)
{
    cDrawUtil::saveThumnailImage(boards, flip);
}

// The same engine instance that all functions here use, handed out as a plain QObject so that
// callers can connect to it without knowing its class. It stays shared, so a caller must not
// delete it.
QObject *LabelAPI_Object()
{
    return cLabelReportObject::getInstance();
}
