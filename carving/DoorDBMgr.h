#pragma once

#include "velmor_carving_export.h"

#include "BetterEnum.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <string>
#include <vector>

namespace felsig {

BETTER_ENUM(DoorQueryFlags, int, id = 0, name = 1, data = 2, keyword = 3, picture = 4,
            createTime = 5, modifyTime = 6, width = 7, height = 8, thickness = 9)

// Qt SQL connections (driver "SQLITECIPHER") to the library's keyed databases, and door rows.
class VELMOR_CARVING_EXPORT DoorDBMgr
{
public:
    // The database object is the caller's and must outlive the manager.
    explicit DoorDBMgr(QSqlDatabase &database);

    static void GetLocalDBInfo(std::string &password);
    // A handle of the open connection named by the path (added and opened on first use); the
    // file is found under the base folder. The caller checks isOpen or the last error.
    static void GetLocalDBInfo(QSqlDatabase &database, const QString &path);
    static void GetLocalShapeDBInfo(QSqlDatabase &database);
    static void GetLocalDoorDBInfo(QSqlDatabase &database);
    static void GetLocalKnifeDBInfo(QSqlDatabase &database);
    static void GetLocalOrderDBInfo(QSqlDatabase &database);
    // A new, unopened remote connection with the remote settings of the defaults file.
    static void GetRemoteDBInfo(QSqlDatabase &database);
    static void GetRemoteDBInfo(std::string &host, std::string &user, std::string &password,
                                unsigned &port);
    static void IsVaild(char **text, bool *valid);

    bool getDBInfoByID(const std::string &id, std::vector<felsig::DoorQueryFlags> columns,
                       QSqlQuery &result);
    static QString createColumListStr(std::vector<felsig::DoorQueryFlags> columns);
    unsigned getLastErrorCode();
    std::string getLastErrorStr();

private:
    QSqlDatabase *m_database;
};

} // namespace felsig
