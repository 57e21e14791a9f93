/*
 * Runs the label jobs through the public LabelAPI calls and checks their return codes, the rows
 * that reached the label database and the printed PDFs, whose text and barcodes are read back with
 * command-line tools. The tests share one database file, one report object and its engine, so
 * those that check rows run their own job first and undo the faults they set up. Several break,
 * lock or close the database file between two jobs to see that the second repairs it or fails
 * without showing the first one's rows. Render tests hook the engine's page signal to look at the
 * state in mid-render.
 */
#include "LabelAPI.h"
#include "cLabelReportObject.h"
#include "LabelReportTestHooks_p.h"
#include "DamagedUtf8.h"
#include "LogCapture.h"
#include "Sqlite3Tool.h"
#include "ReportEngine.h"
#include "ReportEngineTestHooks_p.h"
#include "cSqlOperator.h"
#include "platform/reportengine/tests/ToolRun.h"

#include "common/YieldPoint.h"
#include "labeldata/LabelData.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPrinterInfo>
#include <QProcess>
#include <QProgressDialog>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

#include <functional>

namespace {

QString testData(const QString &name)
{
    return QStringLiteral(VELMOR_TEST_DATA_DIR "/data/") + name;
}

QString sourceFile(const QString &relative)
{
    return QStringLiteral(VELMOR_SOURCE_DIR "/") + relative;
}

QString packageTemplate()
{
    return sourceFile(QStringLiteral("platform/reportengine/Config/LabelConfig/Label.lrxml"));
}

QString databasePath()
{
    return cSqlOperator::getInstance()->getDatabaseFilePath();
}

// Reads the file by its path and not through the library's own connection, so a test sees what was
// really written.
QList<QStringList> sqlite(const QString &sql)
{
    return velmor::test::sqlite3Rows(databasePath(), sql);
}

// Single quotes are doubled because the name stands inside an SQL text: it's becomes it''s.
bool tableExists(const QString &table)
{
    return !sqlite(QStringLiteral("select name from sqlite_master where type='table' and name='%1'")
                      .arg(QString(table).replace(QLatin1Char('\''), QLatin1String("''"))))
                .isEmpty();
}

// The open tables exist only when the job had columns for them: absent counts as no rows.
int rowCount(const QString &table)
{
    if (!tableExists(table))
        return 0;
    // A count that gives no row answers -1, so a failed read cannot pass for an empty table.
    const QList<QStringList> rows = sqlite(QStringLiteral("select count(*) from \"%1\"").arg(table));
    return rows.isEmpty() ? -1 : rows.first().value(0).toInt();
}

} // namespace

// QTest calls the slots in the order declared here; a slot ending in _data fills the rows for the
// test of the same name, which then runs once per row.
class LabelApiTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void createDbTable();
    void unreadableDescriptionMakesNoTable_data();
    void unreadableDescriptionMakesNoTable();
    void insertDbData();
    void printNames();

    void packageJob_data();
    void packageJob();
    void packageJobFailures_data();
    void packageJobFailures();
    void longListRunsOnToMorePages();
    void damagedDatabaseIsMadeAnew_data();
    void damagedDatabaseIsMadeAnew();
    void unwritableDatabaseFailsTheJob_data();
    void unwritableDatabaseFailsTheJob();
    void heldDatabaseFailsTheJobOnce_data();
    void heldDatabaseFailsTheJobOnce();
    void tableFromDescriptionFailsWithTheDatabase_data();
    void tableFromDescriptionFailsWithTheDatabase();

    void panelJob_data();
    void panelJob();
    void printPanel_data();
    void printPanel();

    void boardThumbnailJob_data();
    void boardThumbnailJob();

    void templateState();
    void busyRender();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString printToPdf(const QString &name, const std::function<bool()> &print, bool *result = nullptr);
    // Copies the join fixtures to <stem>.<suffix> and <stem>.bak.
    QString panelFiles(const QString &stem, const QString &suffix, bool withCabinet);

    // Holds the job files, PDFs and images made by the tests, and is removed with the test object.
    QTemporaryDir m_dir;
};

// A failure here stops the whole run, so a machine without one of the tools reports that once
// instead of failing test by test.
void LabelApiTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    for (const char *t : {"sqlite3", "pdfinfo", "pdftotext", "pdftoppm", "zbarimg"})
        QVERIFY2(tool::available(QString::fromLatin1(t)), t);
}

// Sends the engine's printer output to a file and runs the given print call. The old file goes
// first, so a PDF found afterwards comes from this call. The answer is handed back and not
// checked, because some callers expect a refusal and then no file.
QString LabelApiTest::printToPdf(const QString &name, const std::function<bool()> &print, bool *result)
{
    const QString pdf = path(name);
    QFile::remove(pdf);
    LimeReport::setPrinterOutputFileForTesting(labelReportEngineForTesting(), pdf);
    const bool ok = print();
    if (result)
        *result = ok;
    return pdf;
}

// A package list longer than the label goes on over further pages of the same label;
// printing by the package id takes all of them.
void LabelApiTest::longListRunsOnToMorePages()
{
    // Twenty panels, L01 to L20, are meant to overflow one label. The padded number closed by 号
    // keeps the names apart, so 侧板01号 can be counted without matching another panel's name.
    QString panels;
    for (int i = 1; i <= 20; ++i)
        panels += QStringLiteral("<Panel ID=\"L%1\" Name=\"侧板%1号\" Width=\"300\" Length=\"800\" Thickness=\"18\" "
                                 "Material=\"颗粒板\"/>")
                      .arg(i, 2, 10, QLatin1Char('0'));
    const QString xml = path(QStringLiteral("long.xml"));
    QFile f(xml);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The second, short package is there to show where the first one ends: its panel 短板 must be
    // missing when PKG-L01 is printed alone.
    f.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Root><Packages>"
                           "<Package ID=\"PKG-L01\" OrderNo=\"DD-LONG\" CustomerName=\"长\" PkgNo=\"1\" PkgCount=\"2\" "
                           "PkgCategory=\"板件\"><Panels>%1</Panels><Metals/></Package>"
                           "<Package ID=\"PKG-L02\" OrderNo=\"DD-SHORT\" PkgNo=\"2\" PkgCount=\"2\" PkgCategory=\"板件\">"
                           "<Panels><Panel ID=\"S1\" Name=\"短板\" Width=\"1\" Length=\"1\" Thickness=\"1\"/></Panels>"
                           "<Metals/></Package></Packages></Root>")
                .arg(panels)
                .toUtf8());
    f.close();
    QCOMPARE(LabelAPI_LoadPackageXmlFile(xml), 0);
    QVERIFY(LabelAPI_LoadFromTemplateFile(packageTemplate()));

    const QString pdf = printToPdf(QStringLiteral("long.pdf"), [] { return LabelAPI_Print(QStringLiteral("PKG-L01")); });
    // The exact number depends on the template, so the test asks only for more than one page and
    // builds the later checks on the number found.
    const int pages = tool::pdfPages(pdf);
    QVERIFY2(pages > 1, qPrintable(QString::number(pages)));
    QString all;
    for (int p = 1; p <= pages; ++p) {
        const QString text = tool::pdfText(pdf, p);
        QVERIFY2(text.contains(QStringLiteral("DD-LONG")), qPrintable(text)); // every page is this label's
        all += text;
    }
    // Exactly one hit for each name shows that a page break neither drops nor repeats a row.
    for (int i = 1; i <= 20; ++i)
        QVERIFY2(all.count(QStringLiteral("侧板%1号").arg(i, 2, 10, QLatin1Char('0'))) == 1, qPrintable(all));
    QVERIFY(!all.contains(QStringLiteral("短板")));

    // All the labels: the long one's pages, then the short one's single page.
    const QString every = printToPdf(QStringLiteral("every.pdf"), [] { return LabelAPI_Print(nullptr); });
    // If the long label took 3 pages, the whole print has 4 and the short label is on page 4.
    QCOMPARE(tool::pdfPages(every), pages + 1);
    QVERIFY(tool::pdfText(every, pages + 1).contains(QStringLiteral("短板")));
}

