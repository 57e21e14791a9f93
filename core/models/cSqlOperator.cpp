/*
 * Keeps downloaded orders in a local SQLite file through one shared object that owns a named Qt
 * connection. The first getInstance call opens the file and creates its tables; later calls reopen
 * the connection if it is closed. Writes and counts go through run, which prepares, binds and
 * executes a statement and keeps the text of a failure for errorMessage. A cabinet is inserted
 * first, because its new identifier ties the panels and hardware to it. Each of those also gets a
 * row in torvik_part under the same identifier, and deleting an order follows these links back in
 * one transaction.
 */
#include "cSqlOperator.h"
#include "common/SqliteBusy.h"
#include "common/WidgetApplication.h"

#include "BaseFolder.h"
#include "Cabinet.h"
#include "Metal.h"
#include "Panel.h"

#include <QApplication>
#include <QDataStream>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QMutex>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QUuid>

Q_LOGGING_CATEGORY(lcTorvikDb, "velmor.core.torvikdb")

namespace {

const QString ConnectionName = QStringLiteral("Torvik");
// The station alone uses the file, on the GUI thread: only another program (a database
// browser) can hold a lock, and a statement then fails after this short wait instead of
// freezing the window for Qt's 5 s.
constexpr int BusyTimeoutMs = 250;
const QString FileName = QStringLiteral("Velmor.Torvik.Database.db");

// The tables declare no foreign keys: cabinetID, packID and the partID shared with a panel or
// metal row are kept consistent by the inserts and deletes below. IF NOT EXISTS leaves an existing
// table alone, so a column added here does not reach a database file that already has the table.
const char *const CreateStatements[] = {
    "CREATE TABLE IF NOT EXISTS torvik_cabinet (cabinetID VARCHAR(36) PRIMARY KEY, breakUid VARCHAR(36), fileUid VARCHAR(36), "
    "orderNo VARCHAR(24), cabinetNo VARCHAR(10), cabinetType VARCHAR(50), cabinetName VARCHAR(100), "
    "roomName VARCHAR(100), id VARCHAR(36), uid VARCHAR(36), partNumber VARCHAR(32), cabinetWidth REAL, "
    "cabinetLength REAL, cabinetHeight REAL, material VARCHAR(32), basicMaterial VARCHAR(64), isDelete BIT)",
    "CREATE TABLE IF NOT EXISTS torvik_panel (panelID VARCHAR(36) PRIMARY KEY, cabinetID VARCHAR(36), cabinetPanelNo VARCHAR(10), "
    "cabinetName VARCHAR(50), id VARCHAR(36), uid VARCHAR(36), category VARCHAR(32), partNumber VARCHAR(32), "
    "partName VARCHAR(64), partWidth REAL, partLength REAL, thickness REAL, actualLength REAL, actualWidth REAL, "
    "material VARCHAR(32), basicMaterial VARCHAR(64), doorDirection VARCHAR(16), grain VARCHAR(5), isDelete BIT)",
    "CREATE TABLE IF NOT EXISTS torvik_metal (metalID VARCHAR(36) PRIMARY KEY, cabinetID VARCHAR(36), cabinetName VARCHAR(50), "
    "id VARCHAR(36), partNumber VARCHAR(32), partName VARCHAR(64), partWidth REAL, partLength REAL, "
    "partHeight REAL, size VARCHAR(64), partType VARCHAR(32), subType VARCHAR(32), unit VARCHAR(32), num REAL, "
    "style VARCHAR(10), craftMark VARCHAR(32), isDelete BIT)",
    "CREATE TABLE IF NOT EXISTS torvik_part (partID VARCHAR(36) PRIMARY KEY, partType tinyint, organID VARCHAR(4), "
    "orderNo VARCHAR(24), packID VARCHAR(32), isPack BIT, isDelete BIT)",
    "CREATE TABLE IF NOT EXISTS torvik_pack (packID VARCHAR(36) PRIMARY KEY, packNo VARCHAR(20), packSeq VARCHAR(20), "
    "packType tinyint, packState tinyint, packQty INTEGER, packDate VARCHAR(20), packUserCode VARCHAR(36), "
    "packUserName VARCHAR(50), storeArea VARCHAR(128), storeDate VARCHAR(20), storeUserCode VARCHAR(36), "
    "storeUserName VARCHAR(50), deliveryID VARCHAR(36), isDelete BIT)",
    "CREATE TABLE IF NOT EXISTS torvik_orderfile (id INTEGER PRIMARY KEY, orderNo VARCHAR(24), fileUid VARCHAR(36), "
    "fileOssKey VARCHAR(36), fileName VARCHAR(50), logID VARCHAR(36), createDate VARCHAR(20), "
    "createUserCode VARCHAR(36), createUserName VARCHAR(50), isDelete BIT)",
    "CREATE TABLE IF NOT EXISTS torvik_deliver (deliveryID VARCHAR(36) PRIMARY KEY, deliveryNo VARCHAR(20), "
    "createDate VARCHAR(20), createUserCode VARCHAR(36), createUserName VARCHAR(50), isDelete BIT)",
};

// Must name the same tables as CreateStatements, or dropDatabase leaves one behind.
const char *const TableNames[] = {"torvik_cabinet", "torvik_panel", "torvik_metal", "torvik_part",
                                  "torvik_pack", "torvik_orderfile", "torvik_deliver"};

// The placeholders are partID, partType and orderNo. partID repeats the panelID or metalID of the
// item, and partType is 0 for a panel and 1 for a hardware item. A part starts unpacked, with an
// empty packID.
const char *const InsertPartSql =
    "INSERT INTO torvik_part (partID, partType, organID, orderNo, packID, isPack, isDelete) "
    "VALUES (?, ?, '', ?, '', 0, 0)";

// The driver's text, and when another program holds the file, that too.
QString errorText(const QSqlError &error)
{
    if (!velmor::isSqliteBusy(error))
        return error.text();
    // Both texts go into one arg call, so a "%1" inside the driver's message is not taken for a
    // placeholder. The wait is shown in seconds: 250 ms gives 0.25.
    return QCoreApplication::translate("cSqlOperator", "本地订单数据库被其他程序占用，%1秒内未能访问：%2")
        .arg(QString::number(BusyTimeoutMs / 1000.0), error.text());
}

QString newIdentifier()
{
    // Id128 gives 32 hex digits without braces or hyphens, which fits the VARCHAR(36) key columns.
    return QUuid::createUuid().toString(QUuid::Id128);
}

// REAL columns keep six significant digits.
double real6(double value)
{
    // The detour through text does the rounding: 1234.5678 becomes "1234.57" and then 1234.57,
    // while 1234567.8 becomes 1234570. Digits are counted from the first significant one, not
    // after the decimal point.
    return QString::number(value, 'g', 6).toDouble();
}

} // namespace

