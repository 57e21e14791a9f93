/*
 * Builds and fills a small SQLite database from which labels are printed: four tables with fixed
 * columns that labels may extend, and three whose columns come wholly from the labels. A job opens
 * through dropDatabase() or transaction(), which take one exclusive transaction and check the
 * file, remaking it if damaged. The init calls then settle the columns, creatDatabse() makes the
 * tables, the insert calls add rows through a cached statement per table, and commit() ends the
 * job. The calls share m_jobError: the first failed statement sets it, later statements are then
 * refused, and commit() rolls the job back.
 */
#include "cSqlOperator.h"
#include "common/WidgetApplication.h"

#include "common/BaseFolder.h"
#include "common/SqlIdentifier.h"
#include "common/SqliteBusy.h"
#include "common/YieldPoint.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QMutex>
#include <QSet>
#include <QSqlError>
#include <QSqlQueryModel>

#include <atomic>

Q_LOGGING_CATEGORY(lcLabelSqlite, "velmor.label.sqlite")

namespace {

// Joined to the base folder by getDatabaseFilePath(); remakeFile() adds the journal suffixes to
// the same path.
const QString FileName = QStringLiteral("Velmor.Label.Database.db");

// A fixed column. initColumns() writes both texts into CREATE TABLE unquoted, so a name must be
// valid as a bare SQL identifier. Its place in the array is also the place of its value in the row
// that the insert methods build.
struct Column
{
    // UTF-8 bytes, so it is read with QString::fromUtf8 wherever it enters SQL.
    const char *name;
    // May carry a constraint: INTEGER PRIMARY KEY makes a second row with the same page index
    // fail, which stops the job. SQLite does not enforce the length in VARCHAR(n), so a longer
    // text is stored whole.
    const char *type;
};

// The fixed columns: names, order and declared types are what the label templates read.
const Column PanelColumns[] = {
    {"pageIndex_标签页索引", "INTEGER PRIMARY KEY"},
    {"cabinetName_柜体名字", "VARCHAR(64)"},
    {"orderDate_下单日期", "VARCHAR(32)"},
    {"designer_设计师", "VARCHAR(32)"},
    {"batchNo_批次号", "VARCHAR(64)"},
    {"orderNo_订单号", "VARCHAR(64)"},
    {"customer_客户", "VARCHAR(64)"},
    {"shopName_门店名称", "VARCHAR(32)"},
    {"orderName_订单名称", "VARCHAR(32)"},
    {"length_长度", "REAL"},
    {"width_宽度", "REAL"},
    {"thickness_厚度", "REAL"},
    {"panelID_板件ID", "VARCHAR(32)"},
    {"cabinetPanelNo_柜体编号", "VARCHAR(16)"},
    {"panelName_板件名称", "VARCHAR(32)"},
    {"material_材质", "VARCHAR(32)"},
    {"machiningPoint", "VARCHAR(8)"},
    {"grain", "VARCHAR(16)"},
    {"productionName", "VARCHAR(32)"},
    {"face5ID_板件5面id", "VARCHAR(64)"},
    {"face6ID_板件6面id", "VARCHAR(64)"},
    {"clerk", "VARCHAR(32)"},
    {"pkgNo_包号", "VARCHAR(16)"},
    {"basicMaterial_基础材质", "VARCHAR(64)"},
    {"partNumber", "VARCHAR(16)"},
    {"category", "VARCHAR(32)"},
    {"doorDirection", "VARCHAR(16)"},
    {"hasHorizontalHole_有无水平孔", "VARCHAR(16)"},
    {"priceP", "VARCHAR(16)"},
    {"actualLength_未封边长", "VARCHAR(16)"},
    {"actualWidth_未封边宽", "VARCHAR(16)"},
    {"work5Face_加工5面", "VARCHAR(16)"},
    {"work6Face_加工6面", "VARCHAR(16)"},
    {"edgeLeft_左封边值", "VARCHAR(16)"},
    {"edgeBottom_底封边值", "VARCHAR(16)"},
    {"edgeRight_右封边值", "VARCHAR(16)"},
    {"edgeTop_顶封边值", "VARCHAR(16)"},
    {"boardThumbnail_大板缩略图", "VARCHAR(512)"},
    {"panelThumbnail_板件缩略图", "VARCHAR(512)"},
    {"machingNo_板件开料顺序", "VARCHAR(16)"},
    {"produceNumber_生产备注", "VARCHAR(64)"},
    {"taskNo_任务号ID", "VARCHAR(64)"},
    {"panelID_二维码", "VARCHAR(512)"},
    {"contactRealName_收货人", "VARCHAR(16)"},
    {"contactWay_收货人电话", "VARCHAR(32)"},
    {"contactAddress_收货人地址", "VARCHAR(256)"},
    {"remarksDescribe_1_备注1", "VARCHAR(64)"},
    {"remarksDescribe_2_备注2", "VARCHAR(64)"},
    {"remarksDescribe_3_备注3", "VARCHAR(64)"},
    {"remarksDescribe_4_备注4", "VARCHAR(64)"},
    {"remarksDescribe_5_备注5", "VARCHAR(64)"},
    {"boardCount_大板总数", "VARCHAR(16)"},
    {"curBoardIndex_当前大板序号", "VARCHAR(16)"},
    {"panelCount_小板数量", "VARCHAR(16)"},
    {"curPanelIndex_当前小板序号", "VARCHAR(16)"},
    {"alignmentStation_靠挡标记", "VARCHAR(16)"},
    {"panelTurnDirection_翻板方向", "VARCHAR(16)"},
    {"drillCnc_打孔CNC", "VARCHAR(16)"},
    {"customAddress_客户地址", "VARCHAR(64)"},
    {"diyOrderNo_自定义单号", "VARCHAR(32)"},
    {"cabinetPanelNo_柜体板序号", "VARCHAR(16)"},
    {"cabinetCraftMark_", "柜体备注 VARCHAR(64)"},
    {"cabinetPartNumber_柜体编号", "VARCHAR(32)"},
    {"cabinetNo_柜号", "VARCHAR(16)"},
    {"deliveryDate_交货时间", "VARCHAR(16)"},
    {"tel_客户电话", "VARCHAR(16)"},
    {"signUserNickName_签收人", "VARCHAR(16)"},
    {"panelCraftMark_板件备注", "VARCHAR(16)"},
    {"panelPartNumber_柜体板序号", "VARCHAR(16)"},
    {"face1HasHHole_是否有上水平孔", "VARCHAR(16)"},
    {"face2HasHHole_是否有下水平孔", "VARCHAR(16)"},
    {"face3HasHHole_是否有右水平孔", "VARCHAR(16)"},
    {"face4HasHHole_是否有左水平孔", "VARCHAR(16)"},
    {"face1HHoleDesc_上面水平孔显示", "VARCHAR(16)"},
    {"face2HHoleDesc_下面水平孔显示", "VARCHAR(16)"},
    {"face3HHoleDesc_右面水平孔显示", "VARCHAR(16)"},
    {"face4HHoleDesc_左面水平孔显示", "VARCHAR(16)"},
    {"orderCountNo_分单号", "VARCHAR(16)"},
    {"groupNo_大板分组序号", "VARCHAR(16)"},
    {"isAccurate_是否异型板件", "VARCHAR(16)"},
    {"roomName_房间名称", "VARCHAR(32)"},
    {"isOutsourcing_是否外购", "VARCHAR(32)"},
    {"isProduce_是否生产", "VARCHAR(32)"},
    {"hSlotFace5_5面是否有槽", "VARCHAR(32)"},
    {"hSlotFace6_6面是否有槽", "VARCHAR(32)"},
    {"hVerticalHoleFace5_5面是否有垂直孔", "VARCHAR(32)"},
    {"HVerticalHoleFace6_6面是否有垂直孔", "VARCHAR(32)"},
    {"hInnerMillingFace5_5面是否有内铣", "VARCHAR(32)"},
    {"hInnerMillingFace6_6面是否有内铣", "VARCHAR(32)"},
    {"hSlotPanel_是否有槽", "VARCHAR(32)"},
    {"hVerticalHole_是否有垂直孔", "VARCHAR(32)"},
    {"hInnerMilling_是否有内铣", "VARCHAR(32)"},
    {"hSlotCount_水平槽数量", "VARCHAR(32)"},
    {"slotCount_垂直槽数量", "VARCHAR(32)"},
    {"verticalHoleCount_垂直孔数量", "VARCHAR(32)"},
    {"hHoleCount_水平孔数量", "VARCHAR(32)"},
    {"edgeGroupTypeName_封边方案名称", "VARCHAR(32)"},
    {"handleDirection_拉手位置", "VARCHAR(32)"},
    {"handlePartNumber_拉手型号", "VARCHAR(32)"},
    {"handleName_拉手名称", "VARCHAR(32)"},
    {"cabinetPanelCount_当前柜体小板总数", "VARCHAR(32)"},
    {"orderPanelCount_当前订单小板总数", "VARCHAR(32)"},
    {"batchPanelCount_当前批次小板总数", "VARCHAR(32)"},
    {"cabinetLength_柜体长", "VARCHAR(32)"},
    {"cabinetWidth_柜体宽", "VARCHAR(32)"},
    {"cabinetHeight_柜体高", "VARCHAR(32)"},
    {"projectCount_工程单当前第几套", "VARCHAR(32)"},
    {"orderCabinetCount_订单柜体总数", "VARCHAR(32)"},
    {"batchCabinetCount_批次柜体总数", "VARCHAR(32)"},
    {"originalLength_原始成型长度", "VARCHAR(32)"},
    {"originalWidth_原始成型宽度", "VARCHAR(32)"},
    {"originalActualLength_原始开料长度", "VARCHAR(32)"},
    {"originalActualWidth_原始开料宽度", "VARCHAR(32)"},
    {"sourceCabinetName_源柜体名称", "VARCHAR(32)"},
    {"outsideOrderNo_外部订单号", "VARCHAR(32)"},
    {"originalId_原始板件ID", "VARCHAR(32)"},
    {"edgeList_封边值集合", "VARCHAR(32)"},
    {"RotateAngle_旋转角度", "REAL"},
    {"face1UpperBevel_是否有上斜面", "VARCHAR(32)"},
    {"face2BownBevel_是否有下斜面", "VARCHAR(32)"},
    {"face3RightBevel_是否有右斜面", "VARCHAR(32)"},
    {"face4LeftBevel_是否有左斜面", "VARCHAR(32)"},
    {"edgeThumbnail_板件封边缩略图", "VARCHAR(32)"},
};

// Matched by position with the 24 values in insertPackageLabelDesign(); a column added here needs
// its value at the same place there.
const Column PackageColumns[] = {
    {"pageIndex_标签页索引", "INTEGER PRIMARY KEY"},
    {"id_包ID", "VARCHAR(64)"},
    {"cabinetName_柜体名称", "VARCHAR(32)"},
    {"orderName_订单名称", "VARCHAR(64)"},
    {"orderNo_订单号", "VARCHAR(64)"},
    {"customerName_客户名称", "VARCHAR(64)"},
    {"mobile_联系方式", "VARCHAR(64)"},
    {"customAddress_客户地址", "VARCHAR(64)"},
    {"disOrderNickName_拆单人员", "VARCHAR(32)"},
    {"currentUser_包装人员", "VARCHAR(32)"},
    {"createTime_包装时间", "VARCHAR(32)"},
    {"pkgCategory_包装类型", "VARCHAR(32)"},
    {"pkgNo_包号", "VARCHAR(32)"},
    {"pkgCount_总包数", "VARCHAR(32)"},
    {"pkgPanelNumber_包内板件数量", "VARCHAR(32)"},
    {"panelPkgCount_板件包总包数", "VARCHAR(32)"},
    {"metalPkgCount_五金包总包数", "VARCHAR(32)"},
    {"remarks_备注", "VARCHAR(32)"},
    {"contactRealName_收货人", "VARCHAR(32)"},
    {"contactAddress_收货地址", "VARCHAR(32)"},
    {"contactWay_收货人电话", "VARCHAR(32)"},
    {"batchNo_批次号", "VARCHAR(32)"},
    {"diyOrderNo_自定义单号", "VARCHAR(32)"},
    {"roomName_房间名称", "VARCHAR(32)"},
};

// No primary key: many rows may carry one package id. Width stands before length here, the other
// way round from PanelColumns, and insertPackagePanelLabelDesign() follows this order.
const Column PackagePanelColumns[] = {
    {"id_包ID", "VARCHAR(64)"},
    {"material_材质", "VARCHAR(32)"},
    {"name_板件名称", "VARCHAR(32)"},
    {"width_宽度", "VARCHAR(32)"},
    {"length_长度", "VARCHAR(32)"},
    {"thickness_厚度", "VARCHAR(32)"},
    {"basicMaterial_基础材质", "VARCHAR(32)"},
    {"count_数量", "VARCHAR(12)"},
    {"panelId_板件ID", "VARCHAR(32)"},
};

// Here too the package id may repeat, one row for each metal part listed in the package.
const Column PackageMetalColumns[] = {
    {"id_包ID", "VARCHAR(64)"},
    {"name_五金名称", "VARCHAR(32)"},
    {"style_样式", "VARCHAR(32)"},
    {"count_数量", "VARCHAR(32)"},
};

// The built-in part of a table. Columns that a job adds are kept apart, in m_columns under the
// same index.
struct TableInfo
{
    // Goes into the SQL and is what hasTable() compares with, so the SQL in this class that spells
    // out Panel or Package must change with it.
    const char *name;
    const Column *columns; // null for the open tables, whose columns all come with the job
    int columnCount;
};

// The array length is deduced, so columnCount cannot fall out of step with the column list.
template<int N>
constexpr TableInfo fixedTable(const char *name, const Column (&columns)[N])
{
    return {name, columns, N};
}

// In the order of the table enumeration.
const TableInfo Tables[] = {
    fixedTable("Panel", PanelColumns),
    fixedTable("Package", PackageColumns),
    fixedTable("Package_Panel", PackagePanelColumns),
    fixedTable("Package_Metal", PackageMetalColumns),
    {"Package_SlidingDoor", nullptr, 0},
    {"Package_Table", nullptr, 0},
    {"Package_BaseLine", nullptr, 0},
};

// The index is not checked: it must be a value of the table enumeration, from 0 to TableCount - 1.
QString tableName(int table)
{
    return QString::fromUtf8(Tables[table].name);
}

// Open tables have columnCount 0 as well, so loops over the fixed columns simply run zero times
// for them.
bool isOpenTable(int table)
{
    return Tables[table].columns == nullptr;
}

QString quoted(const QString &identifier)
{
    return velmor::quotedSqlIdentifier(identifier);
}

// Two names with the same key count as one column; initColumns() compares these keys, not the
// names as written.
QString identifierKey(const QString &name)
{
    return velmor::sqlIdentifierKey(name);
}

// At most six significant digits, as labels show them.
QString numberText(double value)
{
    // With format 'g', 2400.0 gives "2400", 1234.5678 gives "1234.57", and 1234567 turns to
    // exponent form, "1.23457e+06".
    return QString::number(value, 'g', 6);
}

// Rounds by going through the text and back, so a REAL column holds what the text would show:
// 718.0000001 becomes "718" and then 718.0.
double number(double value)
{
    return numberText(value).toDouble();
}

// One value for each entry of PanelColumns, in the same order. insertRow() binds by position and
// does not compare names, so a value left out or added here would move those after it into the
// wrong columns. Measures meant for REAL columns go through number() and stay numeric; those meant
// for VARCHAR columns go through numberText().
QVector<QVariant> panelValues(const sLabelDesign &row)
{
    return {
        row.pageIndex_标签页索引,
        row.cabinetName_柜体名字,
        row.orderDate_下单日期,
        row.designer_设计师,
        row.batchNo_批次号,
        row.orderNo_订单号,
        row.customer_客户,
        row.shopName_门店名称,
        row.orderName_订单名称,
        number(row.length_长度),
        number(row.width_宽度),
        number(row.thickness_厚度),
        row.panelID_板件ID,
        row.cabinetPanelNo_柜体编号,
        row.panelName_板件名称,
        row.material_材质,
        row.machiningPoint,
        row.grain,
        row.productionName,
        row.face5ID_板件5面id,
        row.face6ID_板件6面id,
        row.clerk,
        row.pkgNo_包号,
        row.basicMaterial_基础材质,
        row.partNumber,
        row.category,
        row.doorDirection,
        row.hasHorizontalHole_有无水平孔,
        row.priceP,
        numberText(row.actualLength_未封边长),
        numberText(row.actualWidth_未封边宽),
        row.work5Face_加工5面,
        row.work6Face_加工6面,
        numberText(row.edgeLeft_左封边值),
        numberText(row.edgeBottom_底封边值),
        numberText(row.edgeRight_右封边值),
        numberText(row.edgeTop_顶封边值),
        row.boardThumbnail_大板缩略图,
        row.panelThumbnail_板件缩略图,
        QString::number(row.machingNo_板件开料顺序),
        row.produceNumber_生产备注,
        row.taskNo_任务号ID,
        row.panelID_二维码,
        row.contactRealName_收货人,
        row.contactWay_收货人电话,
        row.contactAddress_收货人地址,
        row.remarksDescribe_1_备注1,
        row.remarksDescribe_2_备注2,
        row.remarksDescribe_3_备注3,
        row.remarksDescribe_4_备注4,
        row.remarksDescribe_5_备注5,
        row.boardCount_大板总数,
        row.curBoardIndex_当前大板序号,
        row.panelCount_小板数量,
        row.curPanelIndex_当前小板序号,
        row.alignmentStation_靠挡标记,
        row.panelTurnDirection_翻板方向,
        row.drillCnc_打孔CNC,
        row.customAddress_客户地址,
        row.diyOrderNo_自定义单号,
        row.cabinetPanelNo_柜体编号,
        row.cabinetCraftMark_,
        row.cabinetPartNumber_柜体编号,
        row.cabinetNo_柜号,
        row.deliveryDate_交货时间,
        row.tel_客户电话,
        row.signUserNickName_签收人,
        row.panelCraftMark_板件备注,
        row.panelPartNumber_柜体板序号,
        row.face1HasHHole_是否有上水平孔,
        row.face2HasHHole_是否有下水平孔,
        row.face3HasHHole_是否有右水平孔,
        row.face4HasHHole_是否有左水平孔,
        row.face1HHoleDesc_上面水平孔显示,
        row.face2HHoleDesc_下面水平孔显示,
        row.face3HHoleDesc_右面水平孔显示,
        row.face4HHoleDesc_左面水平孔显示,
        row.orderCountNo_分单号,
        row.groupNo_大板分组序号,
        row.isAccurate_是否异型板件,
        row.roomName_房间名称,
        row.isOutsourcing_是否外购,
        row.isProduce_是否生产,
        row.hSlotFace5_5面是否有槽,
        row.hSlotFace6_6面是否有槽,
        row.hVerticalHoleFace5_5面是否有垂直孔,
        row.HVerticalHoleFace6_6面是否有垂直孔,
        row.hInnerMillingFace5_5面是否有内铣,
        row.hInnerMillingFace6_6面是否有内铣,
        row.hSlotPanel_是否有槽,
        row.hVerticalHole_是否有垂直孔,
        row.hInnerMilling_是否有内铣,
        row.hSlotCount_水平槽数量,
        row.slotCount_垂直槽数量,
        row.verticalHoleCount_垂直孔数量,
        row.hHoleCount_水平孔数量,
        row.edgeGroupTypeName_封边方案名称,
        row.handleDirection_拉手位置,
        row.handlePartNumber_拉手型号,
        row.handleName_拉手名称,
        row.cabinetPanelCount_当前柜体小板总数,
        row.orderPanelCount_当前订单小板总数,
        row.batchPanelCount_当前批次小板总数,
        row.cabinetLength_柜体长,
        row.cabinetWidth_柜体宽,
        row.cabinetHeight_柜体高,
        row.projectCount_工程单当前第几套,
        row.orderCabinetCount_订单柜体总数,
        row.batchCabinetCount_批次柜体总数,
        row.originalLength_原始成型长度,
        row.originalWidth_原始成型宽度,
        row.originalActualLength_原始开料长度,
        row.originalActualWidth_原始开料宽度,
        row.sourceCabinetName_源柜体名称,
        row.outsideOrderNo_外部订单号,
        row.originalId_原始板件ID,
        row.edgeList_封边值集合,
        number(row.RotateAngle_旋转角度),
        row.face1UpperBevel_是否有上斜面,
        row.face2BownBevel_是否有下斜面,
        row.face3RightBevel_是否有右斜面,
        row.face4LeftBevel_是否有左斜面,
        row.edgeThumbnail_板件封边缩略图,
    };
}

// SQLITE_CORRUPT and SQLITE_NOTADB, with their extended codes.
bool isDamageError(const QSqlError &error)
{
    // SQLite keeps the primary code in the low byte and the extension above it: 267 is 11 + 256,
    // and 267 & 0xff gives 11 again. An error without a numeric code does not count as damage.
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    return ok && (code == 11 || code == 26);
}

// A job takes the database's write lock once and keeps it to its end, so it waits at most
// this long in all, however many statements it runs (a database browser holds a read lock
// as long as it shows a table). It waits in short tries, and the event loop may run
// between them (common/YieldPoint.h): the window is painted meanwhile.
constexpr int JobWaitMs = 3000;
// One try's wait, and the longest any statement outside a job waits.
constexpr int BusyTimeoutMs = 50;

// What getInstance() reads without a lock. It is set once the constructor has returned, so another
// thread cannot get a half-built object.
std::atomic<cSqlOperator *> instanceCreated{nullptr};
// Counted up before use, so the first connection name ends in 1. The count does not go down, so a
// later object gets a connection name of its own.
std::atomic<int> connectionCount{0};

} // namespace