// Three kinds of damage, each met by both kinds of job, give six rows.
void LabelApiTest::damagedDatabaseIsMadeAnew_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("panelJob");
    for (bool panelJob : {false, true}) {
        const char *job = panelJob ? "panel job" : "package job";
        QTest::addRow("random bytes, %s", job) << "random" << panelJob;
        QTest::addRow("cut in half, %s", job) << "half" << panelJob;
        // The first page (the schema) reads fine; the tables' pages do not.
        QTest::addRow("pages after the first, %s", job) << "pages" << panelJob;
    }
}

// The database is rebuilt by every job: a damaged file is made anew, not failed on forever.
void LabelApiTest::damagedDatabaseIsMadeAnew()
{
    QFETCH(QString, damage);
    QFETCH(bool, panelJob);
    // Counts the data rows, so that each works on its own files: damaged1, damaged2 and so on.
    static int run = 0;
    const QString board = panelFiles(QStringLiteral("damaged%1").arg(++run), QStringLiteral(".Quenta"), true);
    QList<QSharedPointer<cPanel>> panels;
    QList<QSharedPointer<cBoard>> boards;
    // The same job runs before and after the damage. The lists are emptied each time so that the
    // count of panels below belongs to the last run.
    const auto job = [&] {
        panels.clear();
        boards.clear();
        return panelJob ? LabelAPI_LoadQuentaFile(board, panels, boards, true, false)
                        : LabelAPI_LoadPackageXmlFile(testData(QStringLiteral("packages.xml")));
    };
    // Makes a healthy database first, so there are real pages to damage.
    QCOMPARE(job(), 0);
    QFile db(databasePath());
    QVERIFY(db.open(QIODevice::ReadWrite));
    QByteArray bytes = db.readAll();
    QVERIFY(bytes.size() > 4096);
    // A fixed seed gives the same damage in each run, so a failure can be repeated.
    QRandomGenerator random(7);
    if (damage == QLatin1String("random")) {
        for (char &c : bytes)
            c = char(random.bounded(256));
    } else if (damage == QLatin1String("pages")) {
        // SQLite stores the page size at offset 16, high byte first: bytes 0x10 and 0x00 make
        // 4096. Damage starts at that offset in the file, which leaves the whole first page
        // readable. The change counter is at offsets 24 to 27, with its lowest byte last.
        const int pageSize = (uchar(bytes.at(16)) << 8) | uchar(bytes.at(17));
        QVERIFY(pageSize >= 512 && bytes.size() > pageSize);
        for (int i = pageSize; i < bytes.size(); ++i)
            bytes[i] = char(random.bounded(256));
        // A new change counter, as any other writer leaves it: the open connection drops its cache.
        bytes[27] = char(bytes.at(27) + 1);
    } else {
        bytes = bytes.left(bytes.size() / 2);
        bytes.replace(0, 16, QByteArray(16, 'x')); // the header names no database any more
    }
    // The bytes go back into the same file, not a new one in its place, so the library's open
    // connection meets the damage.
    QVERIFY(db.resize(0));
    QVERIFY(db.seek(0));
    QCOMPARE(db.write(bytes), qint64(bytes.size()));
    db.close();

    // The warning is required and not just tolerated: QTest fails a test whose ignored message
    // never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("is damaged.*made anew")));
    QCOMPARE(job(), 0);
    if (panelJob) {
        // The list may hold null entries, and only the others become rows.
        int nonNull = 0;
        for (const auto &p : panels)
            nonNull += p ? 1 : 0;
        QVERIFY(nonNull > 0);
        QCOMPARE(rowCount(QStringLiteral("Panel")), nonNull);
        QCOMPARE(LabelAPI_GetTableDataCount(), nonNull);
        // The sound file must come from a rebuild, since the damaged bytes were still there when
        // the job began.
        QCOMPARE(sqlite(QStringLiteral("PRAGMA quick_check")).value(0).value(0), QStringLiteral("ok"));
        return;
    }
    QVERIFY(LabelAPI_LoadFromTemplateFile(packageTemplate()));
    bool printed = false;
    // The null argument selects the overload taking a list of pages, and prints all labels.
    const QString pdf = printToPdf(QStringLiteral("repaired.pdf"), [] { return LabelAPI_Print(nullptr); }, &printed);
    QVERIFY(printed);
    QVERIFY2(tool::pdfText(pdf, 1).contains(QStringLiteral("DD2026-101")), qPrintable(tool::pdfText(pdf, 1)));
    QCOMPARE(rowCount(QStringLiteral("Package")), 3);
}

// Six rows come from the loop and five stand alone, eleven in all. The faults differ in what is
// blocked: the file, its folder, the journal, the lock, the file's place or the room on disk.
void LabelApiTest::unwritableDatabaseFailsTheJob_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("panelJob");
    for (bool panelJob : {false, true}) {
        const char *job = panelJob ? "panel job" : "package job";
        QTest::addRow("read-only file, %s", job) << "file" << panelJob;
        QTest::addRow("read-only folder, %s", job) << "folder" << panelJob;
        QTest::addRow("folder in the journal's place, %s", job) << "journal" << panelJob;
    }
    QTest::addRow("locked by another connection, package job") << "locked" << false;
    QTest::addRow("locked by another program, package job") << "program" << false;
    QTest::addRow("folder in the database's place, package job") << "directory" << false;
    QTest::addRow("no room to write, package job") << "full" << false;
    QTest::addRow("no room to write, panel job") << "full" << true;
}