std::atomic<cSqlOperator *> cSqlOperator::m_instance{nullptr};

cSqlOperator *cSqlOperator::getInstance()
{
    // Pairs with the release store below: a thread that sees the pointer also sees the finished
    // object, so the usual path takes no lock.
    cSqlOperator *instance = m_instance.load(std::memory_order_acquire);
    if (!instance) {
        static QBasicMutex lock;
        QMutexLocker locker(&lock);
        // Another thread may have created the object while this one waited for the lock. The mutex
        // already orders the two, so a relaxed load is enough.
        instance = m_instance.load(std::memory_order_relaxed);
        if (!instance) {
            instance = new cSqlOperator;
            m_instance.store(instance, std::memory_order_release);
        }
    }
    // Checked on each call, so a connection that was closed or failed to open gets another try.
    // The result is not tested: the caller may receive an instance whose database is closed, and
    // run then refuses its statements.
    if (!instance->m_database.isOpen())
        instance->initDatabase();
    return instance;
}

cSqlOperator::cSqlOperator(QObject *parent)
    : QObject(parent)
{
    // Also a file that exists but lacks tables (an earlier run stopped between creating the
    // file and its tables) gets them; tables that exist are left as they are.
    initDatabase();
    // Has to follow initDatabase, since run refuses to work on a closed connection.
    creatDatabse();
}

cSqlOperator::~cSqlOperator()
{
    if (m_database.isOpen())
        m_database.close();
}

QString cSqlOperator::getDatabaseFilePath() const
{
    return Velmor::basePath(FileName);
}