// Inline, so callers need not write the namespace, though it is still part of the linked symbol
// names.
inline namespace LabelSqlite {

cSqlOperator *cSqlOperator::m_pSqlOperator = nullptr;

// Double-checked creation: once the object exists, a call costs one atomic load. The first call
// runs the whole constructor, database work included, under the lock. Qt ties a database
// connection to the thread that made it, here the thread of that first call.
cSqlOperator *cSqlOperator::getInstance()
{
    cSqlOperator *instance = instanceCreated.load(std::memory_order_acquire);
    if (!instance) {
        static QBasicMutex lock;
        QMutexLocker locker(&lock);
        // Looked at again under the lock, since another thread may have built the object while
        // this one waited. Relaxed is enough because the mutex already orders the two threads.
        instance = instanceCreated.load(std::memory_order_relaxed);
        if (!instance) {
            instance = new cSqlOperator;
            m_pSqlOperator = instance;
            // The release pairs with the acquire load above: whoever sees the pointer also sees
            // the finished object behind it.
            instanceCreated.store(instance, std::memory_order_release);
        }
    }
    return instance;
}

// Runs a complete small job: drop what an earlier run left, make the four fixed tables empty,
// commit. If the file is locked or cannot be opened, the object still comes into being and the
// next job tries again.
cSqlOperator::cSqlOperator(QObject *parent)
    : QObject(parent)
    , m_connectionName(QStringLiteral("Velmor.Label.Sqlite.%1").arg(++connectionCount))
{
    // An unfinished text that initColumns() replaces. For an open table it may stay unfinished,
    // which does no harm because createTable() does not run it while the table has no columns.
    for (int t = 0; t < TableCount; ++t)
        m_createSql[t] = QStringLiteral("CREATE TABLE %1(").arg(tableName(t));
    // The result may be ignored: startJob(), reached through dropTables(), tries once more to open
    // a closed database.
    initDatabase();
    // No wait here: the first job, which constructs the object, waits once itself.
    dropTables(0);
    // The open tables have no columns before a job; only the fixed ones are made now.
    for (int t = Panel; t <= PackageMetal; ++t)
        initColumns(Table(t), {});
    for (int t = Panel; t <= PackageMetal; ++t)
        createTable(Table(t));
    // Ends the job that dropTables() began; without it the exclusive lock would stay held and the
    // next transaction() would join this job.
    commit();
}

// A job still open here is not kept, since SQLite rolls back an unfinished transaction when its
// connection closes.
cSqlOperator::~cSqlOperator()
{
    // Every query must let go of the connection before it is removed.
    qDeleteAll(m_models);
    m_models.clear();
    for (auto &insert : m_insert)
        insert.reset();
    m_query.reset();
    m_database.close();
    // The member is itself a handle on the connection. It is replaced by an empty one first, or
    // removeDatabase() would find the connection still in use.
    m_database = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
    // An object other than the shared one leaves the shared pointers alone.
    if (m_pSqlOperator == this) {
        m_pSqlOperator = nullptr;
        instanceCreated.store(nullptr, std::memory_order_release);
    }
}

QString cSqlOperator::getDatabaseFilePath() const
{
    return QDir(velmor::baseFolder()).filePath(FileName);
}

// Opens the connection, or opens it again after a close, and returns whether it is usable. The
// path and the options are set when the connection is first added and stay with it through later
// closes.
bool cSqlOperator::initDatabase()
{
    // Always this library's own connection: the default one may hold anybody's database.
    if (QSqlDatabase::contains(m_connectionName)) {
        // The false keeps Qt from opening it here, so that a failure is handled in the one place
        // below.
        m_database = QSqlDatabase::database(m_connectionName, false);
    } else {
        m_database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        m_database.setDatabaseName(getDatabaseFilePath());
        // Must precede open(), as connect options take effect when the connection opens. The short
        // timeout makes a blocked BEGIN come back soon, which lets lockForJob() give the event
        // loop a turn between tries.
        m_database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs));
    }
    if (!m_database.isOpen() && !m_database.open()) {
        qCCritical(lcLabelSqlite) << "Error sqlite database open failed:" << m_database.lastError().text();
        // Only a widget application can show the box; it does not wait for the user.
        if (velmor::isWidgetApplication()) {
            auto *box = new QMessageBox(QMessageBox::Critical, tr("error"),
                                        tr("%1 open failed!").arg(getDatabaseFilePath()), QMessageBox::Ok);
            // Nothing keeps the pointer, so the box has to delete itself when closed.
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->show();
        }
    }
    if (!m_database.isOpen()) {
        qCCritical(lcLabelSqlite) << "Error database connected failed...:" << m_database.lastError().text();
        return false;
    }
    // The file holds the job in hand only, rebuilt for every job: waiting for the disk after
    // each of a job's forty statements held the window for a tenth of a second and more on
    // a busy disk. A file that a power cut tears is found by the next job's check and made anew.
    QSqlQuery noSync(m_database);
    // The setting belongs to the connection, not the file, so it is made at each opening. It also
    // has to come before the job's BEGIN, because SQLite refuses to change it inside a
    // transaction. A failure costs only speed.
    if (!noSync.exec(QStringLiteral("PRAGMA synchronous=OFF")))
        qCWarning(lcLabelSqlite).noquote() << "label database keeps waiting for the disk:" << noSync.lastError().text();
    return true;
}