// A job whose tables cannot be written answers -5 and leaves nothing to print: before,
// it answered 0 and the tables still held the last job's rows, which then printed as its
// labels. The file is neither damaged nor made anew: the next job on a writable file works.
void LabelApiTest::unwritableDatabaseFailsTheJob()
{
    // The order matters: a good job, the fault, the job that must fail, the undoing of the fault,
    // and only then the checks on the answer. A failed check leaves the function at once, and
    // later tests would inherit a closed folder, a changed user or a file size limit.
    QFETCH(QString, fault);
    QFETCH(bool, panelJob);
    static int run = 0;
    const QString board = panelFiles(QStringLiteral("unwritable%1").arg(++run), QStringLiteral(".Quenta"), true);
    // The job's own file sits with the others: the checkout may be closed to the user the
    // read-only rows act as.
    const QString second = path(QStringLiteral("second-job.xml"));
    if (!QFile::exists(second))
        QVERIFY(QFile::copy(QStringLiteral(VELMOR_SOURCE_DIR "/labeldata/tests/data/labledata.xml"), second));
    QList<QSharedPointer<cPanel>> panels;
    QList<QSharedPointer<cBoard>> boards;

    // The first job, whose rows must not come back as the second's.
    QCOMPARE(LabelAPI_LoadPackageXmlFile(testData(QStringLiteral("packages.xml"))), 0);
    QCOMPARE(rowCount(QStringLiteral("Package")), 3);

    const QString db = databasePath();
    const QString folder = QFileInfo(db).absolutePath();
    const auto permissions = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther
        | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    // Permissions do not hold root back, so the read-only rows need another effective user when
    // the tests run as root.
    const bool asRoot = ::geteuid() == 0;
    // QTemporaryDir opens its folder to the owner alone; the user taken on below must be able to
    // enter it and read the job's files.
    QVERIFY(QFile::setPermissions(m_dir.path(), permissions | QFileDevice::WriteOwner)); // the job's files
    QSqlDatabase other;
    QProcess locker;
    // Keeps the limit found at the start, which is put back after the job.
    struct rlimit fileLimit {};
    // The connection is opened again as it is at a start, on the file as it now is.
    cSqlOperator::getInstance()->getDatabase()->close();
    if (fault == QLatin1String("file")) {
        QVERIFY(QFile::setPermissions(folder, permissions | QFileDevice::WriteOwner));
        QVERIFY(QFile::setPermissions(db, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    } else if (fault == QLatin1String("folder")) {
        // SQLite creates its journal beside the database, so a folder closed to writing blocks the
        // job although the file itself may be written.
        QVERIFY(QFile::setPermissions(folder, permissions));
        QVERIFY(QFile::setPermissions(db, permissions | QFileDevice::WriteOwner | QFileDevice::WriteGroup
                                              | QFileDevice::WriteOther));
    } else if (fault == QLatin1String("journal")) {
        // A folder with the journal's name keeps SQLite from opening a journal there, with no
        // permission changed.
        QVERIFY(QDir().mkdir(db + QStringLiteral("-journal")));
    } else if (fault == QLatin1String("directory")) {
        // The database file itself is gone in this case, so there is nothing for the library to
        // open or repair.
        QVERIFY(QFile::remove(db));
        QVERIFY(QDir().mkdir(db));
    } else if (fault == QLatin1String("full")) {
        // A full disk, as a file size limit: every write past 1 KB fails.
        ::signal(SIGXFSZ, SIG_IGN);
        // Writing past the limit raises SIGXFSZ, which ends the process by default. With the
        // signal ignored, the write returns an error instead, much as on a full disk.
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &fileLimit) == 0);
        struct rlimit tiny = fileLimit;
        tiny.rlim_cur = 1024;
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &tiny) == 0);
    } else if (fault == QLatin1String("program")) {
        locker.start(QStringLiteral("sqlite3"), {db});
        QVERIFY(locker.waitForStarted());
        // The sqlite3 program prints the word only after BEGIN EXCLUSIVE has run, so once it has
        // been read here the lock is known to be held.
        locker.write("BEGIN EXCLUSIVE;\nSELECT 'held';\n");
        QVERIFY(locker.waitForReadyRead(5000));
        QCOMPARE(locker.readAllStandardOutput().trimmed(), QByteArray("held"));
    } else {
        other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(db);
        QVERIFY(other.open());
        // The lock belongs to the connection's open transaction and not to this query, so it
        // outlasts the block and ends with the rollback below.
        QSqlQuery lock(other);
        QVERIFY(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")));
    }
    // Root writes anywhere: act as an ordinary user.
    const bool asUser = asRoot && (fault == QLatin1String("file") || fault == QLatin1String("folder"));
    // Only the effective user changes. The real one is still root, which is why seteuid(0) can
    // switch back after the job.
    if (asUser)
        QVERIFY(::seteuid(65534) == 0);

    // The pattern asks for the message of a database left alone, not the one about making it anew.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("label database unusable.*not made")));
    const int code = panelJob ? LabelAPI_LoadQuentaFile(board, panels, boards, true, false)
                              : LabelAPI_LoadPackageXmlFile(second);

    // The user is switched back first, since the permission changes after it need the owner's or
    // root's rights.
    if (asUser)
        QVERIFY(::seteuid(0) == 0);
    QFile::setPermissions(folder, permissions | QFileDevice::WriteOwner);
    QFile::setPermissions(db, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QDir().rmdir(db + QStringLiteral("-journal"));
    // The limit covers the whole process and not the database alone, so it is lifted before a PDF
    // is written.
    if (fault == QLatin1String("full"))
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &fileLimit) == 0);
    // The end of its input makes the sqlite3 program quit, which drops its transaction and the
    // lock.
    if (locker.state() != QProcess::NotRunning) {
        locker.closeWriteChannel();
        QVERIFY(locker.waitForFinished(5000));
    }
    // The handle is emptied before the connection is removed, because Qt warns about a connection
    // that is removed while a QSqlDatabase still refers to it.
    if (other.isValid()) {
        other.rollback();
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
    }

    QCOMPARE(code, -5);
    QVERIFY(QFile::exists(db));
    // A folder in its place is left as it is; the next job needs the place.
    if (fault == QLatin1String("directory"))
        QVERIFY(QDir().rmdir(db));
    // Nothing prints: neither the first job's packages nor the second's.
    if (!panelJob)
        QVERIFY(LabelAPI_LoadFromTemplateFile(packageTemplate()));
    bool printed = false;
    const QString pdf = printToPdf(QStringLiteral("stale.pdf"), [] { return LabelAPI_Print(nullptr); }, &printed);
    // Printing nothing may leave no file or a page without data, and both are accepted. The first
    // job's order numbers start with DD2026-10, so one search covers its three packages.
    if (QFile::exists(pdf)) {
        const QString text = tool::pdfText(pdf, 1);
        QVERIFY2(!text.contains(QStringLiteral("DD2026-10")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("板件")), qPrintable(text));
    }

    // The same file takes the next job once it can be written.
    QCOMPARE(LabelAPI_LoadPackageXmlFile(testData(QStringLiteral("packages.xml"))), 0);
    QCOMPARE(rowCount(QStringLiteral("Package")), 3);
}

// Lives outside the test because the handler that counts with it is a lambda without captures.
int yieldsSeen = 0;

// Another program holds a lock on the label database as its own transaction leaves it:
// the sqlite3 program, or a second connection of this process.
class DatabaseHolder
{
public:
    // Takes the lock and returns with the transaction still open; it is held until release. False
    // means that the lock was not obtained, and the test must stop.
    bool hold(const QString &how, const QString &database, const QByteArray &sql)
    {
        if (how == QLatin1String("sqlite3"))
            return m_program.hold(database, sql);
        m_other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
        m_other.setDatabaseName(database);
        if (!m_other.open())
            return false;
        QSqlQuery query(m_other);
        // Qt's SQLite driver runs one statement per call, so the text is split: "BEGIN; SELECT
        // count(*) FROM Package;" gives two statements and an empty rest, which is skipped.
        for (const QByteArray &statement : sql.split(';'))
            if (!statement.trimmed().isEmpty() && !query.exec(QString::fromUtf8(statement)))
                return false;
        return true;
    }
    // Covers a test that leaves early at a failed check, so the lock does not reach the next one.
    ~DatabaseHolder() { release(); }
    // Ends the transaction in either form. The handle is emptied before the connection is removed,
    // as Qt wants, and an emptied handle makes a second call skip this part.
    void release()
    {
        m_program.release();
        if (m_other.isValid()) {
            m_other.rollback();
            m_other.close();
            m_other = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("holder"));
        }
    }

