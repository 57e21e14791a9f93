// Label database: one panel label job of 5,000 rows with 20 extra columns, as the
// label API runs it (drop, column lists, create, transaction, inserts, commit),
// against bare SQLite: the same table made from the same statement and the same
// stored values bound through sqlite3_prepare_v2, sqlite3_bind_* and sqlite3_step
// in one transaction. The peer binds values read back from a finished job, so it
// pays nothing for turning records into values.
#include "cSqlOperator.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QVector>

#include <benchmark/benchmark.h>

#include "bench/BenchMain.h"
#include <sqlite3.h>

#include <vector>

namespace {

// Also the item count each iteration reports in both benchmarks, so their items per second compare
// directly.
constexpr int RowCount = 5000;
constexpr int ExtraCount = 20;

// The names run from 扩展字段0 to 扩展字段19. They serve both as the column list passed to
// initPanelLabelDesign and as the keys of each row's extraFields, so both uses must come from here
// to stay matched.
QStringList extraColumns()
{
    QStringList names;
    for (int i = 0; i < ExtraCount; ++i)
        names << QStringLiteral("扩展字段%1").arg(i);
    return names;
}

// Rows as the label data library fills them from a cutting list.
QVector<sLabelDesign> makeRows()
{
    const QStringList extras = extraColumns();
    QVector<sLabelDesign> rows;
    rows.reserve(RowCount);
    for (int i = 0; i < RowCount; ++i) {
        sLabelDesign r;
        r.pageIndex_标签页索引 = i;
        r.machingNo_板件开料顺序 = i % 40;
        // Sizes repeat every 300 rows, and the unedged length stays 2 below the finished one: row
        // 301 gets 717.5 here and 715.5 below.
        r.length_长度 = 716.5 + i % 300;
        r.width_宽度 = 556.25;
        r.thickness_厚度 = 18;
        r.actualLength_未封边长 = 714.5 + i % 300;
        r.actualWidth_未封边宽 = 554.25;
        r.edgeLeft_左封边值 = r.edgeRight_右封边值 = r.edgeTop_顶封边值 = r.edgeBottom_底封边值 = 1;
        // Twelve panels share a cabinet and 600 share an order. Row 25 is in 地柜2 with panel number
        // 1; the last order, number 8, holds only 200 rows.
        r.cabinetName_柜体名字 = QStringLiteral("地柜%1").arg(i / 12);
        r.orderNo_订单号 = QStringLiteral("DD20240102-%1").arg(i / 600);
        r.customer_客户 = QStringLiteral("王先生");
        r.panelID_板件ID = QStringLiteral("P%1").arg(100000 + i);
        r.panelID_二维码 = QStringLiteral("https://q.example/p/%1").arg(100000 + i);
        r.panelName_板件名称 = QStringLiteral("左侧板 \"A\"");
        r.material_材质 = QStringLiteral("暖白");
        r.basicMaterial_基础材质 = QStringLiteral("颗粒板");
        r.boardThumbnail_大板缩略图 = QStringLiteral("/home/station/temp/board/%1.png").arg(i / 20);
        r.panelThumbnail_板件缩略图 = QStringLiteral("/home/station/temp/panel/%1.png").arg(i);
        r.cabinetPanelNo_柜体编号 = QString::number(i % 12);
        r.contactAddress_收货人地址 = QStringLiteral("上海市浦东新区某路88号");
        // Every extra value differs by column and by row: row 7 stores 扩展字段3的值7 under 扩展字段3.
        for (const QString &name : extras)
            r.extraFields.insert(name, name + QStringLiteral("的值") + QString::number(i));
        rows << r;
    }
    return rows;
}

// Fixture runs this once to produce the reference table, and BM_LabelJob once per iteration, so
// the peer's data comes from the very job being timed.
void runJob(cSqlOperator &op, const QVector<sLabelDesign> &rows, const QStringList &extras)
{
    op.dropDatabase();
    op.initPanelLabelDesign(extras);
    op.initPackageLabelDesign({});
    op.initPackagePanelLabelDesign({});
    op.initPackageMetalLabelDesign({});
    op.initPackageSlidingDoorLabelDesign({});
    op.initPackageTableExLabelDesign({});
    op.initPackageBaseLineLabelDesign({});
    op.creatDatabse();
    op.transaction();
    for (const sLabelDesign &r : rows)
        op.insertPanelLabelDesign(&r);
    op.commit();
}

// One stored value. The type code selects which of the other three members holds it; the rest keep
// their defaults.
struct Cell
{
    int type = SQLITE_NULL;
    qint64 integer = 0;
    double real = 0;
    QString text;
};

// Shared by both benchmarks. The member initialisers fill rows and extras before the constructor
// body runs the job with them.
struct Fixture
{
    QTemporaryDir dir;
    QVector<sLabelDesign> rows = makeRows();
    QStringList extras = extraColumns();
    QString createSql;
    QString insertSql;
    std::vector<std::vector<Cell>> cells;

