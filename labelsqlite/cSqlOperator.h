#pragma once
// The label database (Velmor.Label.Database.db in the base folder): the tables of the
// label job in hand, rebuilt with the job's columns, read by the report engine.

#include "velmor_label_sqlite_export.h"

#include "labeldata/LabelDesign.h"
#include "labeldata/PackageLabelDesign.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QSqlError>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class QSqlQueryModel;

// Velmor.Core exports a class of the same name (the local order database) and both
// libraries load into the station: the inline namespace keeps the linker names apart
// while callers still write cSqlOperator.
inline namespace LabelSqlite {

class VELMOR_LABEL_SQLITE_EXPORT cSqlOperator : public QObject
{
    Q_OBJECT
public:
    static cSqlOperator *getInstance();

    explicit cSqlOperator(QObject *parent = nullptr);
    ~cSqlOperator() override;

    bool initDatabase();
    // Starts a job and its tables; a damaged database file is made anew first. False when
    // the database cannot be used or a table cannot be dropped. The job takes the file's
    // write lock once, waiting a few seconds at most for another program's lock (the
    // event loop runs meanwhile), and keeps it until commit(); a locked file is refused,
    // never made anew. A job stops at its first failed statement: later ones do nothing
    // and answer false.
    bool dropDatabase();
    // False when a table could not be made.
    bool creatDatabse();

    // Column lists of a job: the extra columns of the four fixed tables, every
    // column of the three open ones. Nothing is executed.
    bool initPanelLabelDesign(const QStringList &columns);
    bool initPackageLabelDesign(const QStringList &columns);
    bool initPackagePanelLabelDesign(const QStringList &columns);
    bool initPackageMetalLabelDesign(const QStringList &columns);
    bool initPackageSlidingDoorLabelDesign(const QStringList &columns);
    bool initPackageTableExLabelDesign(const QStringList &columns);
    bool initPackageBaseLineLabelDesign(const QStringList &columns);

    bool insertPanelLabelDesign(const sLabelDesign *row);
    bool insertPackageLabelDesign(const sPackageLabelDesign *row);
    bool insertPackagePanelLabelDesign(const sPackagePanelLabelDesign *row);
    bool insertPackageMetalLabelDesign(const sPackageMetalLabelDesign *row);
    bool insertPackageSlidingDoorLabelDesign(const sPackageSlidingDoorLabelDesign *row);
    bool insertPackageTableExLabelDesign(const sPackageTableExLabelDesign *row);
    bool insertPackageBaseLineLabelDesign(const sPackageBaseLineLabelDesign *row);

    bool executeSql(const QString &sql);
    // False for a label table this job did not make (one with no columns): reading it
    // would only fail.
    bool hasTable(const QString &name) const;
    // The same text always gives the same model, run again so it shows the current rows.
    QSqlQueryModel *getSqlQueryModel(const QString &sql);

    QSqlDatabase *getDatabase();
    QString getDatabaseFilePath() const;

    // An empty key answers the row count of `table`; otherwise the page index of the
    // "Panel" or "Package" label with that id.
    bool getPageIndex(const QString &key, int &pageIndex, const QString &table);
    int getPanelCounts();

    // transaction() outside a job starts one, taking the lock as dropDatabase() does; within
    // a job it does nothing. commit() ends the job: its statements are kept when all of them
    // succeeded, and given up whole otherwise (false).
    bool transaction();
    bool commit();

    // Whether a statement since the job started answered "corrupt" or "not a database":
    // the job's rows cannot be trusted, and the next dropDatabase() makes the file anew.
    bool sawDamage() const { return m_damaged; }
    // The first statement of the job in hand (since dropDatabase()) that failed, with
    // the database's reason; empty while every one succeeded. A job with one is not made.
    QString jobError() const { return m_jobError; }
    // Logs a failed statement and notes damage of the file; for statements run outside
    // this class on its database too.
    void logSqlError(const QString &sql, const QSqlError &error) const;

    static cSqlOperator *m_pSqlOperator;

private:
    enum Table { Panel, Package, PackagePanel, PackageMetal, PackageSlidingDoor, PackageTable,
                 PackageBaseLine, TableCount };

    bool initColumns(Table table, const QStringList &columns);
    bool createTable(Table table);
    bool repairIfDamaged();
    bool insertRow(Table table, const QVector<QVariant> &fixedValues, const QHash<QString, QString> &extra,
                   bool escapeQuotes);
    enum class Check { Intact, Damaged, Unusable };
    Check checkFile();
    bool remakeFile();
    bool startJob(int waitMs);
    bool dropTables(int waitMs);
    void beginJob(int waitMs);
    bool lockForJob();
    bool endTransaction(bool keep);
    bool jobStopped() const;

    QString m_connectionName;
    QSqlDatabase m_database;
    QStringList m_columns[TableCount];
    QString m_createSql[TableCount];
    // One prepared INSERT per table, made on the first row of a job.
    std::unique_ptr<QSqlQuery> m_insert[TableCount];
    std::unique_ptr<QSqlQuery> m_query;
    QHash<QString, QSqlQueryModel *> m_models;
    mutable bool m_damaged = false;
    mutable QString m_jobError;
    bool m_inJob = false;
    bool m_jobLocked = false; // the job's transaction is open
    QDeadlineTimer m_jobDeadline;
    int m_jobWaitMs = 0;
};

} // namespace LabelSqlite