private:
    velmor::test::Sqlite3Holder m_program;
    QSqlDatabase m_other;
};

void LabelApiTest::heldDatabaseFailsTheJobOnce_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QByteArray>("sql");
    QTest::addColumn<bool>("panelJob");
    // In SQLite a plain BEGIN takes no lock yet. The SELECT takes the read lock, and the open
    // transaction keeps it.
    const QByteArray read = "BEGIN; SELECT count(*) FROM Package;";
    QTest::newRow("sqlite3 reading, package job") << "sqlite3" << read << false;
    QTest::newRow("sqlite3 reading, panel job") << "sqlite3" << read << true;
    QTest::newRow("a second connection reading, package job") << "connection" << read << false;
    // BEGIN IMMEDIATE reserves the right to write while others may still read; BEGIN EXCLUSIVE in
    // the next row keeps readers out as well. The job opens with BEGIN EXCLUSIVE itself, which any
    // of these locks refuses.
    QTest::newRow("sqlite3 about to write, package job") << "sqlite3" << QByteArray("BEGIN IMMEDIATE;") << false;
    QTest::newRow("sqlite3 writing, panel job") << "sqlite3" << QByteArray("BEGIN EXCLUSIVE;") << true;
}

// While another program holds the label database (a database browser keeps a read lock
// while it shows a table), a job waits for the lock once and then fails at that first
// statement, naming the cause: it once waited seconds for each of its statements and went
// on through all of them. The event loop runs meanwhile, and the last job's rows stay whole.
void LabelApiTest::heldDatabaseFailsTheJobOnce()
{
    QFETCH(QString, how);
    QFETCH(QByteArray, sql);
    QFETCH(bool, panelJob);
    // A job that succeeds clears the last error, so the text checked later must come from the held
    // one.
    QCOMPARE(LabelAPI_LoadPackageXmlFile(testData(QStringLiteral("packages.xml"))), 0);
    QVERIFY(LabelAPI_GetLastError().isEmpty());
    QCOMPARE(rowCount(QStringLiteral("Package")), 3);
    const QString board = panelFiles(QStringLiteral("held"), QStringLiteral(".Quenta"), true);
    QList<QSharedPointer<cPanel>> panels;
    QList<QSharedPointer<cBoard>> boards;

    DatabaseHolder holder;
    QVERIFY(holder.hold(how, databasePath(), sql));
    // The handler counts the turns given to the event loop while the job waits.
    yieldsSeen = 0;
    velmor::yieldHandler().store([] { ++yieldsSeen; });
    // Emptied before the capture starts, so that the counts below cover this job's messages only.
    velmor::test::capturedLog().clear();
    velmor::test::startLogCapture();
    const int code = panelJob ? LabelAPI_LoadQuentaFile(board, panels, boards, true, false)
                              : LabelAPI_LoadPackageXmlFile(testData(QStringLiteral("packages.xml")));
    // Capture and handler are taken off before the first check, because a failed check would leave
    // them in place for the later tests.
    velmor::test::stopLogCapture();
    velmor::yieldHandler().store(nullptr);
    holder.release();

    QCOMPARE(code, -5);
    const QString reason = LabelAPI_GetLastError();
    // The reason must carry both the library's own sentence for the user and SQLite's word for the
    // cause.
    QVERIFY2(reason.contains(QStringLiteral("标签数据库被其他程序占用")) && reason.contains(QStringLiteral("locked")),
             qPrintable(reason));
    // One statement tried, in many short tries with the event loop's turn between them.
    // (The report engine's reads of the tables, after the job, may fail as well.)
    const QStringList log = velmor::test::capturedLog();
    // Many tries but one message: the waiting counts as a single failed statement.
    QCOMPARE(log.filter(QRegularExpression(QStringLiteral("^sql error: BEGIN EXCLUSIVE"))).size(), 1);
    // A job that went on after the refusal would have logged one of these statements.
    const QStringList written = log.filter(QRegularExpression(QStringLiteral("^sql error: (DROP|CREATE|INSERT|COMMIT|PRAGMA)")));
    QVERIFY2(written.isEmpty(), qPrintable(written.join(QLatin1Char('\n'))));
    // More than one turn shows that the wait was cut into pieces and was not one long block.
    QVERIFY(yieldsSeen > 1);
    // The last job made is left whole, and the next job works.
    QCOMPARE(rowCount(QStringLiteral("Package")), 3);
    QCOMPARE(LabelAPI_LoadPackageXmlFile(testData(QStringLiteral("packages.xml"))), 0);
    QVERIFY(LabelAPI_GetLastError().isEmpty());
    QCOMPARE(rowCount(QStringLiteral("Package")), 3);
}

void LabelApiTest::tableFromDescriptionFailsWithTheDatabase_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("read-only file") << "read-only";
    QTest::newRow("held by another program") << "held";
}