// Damage anywhere in the file, not only on its first page: a broken page of one table
// answers "corrupt" to the statements that touch it, and every later job fails the same way.
// Only damage is damage: a file locked by another program, or one that cannot be read
// (permissions, a folder in the journal's place), is refused and left as it is.
cSqlOperator::Check cSqlOperator::checkFile()
{
    // Sorts the file into intact, damaged or unusable. It is called with the job's lock held, and
    // only a result of damage leads the callers to replace the file.
    QSqlQuery check(m_database);
    if (!check.exec(QStringLiteral("PRAGMA quick_check"))) {
        qCWarning(lcLabelSqlite).noquote() << "label database check failed:" << check.lastError().text();
        if (isDamageError(check.lastError()))
            return Check::Damaged;
        // The first reason is kept, as in logSqlError(), because this error does not pass through
        // that method.
        if (m_jobError.isEmpty())
            m_jobError = check.lastError().text();
        return Check::Unusable;
    }
    // An intact file answers with exactly one row, "ok"; a damaged one answers with rows that
    // describe the faults. The last next() therefore has to fail.
    if (check.next() && check.value(0).toString() == QLatin1String("ok") && !check.next())
        return Check::Intact;
    qCWarning(lcLabelSqlite).noquote() << "label database check found damage:" << check.value(0).toString();
    return Check::Damaged;
}

