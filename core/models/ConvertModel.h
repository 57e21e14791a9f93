#pragma once
// A flat model of cabinets for a nesting (panel layout and machining) program, and its
// XML file. The records point to their panels, hardware and machining without owning
// them: whoever makes the records frees them.

#include "velmor_core_export.h"

#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QString>

#include <vector>

namespace PRODENTITY {
class CCabinet;
}

struct KeltraPoint
{
    double x = 0;
    double y = 0;
    double z = 0;
    double angle = 0;
    double extra = 0;
};

struct MHole
{
    QString m_Id;
    KeltraPoint m_ptCenter;
    double m_dDiameter = 0;
    double m_dDeep = 0;
    qint32 m_eType = 0;
    bool m_bMachining = false;
    qint32 m_nKnifeNo = 0;
    qint32 m_nMachiningType = 0;
};

struct MSlot
{
    QString m_Id;
    double m_dDeep = 0;
    bool m_bBack = false;
    bool m_IsThrough = false;
    KeltraPoint m_ptStart;
    KeltraPoint m_ptEnd;
    double m_dWidth = 0;
    qint32 m_eType = 0;
    bool m_bMachining = false;
    qint32 m_nKnifeNo = 0;
    qint32 m_nMachiningType = 0;
};

struct MRouter
{
    QString m_Id;
    std::vector<KeltraPoint *> m_ptList;
    double m_dDeep = 0;
    double m_dWidth = 0;
    qint32 m_tooloffset = 0;
    bool m_bIsOtherSide = false;
    bool m_bMachining = false;
    bool m_bPocket = false;
    qint32 m_nFaceID = 0;
    qint32 m_nType = 0;
    qint32 m_nToolNo = 0;
};

struct MPanel
{
    QString m_Id;
    QString m_Uid;
    QString m_sMaterial;
    double m_dActualLength = 0;
    double m_dActualWidth = 0;
    qint32 m_eStripeType = 0;
    qint32 m_nCount = 0;
    QString m_szName;
    double m_dThickness = 0;
    double m_dLeftEdge = 0;
    double m_dRightEdge = 0;
    double m_dFrontEdge = 0;
    double m_dBackEdge = 0;
    QString m_nID;
    QString m_szBarCode;
    QString m_szBarCodeB;
    QMap<QString, QString> m_mapPanelDictionry;
    QString m_szCategory;
    std::vector<MHole *> m_listCircle;
    std::vector<MSlot *> m_listSlot;
    std::vector<MHole *> m_listLeftHole;
    std::vector<MHole *> m_listRightHole;
    std::vector<MHole *> m_listTopHole;
    std::vector<MHole *> m_listBottomHole;
    std::vector<MRouter *> m_listRouter;
};

struct MMetal
{
    QString m_Id;
    QMap<QString, QString> m_mapMetalDictionry;
    double m_dMetalLen = 0;
    double m_dMetalWid = 0;
    double m_dMetalHei = 0;
    qint32 m_dMetalCount = 0;
};

struct MCabinet
{
    QString m_Id;
    QString m_Uid;
    QMap<QString, QString> m_mapCabinetDictionry;
    std::vector<MPanel *> m_Panel_list;
    std::vector<MMetal *> m_Metal_list;
};

class VELMOR_CORE_EXPORT ConvertModel
{
public:
    ConvertModel() = default;

    // Converts nothing yet: returns an empty list and writes it (an empty "root") to
    // Input_NestingModel.xml in the base folder.
    static QList<QSharedPointer<MCabinet>> ComAPI_ConvertNestingModel(
        const QList<QSharedPointer<PRODENTITY::CCabinet>> &cabinets);

    // Written atomically; false (and logged) for an empty path, a record that cannot be
    // written as XML, or a failed write, the existing file then left as it was.
    static bool ComAPI_SaveNestingModelToXML(const QList<QSharedPointer<MCabinet>> &cabinets, const QString &path);
};