// A table from a description and its rows fail with a database that cannot take them:
// they answered true and logged.
void LabelApiTest::tableFromDescriptionFailsWithTheDatabase()
{
    QFETCH(QString, fault);
    const QString xml = path(QStringLiteral("one-column.xml"));
    // A description with a single column is enough, as the point is who may write and not what.
    QFile f(xml);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(u8R"(<?xml version="1.0" encoding="UTF-8"?><Config><Item TableTxt="名称" Code="name"/></Config>)");
    f.close();
    const QString table = QStringLiteral("清单");
    std::vector<sXmlDbConfig> columns;
    // A good call comes first and leaves one row, 1 and 甲, which must be the only row at the end.
    QVERIFY(LabelAPI_CreateDbTable(xml, columns, table));
    QVERIFY(LabelAPI_InsertDbData(table, {{{"甲"}}}));

    const QString db = databasePath();
    DatabaseHolder holder;
    const bool asRoot = ::geteuid() == 0;
    // Closed so that the next call has to open the file in the state set up below.
    cSqlOperator::getInstance()->getDatabase()->close();
    if (fault == QLatin1String("held")) {
        // A read lock is enough here: the table cannot be replaced while another program is
        // reading the file.
        QVERIFY(holder.hold(QStringLiteral("sqlite3"), db, "BEGIN; SELECT count(*) FROM sqlite_master;"));
    } else {
        // Root writes anywhere: act as an ordinary user, who can read the description.
        const auto open = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther
            | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther | QFileDevice::WriteOwner;
        QVERIFY(QFile::setPermissions(m_dir.path(), open));
        // The folder stays writable to its owner, so for an owner the closed file is the only
        // obstacle.
        QVERIFY(QFile::setPermissions(QFileInfo(db).absolutePath(), open));
        QVERIFY(QFile::setPermissions(xml, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        QVERIFY(QFile::setPermissions(db, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        if (asRoot)
            QVERIFY(::seteuid(65534) == 0);
    }
    // One warning is expected from each of the two calls, so the pattern is announced twice.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^sql error: ")));
    const bool made = LabelAPI_CreateDbTable(xml, columns, table);
    // Read at once, because the next call sets its own error.
    const QString madeError = LabelAPI_GetLastError();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^sql error: ")));
    // The rows 乙 and 丙 are new, so either one would show up in the final comparison if it had been
    // stored.
    const bool inserted = LabelAPI_InsertDbData(table, {{{"乙"}}, {{"丙"}}});
    const QString insertError = LabelAPI_GetLastError();
    if (fault != QLatin1String("held") && asRoot)
        QVERIFY(::seteuid(0) == 0);
    QFile::setPermissions(db, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    holder.release();
    // The connection was last used on the faulty file, so it is closed to make the next test open
    // the file afresh.
    cSqlOperator::getInstance()->getDatabase()->close();

    QVERIFY(!made);
    QVERIFY2(madeError.contains(QStringLiteral("标签数据库无法写入")), qPrintable(madeError));
    QVERIFY(!inserted);
    QVERIFY2(insertError.contains(QStringLiteral("标签数据库无法写入")), qPrintable(insertError));
    // Nothing of either call reached the file.
    QCOMPARE(sqlite(QStringLiteral("select * from \"清单\"")), (QList<QStringList>{{"1", "甲"}}));
}

// Gives a job fresh copies of the join fixtures and returns the board's path. Old copies are
// removed because QFile::copy does not overwrite. Without a cabinet an older .bak of the same stem
// is left where it is, so such a call needs a stem that was not used before.
QString LabelApiTest::panelFiles(const QString &stem, const QString &suffix, bool withCabinet)
{
    const QString board = path(stem + suffix);
    QFile::remove(board);
    QFile::copy(QStringLiteral(VELMOR_SOURCE_DIR "/labeldata/tests/data/join_boards.xml"), board);
    if (withCabinet) {
        const QString cabinet = path(stem + QStringLiteral(".bak"));
        QFile::remove(cabinet);
        QFile::copy(QStringLiteral(VELMOR_SOURCE_DIR "/labeldata/tests/data/join_order.xml"), cabinet);
    }
    return board;
}

void LabelApiTest::createDbTable()
{
    // No "Item": the statement has no column and fails; no table is left.
    const QString empty = path(QStringLiteral("empty.xml"));
    QFile f(empty);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("<?xml version=\"1.0\"?><Config><Other TableTxt=\"x\"/></Config>");
    f.close();
    // The stale entry shows that the call empties the list it is given.
    std::vector<sXmlDbConfig> columns{{QStringLiteral("stale"), QString()}};
    // The answer is true because the file was read; that no table came of it shows only in the
    // database.
    QVERIFY(LabelAPI_CreateDbTable(empty, columns, QStringLiteral("Open")));
    QVERIFY(columns.empty());
    QVERIFY(!tableExists(QStringLiteral("Open")));

    QVERIFY(!LabelAPI_CreateDbTable(path(QStringLiteral("missing.xml")), columns, QStringLiteral("Open")));
}

// The rows pair damaged bytes with the text that the error must contain, which names the line of
// the damage. The line comes from the helper that made the copy, so the rows hold no fixed
// numbers.
void LabelApiTest::unreadableDescriptionMakesNoTable_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    const QByteArray description = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config>\n"
                                                  "<Item TableTxt=\"名称\" Code=\"name\"/>\n"
                                                  "<Item TableTxt=\"板件编号\" Code=\"id\"/>\n</Config>\n").toUtf8();
    for (const auto &copy : velmor::test::damagedUtf8Copies(description, QStringLiteral("板件编号")))
        QTest::newRow(copy.name) << copy.bytes << velmor::test::damagedLineText(copy.line);
    const QByteArray small("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config>\n<Item TableTxt=\"name\" Code=\"name\"/>\n"
                           "<Item TableTxt=\"%1\" Code=\"id\"/>\n</Config>\n");
    for (const auto &damage : velmor::test::shortValueDamages(small))
        QTest::newRow(damage.name.constData()) << damage.bytes << velmor::test::damagedLineText(damage.line);
}

// A description that cannot be read fails the call, naming the file and the fault, and the
// table already there stays: it was dropped and the call answered true.
void LabelApiTest::unreadableDescriptionMakesNoTable()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    const QString xml = path(QStringLiteral("description.xml"));
    QFile f(xml);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A readable description makes the table and gives it a row first, as there must be something
    // that the failed call could lose.
    f.write(u8R"(<?xml version="1.0" encoding="UTF-8"?><Config><Item TableTxt="名称" Code="name"/></Config>)");
    f.close();
    const QString table = QStringLiteral("说明");
    std::vector<sXmlDbConfig> columns;
    QVERIFY(LabelAPI_CreateDbTable(xml, columns, table));
    QVERIFY(LabelAPI_InsertDbData(table, {{{"甲"}}}));

    // The same path is written again, so the error has to name a file that was readable a moment
    // ago.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("malformed")));
    QVERIFY(!LabelAPI_CreateDbTable(xml, columns, table));
    // The columns of the good call are gone too: the list is emptied even when the call fails.
    QVERIFY(columns.empty());
    const QString error = LabelAPI_GetLastError();
    QVERIFY2(error.contains(xml) && error.contains(reason), qPrintable(error));
    QCOMPARE(sqlite(QStringLiteral("select * from \"说明\"")), (QList<QStringList>{{"1", "甲"}}));
}

void LabelApiTest::insertDbData()
{
    // Names with quotes, an empty and a repeated name (left out of the table), Chinese.
    const QString xml = path(QStringLiteral("columns.xml"));
    QFile f(xml);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(u8R"(<?xml version="1.0" encoding="UTF-8"?>
<Config>
  <Item TableTxt="名称" Code="name"/>
  <Item TableTxt='say "hi"' Code="q"/>
  <Item TableTxt="it's" Code="a"/>
  <Item TableTxt="" Code="empty"/>
  <Item TableTxt="名称" Code="again"/>
  <Item Code="noname"/>
</Config>)");
    f.close();
    // The name holds quotes, a semicolon and a DROP TABLE. If it went into a statement without
    // proper quoting, the statement would break or table Panel would be lost, hence the check on
    // Panel below.
    const QString table = QStringLiteral("my \"list\"; DROP TABLE Panel");
    std::vector<sXmlDbConfig> columns;
    QVERIFY(LabelAPI_CreateDbTable(xml, columns, table));
    // The list keeps all six elements, usable or not, while the table gets a column for three of
    // them.
    QCOMPARE(int(columns.size()), 6);
    QCOMPARE(columns[1].tableTxt, QStringLiteral("say \"hi\""));
    QCOMPARE(columns[4].code, QStringLiteral("again"));
    QCOMPARE(columns[5].tableTxt, QString());
    QVERIFY(tableExists(table));
    QVERIFY(tableExists(QStringLiteral("Panel")));
    QStringList names;
    // The second field of each table_info row is the column's name. The quotes inside the table
    // name are doubled, as a quoted identifier needs.
    for (const QStringList &row : sqlite(QStringLiteral("PRAGMA table_info(\"my \"\"list\"\"; DROP TABLE Panel\")")))
        names << row.value(1);
    // The key column comes first, then 名称 once, then the two names with quotes, in the order of
    // the file.
    QCOMPARE(names, QStringList({"pageIndex_标签页索引", "名称", "say \"hi\"", "it's"}));

    // Quotes, an empty text and a number written as text must come back unchanged. The keys 1, 2
    // and 3 are not passed in; they follow from the order of the rows.
    QVERIFY(LabelAPI_InsertDbData(table, {{{"甲", "a\"b", "c'd"}}, {{"乙", "", "x"}}, {{"丙", "1.5", "y"}}}));
    const QList<QStringList> rows =
        sqlite(QStringLiteral("select * from \"my \"\"list\"\"; DROP TABLE Panel\" order by 1"));
    QCOMPARE(rows, QList<QStringList>({{"1", "甲", "a\"b", "c'd"}, {"2", "乙", "", "x"}, {"3", "丙", "1.5", "y"}}));
}

void LabelApiTest::printNames()
{
    QCOMPARE(LabelAPI_GetAllPrintNames(), QPrinterInfo::availablePrinterNames());
}

void LabelApiTest::packageJob_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("withList");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QStringList>("orderNos");

    const QString fixture = QStringLiteral(VELMOR_SOURCE_DIR "/labeldata/tests/data/labledata.xml");
    // The empty lists mean that the test takes ids and order numbers from what the reader returns.
    QTest::newRow("label-data fixture") << fixture << true << QStringList() << QStringList();
    QTest::newRow("three packages") << testData(QStringLiteral("packages.xml")) << true
                                    << QStringList({"PKG-A01", "PKG-A02", "PKG-A03"})
                                    << QStringList({"DD2026-101", "DD2026-102", "DD2026-103"});
    // Passing no list is allowed, and the tables must be filled just the same.
    QTest::newRow("three packages, no list") << testData(QStringLiteral("packages.xml")) << false
                                             << QStringList({"PKG-A01", "PKG-A02", "PKG-A03"})
                                             << QStringList({"DD2026-101", "DD2026-102", "DD2026-103"});
}

void LabelApiTest::packageJob()
{
    QFETCH(QString, file);
    QFETCH(bool, withList);
    QFETCH(QStringList, ids);
    QFETCH(QStringList, orderNos);

    // What the reader makes of the file, for the row counts.
    QList<sPackageLabelDesign> expectedPackages;
    QList<sPackagePanelLabelDesign> expectedPanels;
    QList<sPackageMetalLabelDesign> expectedMetals;
    QList<sPackageSlidingDoorLabelDesign> doors;
    QList<sPackageTableExLabelDesign> tables;
    QList<sPackageBaseLineLabelDesign> lines;
    // Calls the reader directly, beside the job, to learn how many rows each table should get.
    // This checks the way into the database and not the reader; the ids written out for
    // packages.xml do that for its packages.
    QCOMPARE(openPackageXmlFile(file, expectedPackages, expectedPanels, expectedMetals, doors, tables, lines), 0);
    if (ids.isEmpty()) {
        for (const sPackageLabelDesign &p : expectedPackages) {
            ids << p.id;
            orderNos << p.orderNo;
        }
    }

    // Another job first, so the rows seen are this job's.
    QList<sPackageLabelDesign> packages;
    QCOMPARE(LabelAPI_LoadPackageXmlFile(testData(QStringLiteral("packages.xml"))), 0);
    LabelAPI_LoadFromTemplateFile(packageTemplate());
    QCOMPARE(LabelAPI_LoadPackageXmlFile(file, withList ? &packages : nullptr), 0);
    if (withList) {
        QCOMPARE(packages.size(), expectedPackages.size());
        for (int i = 0; i < packages.size(); ++i)
            QCOMPARE(packages.at(i).id, ids.at(i));
    }

    // A list that the file does not use has no table, which counts as 0 and so agrees with an
    // empty list from the reader.
    QCOMPARE(rowCount(QStringLiteral("Package")), expectedPackages.size());
    QCOMPARE(rowCount(QStringLiteral("Package_Panel")), expectedPanels.size());
    QCOMPARE(rowCount(QStringLiteral("Package_Metal")), expectedMetals.size());
    QCOMPARE(rowCount(QStringLiteral("Package_SlidingDoor")), doors.size());
    QCOMPARE(rowCount(QStringLiteral("Package_Table")), tables.size());
    QCOMPARE(rowCount(QStringLiteral("Package_BaseLine")), lines.size());
    QStringList dbIds;
    for (const QStringList &row : sqlite(QStringLiteral("select \"id_包ID\" from Package order by 1")))
        dbIds << row.value(0);
    // The query sorts by id, so the expected ids are sorted as well; the unsorted list is kept for
    // the page order below.
    QStringList sortedIds = ids;
    sortedIds.sort();
    QCOMPARE(dbIds, sortedIds);

    if (file.endsWith(QLatin1String("packages.xml"))) {
        // LabelInfo's extra field and Chinese texts as stored.
        QCOMPARE(sqlite(QStringLiteral("select \"id_包ID\", \"线路\", \"customerName_客户名称\" from Package order by 1")),
                 QList<QStringList>({{"PKG-A01", "A线", "张三"}, {"PKG-A02", "B线", "李四"}, {"PKG-A03", "A线", "王五"}}));
        // PKG-A03 has no panel rows, so the grouping gives two lines for three packages.
        QCOMPARE(sqlite(QStringLiteral("select \"id_包ID\", count(*) from Package_Panel group by 1 order by 1")),
                 QList<QStringList>({{"PKG-A01", "2"}, {"PKG-A02", "1"}}));
    }

    // The package rows make the pages: every page once, one per package, in order.
    bool printed = false;
    const QString pdf = printToPdf(QStringLiteral("packages.pdf"), [] { return LabelAPI_Print(nullptr); }, &printed);
    QVERIFY(printed);
    QCOMPARE(tool::pdfPages(pdf), ids.size());
    // The barcodes are read from the printed pages. Both symbols on a page hold the id of its
    // package, which ties page i to package i.
    const QList<QStringList> symbols = tool::pdfPageSymbols(pdf, path(QStringLiteral("pkg")));
    for (int i = 0; i < ids.size(); ++i) {
        QVERIFY2(tool::pdfText(pdf, i + 1).contains(orderNos.at(i)), qPrintable(tool::pdfText(pdf, i + 1)));
        QCOMPARE(symbols.at(i), QStringList({"CODE-128:" + ids.at(i), "QR-Code:" + ids.at(i)}));
    }

    // "Package" is the current table: an id finds its package's page.
    const QString one = printToPdf(QStringLiteral("one.pdf"), [&] { return LabelAPI_Print(ids.last()); }, &printed);
    QVERIFY(printed);
    QCOMPARE(tool::pdfPages(one), 1);
    QVERIFY(tool::pdfText(one, 1).contains(orderNos.last()));
}

void LabelApiTest::packageJobFailures_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("exists");
    QTest::newRow("missing") << QByteArray() << false;
    QTest::newRow("malformed") << QByteArray("<Root><Packages><Package ID=\"X\"><Panels></Root>") << true;
    // The length is given because the text starts with a zero byte, where a plain C string would
    // end: 2 control bytes and 8 characters make 10.
    QTest::newRow("not xml") << QByteArray("\x00\x01 garbage", 10) << true;
}