bool cSqlOperator::initDatabase()
{
    const QString path = getDatabaseFilePath();
    // Always our own named connection: the process's default one may belong to anyone.
    if (QSqlDatabase::contains(ConnectionName)) {
        // A repeated call finds the name already registered. Passing false fetches the connection
        // without opening it, so the options below can still be set; Qt applies them only when the
        // connection opens.
        m_database = QSqlDatabase::database(ConnectionName, false);
    } else {
        m_database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), ConnectionName);
        m_database.setDatabaseName(path);
    }
    if (!m_database.isOpen())
        m_database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs));

    if (!m_database.open()) {
        qCCritical(lcTorvikDb) << "Error sqlite database open failed:" << m_database.lastError().text();
        // Only a widget application can show the box; it does not wait for the user.
        if (velmor::isWidgetApplication()) {
            auto *box = new QMessageBox(QMessageBox::Critical, tr("error"), tr("%1 open failed!").arg(path),
                                        QMessageBox::Ok);
            // The box has no parent and show returns at once, so it has to delete itself when the
            // user closes it.
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->show();
        }
    }
    if (!m_database.isOpen()) {
        qCCritical(lcTorvikDb) << "Error database connected failed...:" << m_database.lastError().text();
        return false;
    }
    return true;
}

bool cSqlOperator::creatDatabse()
{
    for (const char *sql : CreateStatements) {
        QSqlQuery query(m_database);
        run(query, QString::fromLatin1(sql), {});
    }
    return true;
}

bool cSqlOperator::dropDatabase()
{
    for (const char *table : TableNames) {
        QSqlQuery query(m_database);
        run(query, QStringLiteral("DROP TABLE %1").arg(QLatin1String(table)), {});
    }
    return true;
}

bool cSqlOperator::transaction()
{
    if (!m_database.isOpen())
        return false;
    if (!m_database.transaction()) {
        // SQLite does not nest transactions, so starting one while another is open on this
        // connection ends here too.
        m_lastError = errorText(m_database.lastError());
        return false;
    }
    return true;
}

bool cSqlOperator::commit()
{
    if (!m_database.isOpen())
        return false;
    if (!m_database.commit()) {
        // The text is taken before the rollback, which may replace the connection's last error.
        m_lastError = errorText(m_database.lastError());
        qCWarning(lcTorvikDb).noquote() << "sql commit error: " + m_lastError;
        // A commit refused because the file is locked leaves the transaction open in SQLite.
        // Without the rollback the next transaction call would fail.
        m_database.rollback();
        return false;
    }
    return true;
}

bool cSqlOperator::rollback()
{
    return m_database.isOpen() && m_database.rollback();
}

bool cSqlOperator::run(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    if (!m_database.isOpen())
        return false;
    // SQLite compiles the statement here, so a syntax error or a missing table is reported before
    // any value is bound.
    if (!query.prepare(sql)) {
        m_lastError = errorText(query.lastError());
        return false;
    }
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        m_lastError = errorText(query.lastError());
        return false;
    }
    return true;
}

bool cSqlOperator::executeSql(const QString &sql)
{
    return executeSql(sql, {});
}

bool cSqlOperator::executeSql(const QString &sql, const QVariantList &values)
{
    QSqlQuery query(m_database);
    // The query ends with this call, so the rows of a SELECT are lost; use executeCountSql or
    // getSqlQueryModel to read data.
    return run(query, sql, values);
}

qint32 cSqlOperator::executeCountSql(const QString &sql)
{
    return executeCountSql(sql, {});
}

qint32 cSqlOperator::executeCountSql(const QString &sql, const QVariantList &values, bool *ok)
{
    QSqlQuery query(m_database);
    // A statement that succeeds but yields no row also counts as a failure. A NULL result, such as
    // SUM over no rows, is a row: it gives 0 with ok set to true.
    const bool counted = run(query, sql, values) && query.next();
    if (ok)
        *ok = counted;
    return counted ? query.value(0).toInt() : 0;
}

QSqlQueryModel *cSqlOperator::getSqlQueryModel(const QString &sql)
{
    return getSqlQueryModel(sql, {});
}

QSqlQueryModel *cSqlOperator::getSqlQueryModel(const QString &sql, const QVariantList &values)
{
    if (!m_database.isOpen())
        return nullptr;
    // One model per statement and bound values: two value sets of one statement are two
    // different lists, and a caller may hold both.
    QByteArray boundValues;
    {
        // QVariant lists cannot be ordered as a map key, so their serialized bytes are used. The
        // bytes include the type: the number 1 and the text "1" lead to two models.
        QDataStream stream(&boundValues, QIODevice::WriteOnly);
        stream << values;
    }
    // A reference to the map's slot: a new key starts as null, and the assignment below stores the
    // model in the map. The model belongs to this object and is handed out again, so callers must
    // not delete it.
    QSqlQueryModel *&model = m_models[qMakePair(sql, boundValues)];
    if (!model)
        model = new QSqlQueryModel(this);
    QSqlQuery query(m_database);
    run(query, sql, values);
    model->setQuery(query);
    // SQLite does not report the size of a result, so the model loads rows in blocks. Fetching to
    // the end makes rowCount the full count.
    while (model->canFetchMore())
        model->fetchMore();
    return model;
}

