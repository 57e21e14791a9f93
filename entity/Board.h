#pragma once
// One raw board of a nesting result: the placed panels and the waste cuts.

#include "BaseModel.h"
#include "EntityAttributes.h"
#include "velmor_entity_export.h"

#include <QList>
#include <QSharedPointer>
#include <QString>

namespace PRODENTITY {

// The placement of one panel on the board; OffsetCos 1 and OffsetSin 0 mean unrotated.
class VELMOR_ENTITY_EXPORT CPanelOffset
{
public:
    CPanelOffset();
    CPanelOffset(BaseModel *element, bool children);
    QSharedPointer<BaseModel> Serialize() const;

    PRODENTITY_FIELD(QString, PanelID)
    PRODENTITY_FIELD(QString, PanelName)
    PRODENTITY_FIELD(double, OffsetX)
    PRODENTITY_FIELD(double, OffsetY)
    PRODENTITY_FIELD(double, BeginPosX)
    PRODENTITY_FIELD(double, BeginPosY)
    PRODENTITY_FIELD(double, SlopePosX)
    PRODENTITY_FIELD(double, SlopePosY)
    PRODENTITY_FIELD(double, OffsetCos)
    PRODENTITY_FIELD(double, OffsetSin)
    PRODENTITY_FIELD(double, LabelX)
    PRODENTITY_FIELD(double, LabelY)
    PRODENTITY_FIELD(QString, LabelName)
    PRODENTITY_FIELD(int, CutIndex)
    PRODENTITY_FIELD(int, RollAngle)
    PRODENTITY_FIELD(bool, MirrorAxisX)
    PRODENTITY_FIELD(bool, IsPatchPanel)

private:
    static const EntityAttributes<CPanelOffset> &attributes();
};

// One waste-cut line on the board.
class VELMOR_ENTITY_EXPORT CMilling
{
public:
    CMilling() = default;
    CMilling(BaseModel *element, bool children);
    QSharedPointer<BaseModel> Serialize() const;

    PRODENTITY_FIELD(double, StartX)
    PRODENTITY_FIELD(double, StartY)
    PRODENTITY_FIELD(double, EndX)
    PRODENTITY_FIELD(double, EndY)

private:
    static const EntityAttributes<CMilling> &attributes();
};

// The two lists are shared handles: a copy of a board shares them with its source.
// A default board has none until they are set; it writes them as empty lists.
class VELMOR_ENTITY_EXPORT CBoard
{
public:
    CBoard() = default;
    // Reads through the pointer, so absent attributes are added to the caller's element.
    CBoard(BaseModel *element, bool children);
    QSharedPointer<BaseModel> Serialize() const;

    PRODENTITY_FIELD(int, TaskIndex)
    PRODENTITY_FIELD(QString, Index)
    PRODENTITY_FIELD(QString, UseRate)
    PRODENTITY_FIELD(QString, BoardID)
    PRODENTITY_FIELD(QString, BoardName)
    PRODENTITY_FIELD(QString, Material)
    PRODENTITY_FIELD(double, Length)
    PRODENTITY_FIELD(double, Width)
    PRODENTITY_FIELD(double, Thickness)
    PRODENTITY_FIELD(QString, Color)
    PRODENTITY_FIELD(QString, NCName)
    PRODENTITY_FIELD(double, PartDistane)
    PRODENTITY_FIELD(QString, ProcessFlowName)
    PRODENTITY_FIELD(QString, Milling)
    PRODENTITY_FIELD(QString, ProcessFlowID)
    PRODENTITY_FIELD(QString, FolderUrl)
    PRODENTITY_FIELD(QString, BladeName)
    PRODENTITY_FIELD(double, BladeRadius)
    PRODENTITY_FIELD(double, FixEdgeVal)
    PRODENTITY_FIELD(int, IsWaste)
    PRODENTITY_FIELD(QSharedPointer<QList<QSharedPointer<CMilling>>>, WasteCut)
    PRODENTITY_FIELD(QSharedPointer<QList<QSharedPointer<CPanelOffset>>>, PanelList)

private:
    static const EntityAttributes<CBoard> &attributes();
};

} // namespace PRODENTITY