void LabelApiTest::packageJobFailures()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);

    // This good job supplies the three rows that the failing ones must leave alone.
    QCOMPARE(LabelAPI_LoadPackageXmlFile(testData(QStringLiteral("packages.xml"))), 0);
    const QString file = path(QStringLiteral("broken.xml"));
    QFile::remove(file);
    if (exists) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QList<sPackageLabelDesign> packages;
    QCOMPARE(LabelAPI_LoadPackageXmlFile(file, &packages), -1);
    QVERIFY(packages.isEmpty());
    // An empty path counts as a reading failure here, with the same code as a missing file.
    QCOMPARE(LabelAPI_LoadPackageXmlFile(QString()), -1);
    // Nothing else done: the last job's rows stay.
    QCOMPARE(rowCount(QStringLiteral("Package")), 3);
}

void LabelApiTest::panelJob_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("withCabinet");
    QTest::addColumn<bool>("brokenBoard");
    QTest::addColumn<int>("code");

    // The empty suffix makes the test pass an empty path, which is refused before any file is
    // looked for.
    QTest::newRow("empty path") << QString() << true << false << -1;
    // The suffix is compared with its case: .Quenta and .quenta are taken, .QUENTA is not,
    // although its cabinet file is there.
    QTest::newRow(".QUENTA") << QStringLiteral(".QUENTA") << true << false << -4;
    QTest::newRow("text after suffix") << QStringLiteral(".Quenta.txt") << true << false << -4;
    QTest::newRow("no suffix") << QStringLiteral(".xml") << true << false << -4;
    QTest::newRow("no cabinet file") << QStringLiteral(".Quenta") << false << false << -2;
    // Both files exist, so the answer must come from reading and not from looking for the cabinet.
    QTest::newRow("broken board file") << QStringLiteral(".Quenta") << true << true << -3;
    QTest::newRow(".Quenta") << QStringLiteral(".Quenta") << true << false << 0;
    QTest::newRow(".quenta") << QStringLiteral(".quenta") << true << false << 0;
}

