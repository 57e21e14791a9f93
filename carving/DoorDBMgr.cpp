/*
 * Hands out Qt SQL connections for the keyed databases and reads door rows through a connection
 * the caller supplies. The static functions configure connections: local ones are registered under
 * their path, keyed with the shared password and opened, while the remote one is only filled with
 * settings. The member functions work on the database passed to the constructor, where
 * getDBInfoByID builds its select list from the enum values and binds the id.
 */
#include "DoorDBMgr.h"

#include "CarvingDb_p.h"

#include "SqlCipherDriver.h"
#include "common/DefaultsFile.h"

#include <QSqlError>
#include <QLoggingCategory>
#include <QStringList>

namespace felsig {

namespace {

Q_LOGGING_CATEGORY(lcDoorDb, "velmor.carving.doordb")

// The driver is registered when the library loads, before any connection can be asked for.
const bool driverRegistered = (velmor::sqlcipher::registerDriver(), true);

const QString kDriver = QStringLiteral("SQLITECIPHER");

// Returns only the value and does not look at the ok flag or the error text, unlike
// databasePassword, which throws on them.
QString remoteSetting(const char *key)
{
    return velmor::defaultsValue(QStringLiteral("Carving"), QString::fromLatin1(key), true).value;
}

} // namespace

DoorDBMgr::DoorDBMgr(QSqlDatabase &database)
    : m_database(&database)
{
}

void DoorDBMgr::GetLocalDBInfo(std::string &password)
{
    password = detail::databasePassword();
}

void DoorDBMgr::GetLocalDBInfo(QSqlDatabase &database, const QString &path)
{
    (void)driverRegistered;
    // The path as written is the connection name, so two spellings of one file give two
    // connections. The second argument makes Qt open a known connection that is currently closed.
    database = QSqlDatabase::database(path, true);
    if (database.isValid())
        return;
    std::string password;
    // Fetched before addDatabase: a missing password throws here, and no half-configured
    // connection stays registered for the next call to find.
    GetLocalDBInfo(password);
    database = QSqlDatabase::addDatabase(kDriver, path);
    // The password has to be set before open, since the driver gets it when opening.
    database.setPassword(QString::fromStdString(password));
    database.setDatabaseName(detail::underBaseFolder(path));
    if (!database.isOpen())
        database.open();
}

void DoorDBMgr::GetLocalShapeDBInfo(QSqlDatabase &database)
{
    GetLocalDBInfo(database, QStringLiteral("./userdata/shapeDB.db"));
}

void DoorDBMgr::GetLocalDoorDBInfo(QSqlDatabase &database)
{
    GetLocalDBInfo(database, QStringLiteral("./userdata/doorDB.db"));
}

void DoorDBMgr::GetLocalKnifeDBInfo(QSqlDatabase &database)
{
    GetLocalDBInfo(database, QStringLiteral("./userdata/knifeDB.db"));
}

void DoorDBMgr::GetLocalOrderDBInfo(QSqlDatabase &database)
{
    GetLocalDBInfo(database, QStringLiteral("./userdata/orderDB.db"));
}

void DoorDBMgr::GetRemoteDBInfo(QSqlDatabase &database)
{
    std::string host, user, password;
    unsigned port = 0;
    GetRemoteDBInfo(host, user, password, port);
    // Every call registers under the same name, and Qt replaces an earlier connection of that
    // name.
    database = QSqlDatabase::addDatabase(kDriver, QString());
    database.setHostName(QString::fromStdString(host));
    database.setUserName(QString::fromStdString(user));
    database.setPort(int(port));
    database.setPassword(QString::fromStdString(password));
}

void DoorDBMgr::GetRemoteDBInfo(std::string &host, std::string &user, std::string &password,
                                unsigned &port)
{
    host = remoteSetting("RemoteHost").toStdString();
    user = remoteSetting("RemoteUser").toStdString();
    password = remoteSetting("RemotePassword").toStdString();
    bool ok = false;
    const unsigned value = remoteSetting("RemotePort").toUInt(&ok);
    // Text that is no unsigned number, such as "abc" or "-1", gives port 0.
    port = ok ? value : 0;
}

void DoorDBMgr::IsVaild(char **, bool *valid)
{
    if (valid)
        *valid = true;
}

// True means the query ran, not that a door was found; the caller steps to the row with next(). On
// failure result is left untouched.
bool DoorDBMgr::getDBInfoByID(const std::string &id, std::vector<felsig::DoorQueryFlags> columns,
                              QSqlQuery &result)
{
    const QString sql = QStringLiteral("select %1 from t_door where id=:1").arg(createColumListStr(columns));
    QSqlQuery query(*m_database);
    if (!query.prepare(sql)) {
        // The first non-empty text is logged, from the general one down to the bare native code.
        const QSqlError e = query.lastError();
        QString text = e.text();
        if (text.isEmpty())
            text = e.databaseText();
        if (text.isEmpty())
            text = e.driverText();
        if (text.isEmpty())
            text = e.nativeErrorCode();
        qCCritical(lcDoorDb).noquote() << Q_FUNC_INFO << "错误：" << text;
        return false;
    }
    query.bindValue(0, QString::fromStdString(id));
    if (!query.exec())
        return false;
    result = query;
    return true;
}

// The enumerator names are the column names, so {id, name, width} gives "id,name,width" and
// renaming an enumerator changes the SQL. An empty list gives an empty string, which leaves the
// select without columns.
QString DoorDBMgr::createColumListStr(std::vector<felsig::DoorQueryFlags> columns)
{
    QStringList names;
    for (const DoorQueryFlags &c : columns) {
        // Null for a number that matches no enumerator; it then becomes an empty entry.
        const char *name = c._to_string();
        names << (name ? QString::fromLatin1(name) : QString());
    }
    return names.join(QLatin1Char(','));
}

unsigned DoorDBMgr::getLastErrorCode()
{
    // Qt keeps the native code as text; an empty or non-numeric one turns into 0.
    return unsigned(m_database->lastError().nativeErrorCode().toInt());
}

std::string DoorDBMgr::getLastErrorStr()
{
    return m_database->lastError().text().toStdString();
}

} // namespace felsig