// Returns true only with the database open, the job's lock held and the check passed. The BEGIN
// itself can meet damage: a file that is no database answers with code 26, logSqlError() sets
// m_damaged, and the file is then remade although no lock was gained.
bool cSqlOperator::repairIfDamaged()
{
    if (!m_database.isOpen()) {
        // Queries of the closed connection are not used on the reopened one.
        for (auto &insert : m_insert)
            insert.reset();
        m_query.reset();
        if (!initDatabase()) {
            m_jobError = tr("%1 open failed!").arg(getDatabaseFilePath());
            return false;
        }
    }
    // The lock first: the check reads the whole file, which a writer elsewhere may change.
    if (!lockForJob())
        return m_damaged && remakeFile();
    const Check check = checkFile();
    // The lock may still be held on this return; startJob() lets it go.
    if (check == Check::Unusable)
        return false;
    // m_damaged may date from a statement of an earlier job. It calls for a new file even if this
    // check finds nothing wrong.
    if (!m_damaged && check == Check::Intact)
        return true;
    return remakeFile();
}

// Every job rebuilds its tables, so nothing is lost by starting the file again.
bool cSqlOperator::remakeFile()
{
    // Deletes the file, opens an empty one and takes the lock again, still within the deadline
    // that beginJob() set. Statements are released before the close, and the close comes before
    // the removal, since Windows does not delete a file that is held open.
    qCWarning(lcLabelSqlite).noquote() << "label database" << getDatabaseFilePath() << "is damaged; it is made anew";
    for (auto &insert : m_insert)
        insert.reset();
    m_query.reset();
    m_database.close();
    const QString path = getDatabaseFilePath();
    // The side files go too: SQLite could play an old journal back into the new file. A file that
    // cannot be removed is only logged here, and the check further down decides whether the result
    // is usable.
    for (const QString &suffix : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (QFile::exists(path + suffix) && !QFile::remove(path + suffix))
            qCWarning(lcLabelSqlite).noquote() << "cannot remove" << path + suffix;
    }
    m_damaged = false;
    // The lock went with the closed connection. Left true, the flag would make lockForJob() return
    // at once without a transaction.
    m_jobLocked = false;
    if (!initDatabase())
        return false;
    // The job starts again on the new file.
    m_jobError.clear();
    if (!lockForJob())
        return false;
    // A second bad result ends the attempt rather than starting another round.
    if (checkFile() != Check::Intact) {
        qCCritical(lcLabelSqlite) << "label database still unusable";
        // Closed, so that the next job finds it so and opens it afresh in repairIfDamaged().
        m_database.close();
        m_jobLocked = false;
        return false;
    }
    return true;
}