void LabelApiTest::panelJob()
{
    QFETCH(QString, suffix);
    QFETCH(bool, withCabinet);
    QFETCH(bool, brokenBoard);
    QFETCH(int, code);

    // A new stem for each row matters most for the one without a cabinet, which must not find the
    // .bak of an earlier row.
    static int run = 0;
    const QString stem = QStringLiteral("job%1").arg(++run);
    QString board;
    if (!suffix.isEmpty())
        board = panelFiles(stem, suffix, withCabinet);
    if (brokenBoard) {
        QFile f(board);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The text breaks off inside a tag, so no XML reader can finish it.
        f.write("<Root><BoardList><BoardInfo");
    }

    QList<QSharedPointer<cPanel>> panels;
    QList<QSharedPointer<cBoard>> boards;
    QCOMPARE(LabelAPI_LoadQuentaFile(board, panels, boards, true, false), code);
    if (code != 0)
        return;
    QVERIFY(!panels.isEmpty());
    // Rows are compared with the entries that are not null, since the joined list may have gaps.
    int nonNull = 0;
    for (const auto &p : panels)
        nonNull += p ? 1 : 0;
    QCOMPARE(rowCount(QStringLiteral("Panel")), nonNull);
    QCOMPARE(LabelAPI_GetTableDataCount(), nonNull);
    // As many different page indexes as rows means that no two panels share a page.
    QCOMPARE(sqlite(QStringLiteral("select count(distinct \"pageIndex_标签页索引\") from Panel")).value(0).value(0).toInt(),
             nonNull);

    // The cabinet file alone fills the same rows.
    QList<QSharedPointer<cPanel>> fromXml;
    QCOMPARE(LabelAPI_LoadXmlOrBakFile(path(stem + QStringLiteral(".bak")), fromXml, boards), 0);
    QVERIFY(rowCount(QStringLiteral("Panel")) > 0);
    // The cabinet reader has no separate code for a missing file and answers -3, as for one that
    // it cannot read.
    QCOMPARE(LabelAPI_LoadXmlOrBakFile(path(QStringLiteral("none.bak")), fromXml, boards), -3);
}

void LabelApiTest::printPanel_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("pageIds");

    QTest::newRow("one panel") << QStringLiteral("1002") << true << QStringList({"1002"});
    // One page per row and not per id: 1001 and 1003 are there twice and must be printed twice, in
    // the order of the table.
    QTest::newRow("every page") << QString() << true << QStringList({"1001", "1002", "W1", "1003", "1003", "1001"});
    QTest::newRow("unknown id") << QStringLiteral("nope") << false << QStringList();
}

void LabelApiTest::printPanel()
{
    QFETCH(QString, id);
    QFETCH(bool, result);
    QFETCH(QStringList, pageIds);

    // The template is loaded before the job here, while the package test that damages the database
    // loads it after; both orders must work.
    QVERIFY(LabelAPI_LoadFromTemplateFile(testData(QStringLiteral("panel.lrxml"))));
    QList<QSharedPointer<cPanel>> panels;
    QList<QSharedPointer<cBoard>> boards;
    QCOMPARE(LabelAPI_LoadQuentaFile(panelFiles(QStringLiteral("print"), QStringLiteral(".Quenta"), true), panels,
                                     boards, true, false),
             0);
    QCOMPARE(rowCount(QStringLiteral("Panel")), 6);

    // Starts as the opposite of the expected answer, so a value that was never set cannot pass.
    bool printed = !result;
    const QString pdf = printToPdf(QStringLiteral("panel.pdf"), [&] { return LabelAPI_Print(id); }, &printed);
    QCOMPARE(printed, result);
    if (!result) {
        // An unknown id must not reach the printer at all, so there is no file, not even an empty
        // one.
        QVERIFY(!QFile::exists(pdf));
        return;
    }
    QCOMPARE(tool::pdfPages(pdf), pageIds.size());
    const QList<QStringList> symbols = tool::pdfPageSymbols(pdf, path(QStringLiteral("panel")));
    for (int i = 0; i < pageIds.size(); ++i) {
        QVERIFY(tool::pdfText(pdf, i + 1).contains(QStringLiteral("板件 ") + pageIds.at(i)));
        QCOMPARE(symbols.at(i), QStringList({"CODE-128:" + pageIds.at(i)}));
    }
}

void LabelApiTest::boardThumbnailJob_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("withCabinet");
    QTest::addColumn<QString>("boardId");
    QTest::addColumn<int>("code");

    // The answer 0 does not mean that anything was drawn: for a path of another kind the call
    // leaves at once, which the test tells from the missing renders.
    QTest::newRow("not a cutting-board path") << QStringLiteral(".QUENTA") << true << QStringLiteral("B2") << 0;
    QTest::newRow("no cabinet file") << QStringLiteral(".Quenta") << false << QStringLiteral("B2") << -2;
    QTest::newRow("one board") << QStringLiteral(".Quenta") << true << QStringLiteral("B2") << 0;
    // An empty board id stands for all boards.
    QTest::newRow("every board") << QStringLiteral(".quenta") << true << QString() << 0;
}