QSqlDatabase *cSqlOperator::getDatabase()
{
    // Points to the member itself, so the caller shares this connection with any transaction open
    // on it and must not delete it.
    return &m_database;
}

QString cSqlOperator::errorMessage() const
{
    // Read it right after a failure: success does not clear the text, and a call refused because
    // the database is closed does not set it.
    return m_lastError;
}

bool cSqlOperator::insertWithPartRow(const QString &sql, const QVariantList &values, const QVariantList &partValues,
                                     bool ownTransaction)
{
    // With ownTransaction false the caller has begun the transaction and must roll it back on a
    // false result, because the item's row may already be written when the part row fails. With
    // true, no transaction may be open yet.
    if (ownTransaction && !transaction())
        return false;
    QSqlQuery row(m_database);
    QSqlQuery part(m_database);
    // The part row is tried only after the item's row is in.
    const bool ok = run(row, sql, values) && run(part, QString::fromLatin1(InsertPartSql), partValues);
    if (!ownTransaction)
        return ok;
    if (!ok) {
        // A half-written item must not stay behind as if it were complete.
        rollback();
        return false;
    }
    return commit();
}

bool cSqlOperator::insertCabData(QSharedPointer<PRODENTITY::CCabinet> cabinet, QString &cabinetID)
{
    if (!cabinet) {
        m_lastError = QStringLiteral("no cabinet to insert");
        return false;
    }
    const QString id = newIdentifier();
    const bool ok = executeSql(
        QStringLiteral("INSERT INTO torvik_cabinet (cabinetID, breakUid, fileUid, orderNo, cabinetNo, cabinetType, "
                       "cabinetName, roomName, id, uid, partNumber, cabinetWidth, cabinetLength, cabinetHeight, "
                       "material, basicMaterial, isDelete) VALUES (?, '', '', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
        {id, cabinet->get_OrderNo(), cabinet->get_CabinetNo(), cabinet->get_CabinetType(), cabinet->get_Name(),
         cabinet->get_RoomName(), cabinet->get_Id(), cabinet->get_Uid(), cabinet->get_PartNumber(),
         real6(cabinet->get_Width()), real6(cabinet->get_Length()), real6(cabinet->get_Height()),
         cabinet->get_Material(), cabinet->get_BasicMaterial()});
    // The caller's variable changes only on success. This identifier is what insertPanelData and
    // insertMetalData expect as cabinetID.
    if (ok)
        cabinetID = id;
    return ok;
}

bool cSqlOperator::insertPanelData(const QString &cabinetID, QSharedPointer<PRODENTITY::CCabinet> cabinet,
                                   QSharedPointer<PRODENTITY::CPanel> panel, QString &panelID, bool ownTransaction)
{
    if (!cabinet || !panel) {
        m_lastError = QStringLiteral("no cabinet or panel to insert");
        return false;
    }
    const QString id = newIdentifier();
    // The cabinet supplies only the order number of the part row; the link to the cabinet row
    // comes from cabinetID, so both must describe the same cabinet.
    const bool ok = insertWithPartRow(
        QStringLiteral("INSERT INTO torvik_panel (panelID, cabinetID, cabinetPanelNo, cabinetName, id, uid, category, "
                       "partNumber, partName, partWidth, partLength, thickness, actualLength, actualWidth, material, "
                       "basicMaterial, doorDirection, grain, isDelete) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
        {id, cabinetID, panel->get_CabinetPanelNo(), panel->get_CabinetName(), panel->get_ID(), panel->get_Uid(),
         panel->get_Category(), panel->get_PartNumber(), panel->get_Name(), real6(panel->get_Width()),
         real6(panel->get_Length()), real6(panel->get_Thickness()), real6(panel->get_ActualLength()),
         real6(panel->get_ActualWidth()), panel->get_Material(), panel->get_BasicMaterial(),
         panel->get_DoorDirection(), panel->get_Grain()},
        {id, 0, cabinet->get_OrderNo()}, ownTransaction);
    // Without a transaction of its own, the row behind this identifier lasts only if the caller
    // commits.
    if (ok)
        panelID = id;
    return ok;
}

bool cSqlOperator::insertMetalData(const QString &cabinetID, QSharedPointer<PRODENTITY::CCabinet> cabinet,
                                   QSharedPointer<PRODENTITY::CMetal> metal, QString &metalID, bool ownTransaction)
{
    if (!cabinet || !metal) {
        m_lastError = QStringLiteral("no cabinet or hardware item to insert");
        return false;
    }
    const QString id = newIdentifier();
    // Works as for panels, but with part type 1; the size column is stored empty.
    const bool ok = insertWithPartRow(
        QStringLiteral("INSERT INTO torvik_metal (metalID, cabinetID, cabinetName, id, partNumber, partName, partWidth, "
                       "partLength, partHeight, size, partType, subType, unit, num, style, craftMark, isDelete) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, '', ?, ?, ?, ?, ?, ?, 0)"),
        {id, cabinetID, metal->get_CabinetName(), metal->get_Id(), metal->get_PartNumber(), metal->get_Name(),
         real6(metal->get_Width()), real6(metal->get_Length()), real6(metal->get_Height()), metal->get_Type(),
         metal->get_SubType(), metal->get_Unit(), real6(metal->get_Num()), metal->get_Style(), metal->get_CraftMark()},
        {id, 1, cabinet->get_OrderNo()}, ownTransaction);
    if (ok)
        metalID = id;
    return ok;
}

bool cSqlOperator::insertOrderData(const OrderTableInfo &info)
{
    return executeSql(QStringLiteral("INSERT INTO torvik_orderfile (orderNo, fileUid, fileOssKey, fileName, logID, "
                                     "createDate, createUserCode, createUserName, isDelete) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0)"),
                      {info.orderNo, info.fileUid, info.fileOssKey, info.fileName, info.logID, info.createDate,
                       info.createUserCode, info.createUserName});
}

bool cSqlOperator::insertPackData(const PackTableInfo &info, QString &packID)
{
    const QString id = newIdentifier();
    // The storage columns and deliveryID start empty. Parts are not touched here: a pack is tied
    // to an order only once rows of torvik_part carry its packID.
    const bool ok = executeSql(
        QStringLiteral("INSERT INTO torvik_pack (packID, packNo, packSeq, packType, packState, packQty, packDate, "
                       "packUserCode, packUserName, storeArea, storeDate, storeUserCode, storeUserName, deliveryID, "
                       "isDelete) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, '', '', '', '', '', 0)"),
        {id, info.packNo, info.packSeq, info.packType, info.packState, info.packQty, info.packDate,
         info.packUserCode, info.packUserName});
    if (ok)
        packID = id;
    return ok;
}

bool cSqlOperator::insertDeliverData(const DeliverTableInfo &info, QString &deliveryID)
{
    const QString id = newIdentifier();
    const bool ok = executeSql(QStringLiteral("INSERT INTO torvik_deliver (deliveryID, deliveryNo, createDate, "
                                              "createUserCode, createUserName, isDelete) VALUES (?, ?, ?, ?, ?, 0)"),
                               {id, info.deliveryNo, info.createDate, info.createUserCode, info.createUserName});
    if (ok)
        deliveryID = id;
    return ok;
}

bool cSqlOperator::deleteOrderData(const QString &orderNo)
{
    // The order matters: panels and hardware are found through the order's cabinets, and packs
    // through its parts, so the rows looked up must go last. With the cabinets deleted first, the
    // subqueries would find nothing and the panels would stay. Rows are really removed, not marked
    // with isDelete, and deliveries are left alone.
    static const char *const statements[] = {
        "DELETE FROM torvik_panel WHERE cabinetID IN (SELECT cabinetID FROM torvik_cabinet WHERE orderNo = ?)",
        "DELETE FROM torvik_metal WHERE cabinetID IN (SELECT cabinetID FROM torvik_cabinet WHERE orderNo = ?)",
        "DELETE FROM torvik_cabinet WHERE orderNo = ?",
        "DELETE FROM torvik_pack WHERE packID IN (SELECT packID FROM torvik_part WHERE orderNo = ?)",
        "DELETE FROM torvik_part WHERE orderNo = ?",
        "DELETE FROM torvik_orderfile WHERE orderNo = ?",
    };
    if (!transaction())
        return false;
    for (const char *sql : statements) {
        // Each statement has one placeholder, the order number. Matching no row is not an error,
        // so an unknown order still ends in a commit and true.
        if (!executeSql(QString::fromLatin1(sql), {orderNo})) {
            // Restores what the earlier statements removed. The reason stays in m_lastError, which
            // rollback does not touch.
            rollback();
            return false;
        }
    }
    return commit();
}