// Drops the tables, not the file, and on success leaves the job open: the init, create and insert
// calls that follow belong to it until commit().
bool cSqlOperator::dropDatabase()
{
    return dropTables(JobWaitMs);
}

// Resets the job's state but takes no lock yet. The deadline is set once, so the tries in
// lockForJob() share it, including those after the file was remade.
void cSqlOperator::beginJob(int waitMs)
{
    // A job left without its commit is given up: nothing of it was ever visible.
    if (m_jobLocked)
        endTransaction(false);
    // Set before the lock is sought. If the start fails, it stays set together with m_jobError, so
    // later statements are refused until commit() closes the job.
    m_inJob = true;
    m_jobError.clear();
    m_jobDeadline = QDeadlineTimer(waitMs);
    m_jobWaitMs = waitMs;
}

// Returns true at once if the lock is held. Otherwise it tries, lets the event loop run, and tries
// again until the deadline.
bool cSqlOperator::lockForJob()
{
    if (m_jobLocked)
        return true;
    // EXCLUSIVE takes the lock here. A plain BEGIN would put it off to a later statement, and
    // another program could then block the job halfway through.
    const QString sql = QStringLiteral("BEGIN EXCLUSIVE");
    QSqlQuery begin(m_database);
    for (;;) {
        if (begin.exec(sql)) {
            m_jobLocked = true;
            return true;
        }
        const QSqlError error = begin.lastError();
        // Only a busy database is worth another try. Other errors go through logSqlError(), which
        // may mark the file as damaged.
        if (!velmor::isSqliteBusy(error)) {
            logSqlError(sql, error);
            return false;
        }
        // Checked after a try, so a wait of 0, as the constructor asks, still gives one try. With
        // 3000 ms and 50 ms for each try there are at most about sixty.
        if (m_jobDeadline.hasExpired()) {
            // Logged directly, because m_jobError is to hold the readable message below rather
            // than the SQL text; 3000 ms appears in it as "3".
            qCWarning(lcLabelSqlite).noquote() << QStringLiteral("sql error: ") + sql + QLatin1Char(' ') + error.text();
            if (m_jobError.isEmpty())
                m_jobError = tr("标签数据库被其他程序占用，%1秒内未能写入：%2")
                                 .arg(QString::number(m_jobWaitMs / 1000.0), error.databaseText());
            return false;
        }
        velmor::yieldPoint();
    }
}

