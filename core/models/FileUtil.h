#pragma once
// Loaders of the entities that order files hold, and a text file writer with a
// chosen encoding.

#include "TextCode.h"
#include "velmor_core_export.h"

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

namespace PRODENTITY {
class CBaseLine;
class CCabinet;
class CHardware;
class CSliding;
class CTables;
}

class VELMOR_CORE_EXPORT FileUtil
{
public:
    // Every "Cabinet" child of each file's document element. A file that yields none
    // (unreadable, not XML, or without cabinets) adds one sentence to `error`, which is
    // never cleared.
    static QList<QSharedPointer<PRODENTITY::CCabinet>> ComAPI_LoadCabinet(QStringList paths, QString &error);
    // "Hardware" elements of the cabinets' "Hardwares" groups, without their cabinets.
    static QList<QSharedPointer<PRODENTITY::CHardware>> ComAPI_LoadHardware(QStringList paths);
    // "Sliding" elements of the cabinets.
    static QList<QSharedPointer<PRODENTITY::CSliding>> ComAPI_LoadSliding(QStringList paths);
    // Non-empty "tables" children of the document element.
    static QList<QSharedPointer<PRODENTITY::CTables>> ComAPI_LoadTables(QStringList paths);
    // Non-empty "baseLine" children of the document element.
    static QList<QSharedPointer<PRODENTITY::CBaseLine>> ComAPI_LoadBaseLine(QStringList paths);

    // Writes `content` in the encoding `code` through a temp file and a rename; a failure
    // adds one sentence to `error` and leaves an existing file as it was.
    static void WriteFile(const QString &path, const QString &content, TextCode code, QString &error);
};