void LabelApiTest::boardThumbnailJob()
{
    QFETCH(QString, suffix);
    QFETCH(bool, withCabinet);
    QFETCH(QString, boardId);
    QFETCH(int, code);

    // A full load first, as the label module does before it redraws one board.
    QVERIFY(LabelAPI_LoadFromTemplateFile(testData(QStringLiteral("panel.lrxml"))));
    QList<QSharedPointer<cPanel>> panels;
    QList<QSharedPointer<cBoard>> boards;
    QCOMPARE(LabelAPI_LoadQuentaFile(panelFiles(QStringLiteral("full"), QStringLiteral(".Quenta"), true), panels,
                                     boards, true, false),
             0);
    // Compared again after the calls that should change nothing.
    const int rowsBefore = rowCount(QStringLiteral("Panel"));

    static int run = 0;
    const QString board = panelFiles(QStringLiteral("thumb%1").arg(++run), suffix, withCabinet);
    QWidget window;
    QWidget *dialogParent = nullptr;
    int renders = 0;
    // The dialog exists only while a render runs, so its parent has to be looked up from inside
    // the page signal.
    QMetaObject::Connection c = connect(labelReportEngineForTesting(), &LimeReport::ReportEngine::renderPageFinished,
                                        this, [&](int) {
                                            ++renders;
                                            for (QWidget *w : QApplication::topLevelWidgets())
                                                if (qobject_cast<QProgressDialog *>(w) && w->isVisible())
                                                    dialogParent = w->parentWidget();
                                        });
    QCOMPARE(LabelAPI_UpdateBoardThumnail(board, boardId, &window), code);
    // The handler refers to local variables, so it must be gone before the function returns.
    disconnect(c);
    if (code != 0 || suffix == QLatin1String(".QUENTA")) {
        QCOMPARE(renders, 0);
        QCOMPARE(rowCount(QStringLiteral("Panel")), rowsBefore);
        return;
    }
    QVERIFY(renders > 0);
    // The window passed to the call becomes the parent of the progress dialog, which then blocks
    // that window alone.
    QCOMPARE(dialogParent, &window);
    QVERIFY(rowCount(QStringLiteral("Panel")) > 0);
    // The window is local to this test, so later renders must not be given it as a parent.
    cLabelReportObject::getInstance()->setProgressWnd(nullptr);

    // The board composites of the last load.
    const QString folder = path(QStringLiteral("compose%1").arg(run));
    QVERIFY(QDir().mkpath(folder));
    QCOMPARE(LabelAPI_SaveBoardComposeThumnail(folder, QStringLiteral("png"), false), 0);
    // Without a folder nothing can be written, and the call answers -1.
    QCOMPARE(LabelAPI_SaveBoardComposeThumnail(QString(), QStringLiteral("png"), false), -1);
}

// Follows one path through the states of the template cache, switching the file on disk between a
// good and a broken template. Whether a load answers true or false then shows if the file was
// really read.
void LabelApiTest::templateState()
{
    QCoreApplication *app = QCoreApplication::instance();
    const QString tpl = path(QStringLiteral("state.lrxml"));
    // A failed check in here leaves only the lambda; the test is still marked as failed.
    auto write = [&](const QByteArray &bytes) {
        QFile f(tpl);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    QFile valid(testData(QStringLiteral("panel.lrxml")));
    QVERIFY(valid.open(QIODevice::ReadOnly));
    const QByteArray good = valid.readAll();

    write(good);
    QVERIFY(LabelAPI_LoadFromTemplateFile(tpl));
    // The same path is not loaded again: a broken file on disk goes unseen.
    write("not a template");
    QVERIFY(LabelAPI_LoadFromTemplateFile(tpl));
    // A host that changed the template asks for a new load; the flag is cleared.
    app->setProperty("LabelTemplateChanged", true);
    // The property forces a read, which meets the broken file. The property is cleared all the
    // same, so the next request reads again only because the failed path was forgotten.
    QVERIFY(!LabelAPI_LoadFromTemplateFile(tpl));
    QCOMPARE(app->property("LabelTemplateChanged").toBool(), false);
    // A load that failed is tried again.
    QVERIFY(!LabelAPI_LoadFromTemplateFile(tpl));
    // The good file is picked up without the property, since after the failure no path counts as
    // loaded.
    write(good);
    QVERIFY(LabelAPI_LoadFromTemplateFile(tpl));
    // Broken again on disk, but the path is remembered once more, so the answer stays true until
    // the property is set.
    write("not a template");
    QVERIFY(LabelAPI_LoadFromTemplateFile(tpl));
    app->setProperty("LabelTemplateChanged", true);
    write(good);
    QVERIFY(LabelAPI_LoadFromTemplateFile(tpl));
    QCOMPARE(app->property("LabelTemplateChanged").toBool(), false);
}

// Makes requests from inside a render. While the pages are being built, a template load and an
// image export must be refused and preview and designer must not open; afterwards the same kind of
// request must work, which shows that the idle flag came back.
void LabelApiTest::busyRender()
{
    QVERIFY(LabelAPI_LoadFromTemplateFile(packageTemplate()));
    const QString images = path(QStringLiteral("busy-images"));
    QVERIFY(QDir().mkpath(images));

    LimeReport::ReportEngine *engine = labelReportEngineForTesting();
    int pagesSeen = 0;
    bool dialogSeen = false, templateRefused = false, imagesRefused = false;
    int windowsDuring = -1, windowsBefore = 0;
    // The requests are made at the first page only; later pages are just counted.
    QMetaObject::Connection c = connect(engine, &LimeReport::ReportEngine::renderPageFinished, this, [&](int) {
        if (pagesSeen++ > 0)
            return;
        for (QWidget *w : QApplication::topLevelWidgets())
            dialogSeen = dialogSeen || (qobject_cast<QProgressDialog *>(w) && w->isVisible());
        windowsBefore = QApplication::topLevelWidgets().size();
        // A fault would open a modal window here; close whatever appears so the test cannot hang.
        QTimer::singleShot(200, [] {
            // The progress dialog is modal too and belongs to the render, so it is left open.
            if (QWidget *modal = QApplication::activeModalWidget(); modal && !qobject_cast<QProgressDialog *>(modal))
                modal->close();
        });
        templateRefused = !LabelAPI_LoadFromTemplateFile(testData(QStringLiteral("panel.lrxml")));
        imagesRefused = !LabelAPI_SaveAllLabelImage(images + QLatin1Char('/'), QStringLiteral("png"), 2,
                                                    QImage::Format_Grayscale8);
        LabelAPI_PreviewReport(nullptr, QStringLiteral("zh-CN"));
        LabelAPI_DesignReport(QStringLiteral("zh-CN"));
        // Counted right after the preview and design requests: an equal number of windows means
        // that neither opened one.
        windowsDuring = QApplication::topLevelWidgets().size();
    });
    // The job builds the pages itself, and that render sets off the handler above.
    QCOMPARE(LabelAPI_LoadPackageXmlFile(testData(QStringLiteral("packages.xml"))), 0);
    disconnect(c);

    // Three packages make three pages, so the refused requests did not cut the render short.
    QCOMPARE(pagesSeen, 3);
    QVERIFY(dialogSeen);
    QVERIFY(templateRefused);
    QVERIFY(imagesRefused);
    // The refused export must not have written even its first image.
    QVERIFY(QDir(images).entryList(QDir::Files).isEmpty());
    QCOMPARE(windowsDuring, windowsBefore);
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY2(!qobject_cast<QProgressDialog *>(w), "progress dialog left behind");

    // Idle again: the same requests are carried out.
    QVERIFY(LabelAPI_SaveAllLabelImage(images + QLatin1Char('/'), QStringLiteral("png"), 2, QImage::Format_Grayscale8));
    // One image per label shows that the pages survived the requests made in mid-render.
    QCOMPARE(QDir(images).entryList(QDir::Files).size(), 3);
    QVERIFY(LabelAPI_LoadFromTemplateFile(testData(QStringLiteral("panel.lrxml"))));
}

// Builds a QApplication, so the progress dialog is really made here, unlike in a host without
// widgets.
QTEST_MAIN(LabelApiTest)
#include "tst_labelapi.moc"