    Fixture()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("velmor.label.sqlite=false"));
        // Set before the first cSqlOperator is constructed. It holds for the whole process, so the
        // operator in BM_LabelJob runs under the same value.
        qputenv("VELMOR_HOME", QFile::encodeName(dir.path()));
        cSqlOperator op;
        runJob(op, rows, extras);
        QSqlQuery q(*op.getDatabase());
        // sqlite_master keeps the text of the CREATE statement, which lets the peer build an
        // identical table without repeating the schema here.
        q.exec(QStringLiteral("select sql from sqlite_master where name = 'Panel'"));
        q.next();
        createSql = q.value(0).toString();
        // Sorting by the first column fixes the order in which the peer inserts the rows.
        q.exec(QStringLiteral("select * from Panel order by 1"));
        const int columns = q.record().count();
        while (q.next()) {
            std::vector<Cell> row;
            for (int c = 0; c < columns; ++c) {
                const QVariant v = q.value(c);
                Cell cell;
                if (v.userType() == QMetaType::LongLong || v.userType() == QMetaType::Int) {
                    cell.type = SQLITE_INTEGER;
                    cell.integer = v.toLongLong();
                } else if (v.userType() == QMetaType::Double) {
                    cell.type = SQLITE_FLOAT;
                    cell.real = v.toDouble();
                } else {
                    cell.type = SQLITE_TEXT;
                    cell.text = v.toString();
                }
                row.push_back(cell);
            }
            cells.push_back(std::move(row));
        }
        // One placeholder per column: three columns would give VALUES (?,?,?). No column names are
        // listed, so values must be bound in table order, which is the order select * returned
        // them. Needs at least one row in cells.
        QStringList marks;
        for (size_t i = 0; i < cells.front().size(); ++i)
            marks << QStringLiteral("?");
        insertSql = QStringLiteral("INSERT INTO Panel VALUES (%1)").arg(marks.join(QLatin1Char(',')));
    }
};

// Built on the first call, not at static initialisation, because Qt's SQL classes need the
// QCoreApplication to exist. Both benchmarks call it ahead of their timing loop, so the setup job
// is not measured.
Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_LabelJob(benchmark::State &state)
{
    Fixture &f = fixture();
    cSqlOperator op;
    for (auto _ : state)
        runJob(op, f.rows, f.extras);
    state.SetItemsProcessed(state.iterations() * RowCount);
}
BENCHMARK(BM_LabelJob)->Unit(benchmark::kMillisecond);

// Errors are dropped, which the first iteration relies on: bare.db has no Panel table yet, so its
// DROP fails and the run goes on.
void exec(sqlite3 *db, const QString &sql)
{
    sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
}

void BM_BareSqlite(benchmark::State &state)
{
    Fixture &f = fixture();
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(f.dir.filePath(QStringLiteral("bare.db"))).constData(), &db);
    const QByteArray insert = f.insertSql.toUtf8();
    for (auto _ : state) {
        // DROP and CREATE come before BEGIN, so each commits on its own; only the inserts share
        // the transaction.
        exec(db, QStringLiteral("DROP TABLE Panel"));
        exec(db, f.createSql);
        exec(db, QStringLiteral("BEGIN"));
        sqlite3_stmt *stmt = nullptr;
        // Prepared anew in each iteration because the table has just been recreated, so compiling
        // the statement once per job is part of the measured time.
        sqlite3_prepare_v2(db, insert.constData(), insert.size(), &stmt, nullptr);
        for (const std::vector<Cell> &row : f.cells) {
            for (size_t c = 0; c < row.size(); ++c) {
                const Cell &cell = row[c];
                // SQLite numbers bind parameters from 1, so column 0 binds to parameter 1.
                const int i = int(c) + 1;
                // The text length is in bytes, two per UTF-16 unit: the 7 units of 左侧板 "A" give
                // 14. SQLITE_STATIC makes SQLite use the buffer without copying, which holds
                // because the fixture's cells outlive the statement and are not changed.
                if (cell.type == SQLITE_INTEGER)
                    sqlite3_bind_int64(stmt, i, cell.integer);
                else if (cell.type == SQLITE_FLOAT)
                    sqlite3_bind_double(stmt, i, cell.real);
                else
                    sqlite3_bind_text16(stmt, i, cell.text.utf16(), int(cell.text.size() * 2), SQLITE_STATIC);
            }
            sqlite3_step(stmt);
            // A reset makes the statement ready for the next row. It keeps the old bindings, but
            // the loop above rebinds every column.
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
        exec(db, QStringLiteral("COMMIT"));
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * RowCount);
}
BENCHMARK(BM_BareSqlite)->Unit(benchmark::kMillisecond);

} // namespace

VELMOR_BENCHMARK_MAIN(QCoreApplication)