// Ends the job's transaction, with COMMIT if keep is true and ROLLBACK if not. The result says
// whether that statement succeeded, so a successful rollback returns true as well.
bool cSqlOperator::endTransaction(bool keep)
{
    m_jobLocked = false;
    const QString sql = keep ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK");
    QSqlQuery end(m_database);
    if (end.exec(sql))
        return true;
    logSqlError(sql, end.lastError());
    if (!keep) {
        // A transaction that cannot even be given up holds the lock: the connection goes.
        for (auto &insert : m_insert)
            insert.reset();
        m_query.reset();
        m_database.close();
    }
    return false;
}

// Both parts matter: an error from outside a job may still stand in m_jobError, and it must not
// block statements that belong to no job.
bool cSqlOperator::jobStopped() const
{
    return m_inJob && !m_jobError.isEmpty();
}

// On true the lock is held and the file has passed its check. On false no lock remains, and
// m_jobError gives a reason.
bool cSqlOperator::startJob(int waitMs)
{
    beginJob(waitMs);
    if (repairIfDamaged())
        return true;
    // Some failures leave no text, for example a remade file that fails its check again.
    if (m_jobError.isEmpty())
        m_jobError = tr("%1 open failed!").arg(getDatabaseFilePath());
    // Reached when the lock was gained but the check could not be run; others must not be kept
    // waiting for a job that will not take place.
    if (m_jobLocked && m_database.isOpen())
        endTransaction(false);
    m_jobLocked = false;
    return false;
}

// Starts a job and empties the database inside its transaction. The old tables come back if the
// job is later rolled back.
bool cSqlOperator::dropTables(int waitMs)
{
    const bool usable = startJob(waitMs);
    bool dropped = usable;
    for (int t = 0; t < TableCount && dropped; ++t) {
        // The cached insert names the old table's columns and may not outlive that table.
        m_insert[t].reset();
        // IF EXISTS is needed: an open table for which the last job's labels gave no column was
        // not made.
        dropped = executeSql(QStringLiteral("DROP TABLE IF EXISTS ") + quoted(tableName(t)));
    }
    if (dropped)
        return true;
    // The job has stopped: its lock goes at once, not at its commit.
    if (m_jobLocked && m_database.isOpen())
        endTransaction(false);
    m_jobLocked = false;
    // A damaged file is left to the next job, whose remakeFile() does the closing.
    if (usable && !m_damaged) {
        // Opened again by the next job: a file made writable again (or its lock let go)
        // is then taken as it is, not as this connection first found it.
        for (auto &insert : m_insert)
            insert.reset();
        m_query.reset();
        m_database.close();
    }
    return false;
}

// Stops at the first failure. The tables must have been dropped in this job, because a plain
// CREATE TABLE fails on one that exists, and the init calls must have come before, because they
// write the SQL that is run here.
bool cSqlOperator::creatDatabse()
{
    static const Table order[] = {Panel, Package, PackagePanel, PackageMetal, PackageBaseLine,
                                  PackageSlidingDoor, PackageTable};
    for (Table t : order)
        if (!createTable(t))
            return false;
    return true;
}

// Judges by the columns settled for the job and does not look in the file. False means an open
// table without columns; a name that is none of the seven gives true.
bool cSqlOperator::hasTable(const QString &name) const
{
    for (int t = 0; t < TableCount; ++t)
        if (tableName(t) == name)
            return !isOpenTable(t) || !m_columns[t].isEmpty();
    return true;
}

bool cSqlOperator::createTable(Table table)
{
    // A statement prepared for the previous table must not serve the new one.
    m_insert[table].reset();
    // An open table that the job's labels give no column is not made: SQL has no table
    // without columns, and no label reads it.
    if (isOpenTable(table) && m_columns[table].isEmpty())
        return true;
    return executeSql(m_createSql[table]);
}

