#pragma once
// The local database of downloaded orders: cabinets, panels, hardware, parts, packs,
// deliveries and order files in Velmor.Torvik.Database.db in the base folder.

#include "velmor_core_export.h"

#include <QByteArray>
#include <QMap>
#include <QPair>
#include <QObject>
#include <QSharedPointer>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <atomic>

class QSqlQuery;
class QSqlQueryModel;

namespace PRODENTITY {
class CCabinet;
class CPanel;
class CMetal;
} // namespace PRODENTITY

struct OrderTableInfo
{
    QString id; // assigned by the table, not written
    QString orderNo;
    QString fileUid;
    QString fileOssKey;
    QString fileName;
    QString logID;
    QString createDate;
    QString createUserCode;
    QString createUserName;
};

struct PackTableInfo
{
    QString packID; // the insert makes a new one
    QString packNo;
    QString packSeq;
    qint32 packType = 0;
    qint32 packState = 0;
    qint32 packQty = 0;
    QString packDate;
    QString packUserCode;
    QString packUserName;
};

struct DeliverTableInfo
{
    QString deliveryID; // the insert makes a new one
    QString deliveryNo;
    QString createDate;
    QString createUserCode;
    QString createUserName;
};

class VELMOR_CORE_EXPORT cSqlOperator : public QObject
{
    Q_OBJECT
public:
    static cSqlOperator *getInstance();

    bool initDatabase();
    bool creatDatabse();
    bool dropDatabase();
    bool transaction();
    bool commit();
    bool rollback();

    // Statements from callers: values go in `values`, bound to the "?" placeholders in
    // order, never pasted into the text.
    bool executeSql(const QString &sql);
    bool executeSql(const QString &sql, const QVariantList &values);
    qint32 executeCountSql(const QString &sql);
    // 0 also when the statement fails: `ok` tells a count of 0 from a failure.
    qint32 executeCountSql(const QString &sql, const QVariantList &values, bool *ok = nullptr);
    // The same SQL text and values give the same model, refreshed and fully fetched.
    QSqlQueryModel *getSqlQueryModel(const QString &sql);
    QSqlQueryModel *getSqlQueryModel(const QString &sql, const QVariantList &values);

    QString getDatabaseFilePath() const;
    QSqlDatabase *getDatabase();
    QString errorMessage() const;

    bool insertCabData(QSharedPointer<PRODENTITY::CCabinet> cabinet, QString &cabinetID);
    bool insertPanelData(const QString &cabinetID, QSharedPointer<PRODENTITY::CCabinet> cabinet,
                         QSharedPointer<PRODENTITY::CPanel> panel, QString &panelID, bool ownTransaction);
    bool insertMetalData(const QString &cabinetID, QSharedPointer<PRODENTITY::CCabinet> cabinet,
                         QSharedPointer<PRODENTITY::CMetal> metal, QString &metalID, bool ownTransaction);
    bool insertOrderData(const OrderTableInfo &info);
    bool insertPackData(const PackTableInfo &info, QString &packID);
    bool insertDeliverData(const DeliverTableInfo &info, QString &deliveryID);

    bool deleteOrderData(const QString &orderNo);

private:
    explicit cSqlOperator(QObject *parent = nullptr);
    ~cSqlOperator() override;

    bool run(QSqlQuery &query, const QString &sql, const QVariantList &values);
    bool insertWithPartRow(const QString &sql, const QVariantList &values, const QVariantList &partValues,
                           bool ownTransaction);

    static std::atomic<cSqlOperator *> m_instance;

    QSqlDatabase m_database;
    QString m_lastError;
    QMap<QPair<QString, QByteArray>, QSqlQueryModel *> m_models; // statement, bound values

};