// Settles the columns of one table and writes its CREATE TABLE text; the file itself changes in
// createTable(). For an open table, the names "x", "" and "x" leave just "x": the second is empty
// and the third repeats the first.
bool cSqlOperator::initColumns(Table table, const QStringList &columns)
{
    const TableInfo &info = Tables[table];
    QSet<QString> taken;
    // Starting with the fixed names keeps a label field from adding one of them a second time,
    // which SQLite would reject together with the whole table.
    for (int i = 0; i < info.columnCount; ++i)
        taken.insert(identifierKey(QString::fromUtf8(info.columns[i].name)));

    // Names come from label files: a name the table cannot hold is left out, so the job still prints.
    QStringList kept;
    for (const QString &name : columns) {
        // A null character would end the SQL text early, and the rest of the statement would be
        // lost.
        if (name.isEmpty() || name.contains(QChar(0))) {
            qCWarning(lcLabelSqlite).noquote() << "label column without a usable name left out of" << info.name;
            continue;
        }
        const QString key = identifierKey(name);
        if (taken.contains(key)) {
            qCWarning(lcLabelSqlite).noquote() << "label column" << name << "repeats a column of" << info.name
                                               << "and is left out";
            continue;
        }
        taken.insert(key);
        kept << name;
    }
    // This order serves twice: for the columns in CREATE TABLE and for the positions that
    // insertRow() binds.
    m_columns[table] = kept;
    m_insert[table].reset();

    QString sql = QStringLiteral("CREATE TABLE %1(").arg(tableName(table));
    if (!isOpenTable(table)) {
        for (int i = 0; i < info.columnCount; ++i) {
            if (i > 0)
                sql += QLatin1Char(',');
            sql += QString::fromUtf8(info.columns[i].name) + QLatin1Char(' ') + QString::fromUtf8(info.columns[i].type);
        }
        // Names from labels are quoted, as they may hold spaces or marks that bare SQL does not
        // allow; the fixed names above need no quotes.
        for (const QString &name : kept)
            sql += QLatin1Char(',') + quoted(name) + QLatin1String(" VARCHAR(32)");
        sql += QLatin1Char(')');
    } else if (!kept.isEmpty()) {
        QStringList parts;
        for (const QString &name : kept)
            parts << quoted(name) + QLatin1String(" VARCHAR(64)");
        sql += parts.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    m_createSql[table] = sql;
    // Names left out do not count as failure, so the result is true in either case.
    return true;
}

// Give only the extra columns. A call replaces the previous list, so an empty one removes them.
// Called after creatDatabse() in the same job, it would make insertRow() name columns that the
// table lacks.
bool cSqlOperator::initPanelLabelDesign(const QStringList &columns)
{
    return initColumns(Panel, columns);
}

bool cSqlOperator::initPackageLabelDesign(const QStringList &columns)
{
    return initColumns(Package, columns);
}

bool cSqlOperator::initPackagePanelLabelDesign(const QStringList &columns)
{
    return initColumns(PackagePanel, columns);
}

bool cSqlOperator::initPackageMetalLabelDesign(const QStringList &columns)
{
    return initColumns(PackageMetal, columns);
}

// For an open table the list is the whole table: if it is empty, no table is made and its rows are
// refused.
bool cSqlOperator::initPackageSlidingDoorLabelDesign(const QStringList &columns)
{
    return initColumns(PackageSlidingDoor, columns);
}

bool cSqlOperator::initPackageTableExLabelDesign(const QStringList &columns)
{
    return initColumns(PackageTable, columns);
}

bool cSqlOperator::initPackageBaseLineLabelDesign(const QStringList &columns)
{
    return initColumns(PackageBaseLine, columns);
}

// The way most failures reach the job: once m_jobError is set, jobStopped() turns later statements
// away and commit() rolls back.
void cSqlOperator::logSqlError(const QString &sql, const QSqlError &error) const
{
    qCWarning(lcLabelSqlite).noquote() << QStringLiteral("sql error: ") + sql + QLatin1Char(' ') + error.text();
    // Outlives the job, since beginJob() does not clear it; the next job sees it and remakes the
    // file.
    if (isDamageError(error))
        m_damaged = true;
    // The first error is kept because later ones tend to follow from it. The SQL is cut at 120
    // characters, as an insert into Panel names more than a hundred columns.
    if (m_jobError.isEmpty())
        m_jobError = QStringLiteral("%1: %2").arg(sql.left(120), error.text());
}

// Adds one row: the fixed values by position, then the extra columns looked up by name. Fields in
// extra that are not columns of the table are passed over without a message.
bool cSqlOperator::insertRow(Table table, const QVector<QVariant> &fixedValues, const QHash<QString, QString> &extra,
                             bool escapeQuotes)
{
    if (!m_database.isOpen() || jobStopped())
        return false;
    const TableInfo &info = Tables[table];
    // Returning false for a table that was not made sets no error, so the job goes on and can
    // still be committed.
    const QStringList &columns = m_columns[table];
    // The table was not made (see createTable): its rows have nothing to hold.
    if (isOpenTable(table) && columns.isEmpty())
        return false;

    // Prepared at the first row and reused for the next ones, until initColumns(), createTable(),
    // dropTables() or a closed connection resets it. Package_Metal with one extra column gets five
    // marks, four fixed and one extra.
    if (!m_insert[table]) {
        QStringList names;
        for (int i = 0; i < info.columnCount; ++i)
            names << quoted(QString::fromUtf8(info.columns[i].name));
        for (const QString &name : columns)
            names << quoted(name);
        QStringList marks;
        for (int i = 0; i < names.size(); ++i)
            marks << QStringLiteral("?");
        // The three texts go in with a single arg() call. With chained calls, a column name from a
        // label that holds "%3" would itself be taken for a place to fill.
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(quoted(tableName(table)), names.join(QLatin1Char(',')),
                                     marks.join(QLatin1Char(',')));
        auto query = std::make_unique<QSqlQuery>(m_database);
        if (!query->prepare(sql)) {
            logSqlError(sql, query->lastError());
            return false;
        }
        // Stored after prepare() has succeeded, so a failed statement is not found in the cache by
        // the next row.
        m_insert[table] = std::move(query);
    }

    QSqlQuery &query = *m_insert[table];
    // Texts are never bound as NULL: an absent value is an empty text.
    static const QString emptyText = QStringLiteral("");
    // Qt binds a null QString as NULL, so null is tested first. With escapeQuotes, the text 6"
    // pipe is stored as 6&quot; pipe.
    auto bindText = [&](int position, const QString &text) {
        if (text.isNull())
            query.bindValue(position, emptyText);
        else if (escapeQuotes && text.contains(QLatin1Char('"')))
            query.bindValue(position, QString(text).replace(QLatin1Char('"'), QLatin1String("&quot;")));
        else
            query.bindValue(position, text);
    };
    int position = 0;
    for (const QVariant &value : fixedValues) {
        // Only strings go through bindText(). Numbers keep their type, so the page index reaches
        // its INTEGER column as a number.
        if (value.userType() == QMetaType::QString)
            bindText(position, *static_cast<const QString *>(value.constData()));
        else
            query.bindValue(position, value);
        ++position;
    }
    // A field that the row lacks comes back as a null string, which bindText() turns into an empty
    // text.
    for (const QString &name : columns)
        bindText(position++, extra.value(name));

    if (!query.exec()) {
        logSqlError(query.lastQuery(), query.lastError());
        return false;
    }
    return true;
}

bool cSqlOperator::insertPanelLabelDesign(const sLabelDesign *row)
{
    // A null row gives false before it is read. Of the insert methods, this one alone has double
    // quotes replaced.
    return row && insertRow(Panel, panelValues(*row), row->extraFields, true);
}

bool cSqlOperator::insertPackageLabelDesign(const sPackageLabelDesign *row)
{
    if (!row)
        return false;
    // Same order as PackageColumns.
    const QVector<QVariant> values{row->index, row->id, row->cabinetName, row->orderName, row->orderNo,
                              row->customerName, row->mobile, row->customAddress, row->disOrderNickName,
                              row->currentUser, row->createTime, row->pkgCategory, row->pkgNo, row->pkgCount,
                              row->pkgPanelNumber, row->panelPkgCount, row->metalPkgCount, row->remarks,
                              row->contactRealName, row->contactAddress, row->contactWay, row->batchNo,
                              row->diyOrderNo, row->roomName};
    return insertRow(Package, values, row->extraFields, false);
}

bool cSqlOperator::insertPackagePanelLabelDesign(const sPackagePanelLabelDesign *row)
{
    if (!row)
        return false;
    // The count goes in as text to suit its VARCHAR column, and the panel's own id comes last, as
    // in PackagePanelColumns.
    const QVector<QVariant> values{row->packageId, row->material, row->name, row->width, row->length,
                              row->thickness, row->basicMaterial, QString::number(row->count), row->id};
    return insertRow(PackagePanel, values, row->extraFields, false);
}

bool cSqlOperator::insertPackageMetalLabelDesign(const sPackageMetalLabelDesign *row)
{
    if (!row)
        return false;
    const QVector<QVariant> values{row->packageId, row->name, row->style, QString::number(row->num)};
    return insertRow(PackageMetal, values, row->extraFields, false);
}

bool cSqlOperator::insertPackageSlidingDoorLabelDesign(const sPackageSlidingDoorLabelDesign *row)
{
    // With no fixed values, the whole row comes from the fields, matched by column name.
    return row && insertRow(PackageSlidingDoor, {}, row->fields, false);
}

bool cSqlOperator::insertPackageTableExLabelDesign(const sPackageTableExLabelDesign *row)
{
    return row && insertRow(PackageTable, {}, row->fields, false);
}

bool cSqlOperator::insertPackageBaseLineLabelDesign(const sPackageBaseLineLabelDesign *row)
{
    return row && insertRow(PackageBaseLine, {}, row->fields, false);
}

// For statements whose rows nobody needs, such as CREATE and DROP. It does nothing and returns
// false once the job has stopped.
bool cSqlOperator::executeSql(const QString &sql)
{
    if (!m_database.isOpen() || jobStopped())
        return false;
    // Made again on demand, since each path that closes the connection for a new opening first
    // lets this query go.
    if (!m_query)
        m_query = std::make_unique<QSqlQuery>(m_database);
    const bool ok = m_query->exec(sql);
    if (!ok)
        logSqlError(sql, m_query->lastError());
    // Nobody reads rows through this query; an open read would block the next job's DROP.
    m_query->finish();
    return ok;
}

// Keeps one model for each SQL text and runs the query again at every call, so a caller holding
// the earlier pointer sees the new rows. The models belong to this object, and callers must not
// delete them. A failed query still returns the model; inside a job, it also stops that job.
QSqlQueryModel *cSqlOperator::getSqlQueryModel(const QString &sql)
{
    if (!m_database.isOpen())
        return nullptr;
    // A reference into the map, so a model made on the next lines is stored at the same time.
    QSqlQueryModel *&model = m_models[sql];
    if (!model)
        model = new QSqlQueryModel(this);
    model->setQuery(sql, m_database);
    if (model->lastError().isValid())
        logSqlError(sql, model->lastError());
    // All rows now: a half-read result would keep the table locked against the next job.
    while (model->canFetchMore())
        model->fetchMore();
    return model;
}

// Points at the member, whose connection a later job may close and open again. Queries made on it
// should not be kept from one job to the next.
QSqlDatabase *cSqlOperator::getDatabase()
{
    return &m_database;
}

// Finds the page index of a panel or package by its id. An empty key asks for the number of rows
// in the given table instead.
bool cSqlOperator::getPageIndex(const QString &key, int &pageIndex, const QString &table)
{
    if (!m_database.isOpen())
        return false;

    if (key.isEmpty()) {
        QSqlQuery query(m_database);
        const QString sql = QStringLiteral("select count(*) from ") + quoted(table);
        if (query.exec(sql) && query.next())
            pageIndex = query.value(0).toInt();
        else
            logSqlError(sql, query.lastError());
        return true;
    }

    // Stands for "not found" and decides the result at the end; a page index of 0 counts as found.
    pageIndex = -1;
    QString sql;
    // The key column differs between the two tables, so each has its own statement; any other
    // table name is refused.
    if (table == QLatin1String("Panel"))
        sql = QStringLiteral("select pageIndex_标签页索引 from Panel where panelID_板件ID = ?");
    else if (table == QLatin1String("Package"))
        sql = QStringLiteral("select pageIndex_标签页索引 from Package where id_包ID = ?");
    else
        return false;

    // Inside a job this BEGIN fails, because SQLite does not nest transactions. The flag is then
    // false, and neither rollback() nor commit() below touches the job's own transaction.
    const bool ownTransaction = m_database.transaction();
    QSqlQuery query(m_database);
    if (!query.prepare(sql)) {
        logSqlError(sql, query.lastError());
        if (ownTransaction)
            m_database.rollback();
        return false;
    }
    query.addBindValue(key);
    if (!query.exec()) {
        logSqlError(sql, query.lastError());
        query.finish();
        if (ownTransaction)
            m_database.rollback();
        return false;
    }
    // If several rows match, the first one returned is taken.
    if (query.next())
        pageIndex = query.value(0).toInt();
    // The read is closed before the transaction ends, as an open one could hold the table's lock.
    query.finish();
    if (ownTransaction)
        m_database.commit();
    return pageIndex != -1;
}

// 0 also stands for a closed database or a failed query, so it does not prove the table empty.
// During a job the count includes rows not yet committed, as it uses the same connection.
int cSqlOperator::getPanelCounts()
{
    if (!m_database.isOpen())
        return 0;
    QSqlQuery query(m_database);
    const QString sql = QStringLiteral("SELECT count(*) from Panel;");
    if (!query.exec(sql) || !query.next()) {
        logSqlError(sql, query.lastError());
        return 0;
    }
    return query.value(0).toInt();
}

// Joins a job that dropDatabase() began, or starts a new one that leaves the tables as they are.
// False within a job means that it has stopped; commit() is still needed to leave it.
bool cSqlOperator::transaction()
{
    // Within a job the job's own transaction holds everything.
    if (m_inJob)
        return !jobStopped();
    return startJob(JobWaitMs);
}

// Ends the job and returns true only if its work is in the file. If the fourth insert fails, the
// fifth is refused and the ROLLBACK here also undoes the drops, so the previous tables and rows
// are back.
bool cSqlOperator::commit()
{
    if (!m_inJob) {
        // Nothing was begun: the statements since the last commit are in the file already.
        return m_database.isOpen();
    }
    // Cleared first, so that the job is over whichever way the rest goes.
    m_inJob = false;
    // The job did not get its lock or has already given it up, so there is nothing to commit.
    if (!m_jobLocked)
        return false;
    // A job that stopped at a failed statement is given up whole: the file keeps the last
    // job made, never part of this one.
    const bool keep = m_jobError.isEmpty();
    // endTransaction() has to stand first: with the order reversed, a stopped job would skip its
    // ROLLBACK and keep the lock. The second part makes a successful rollback report false.
    return endTransaction(keep) && keep;
}

} // namespace LabelSqlite
