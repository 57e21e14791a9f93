#pragma once
// The countertops of an order: each with its board, the slab with an optional
// sub-slab, and a front and a back water bar made of lines.

#include "BaseModel.h"
#include "EntityAttributes.h"
#include "velmor_entity_export.h"

#include <QList>
#include <QSharedPointer>
#include <QString>

namespace PRODENTITY {

class VELMOR_ENTITY_EXPORT CSubTable
{
public:
    CSubTable() = default;
    CSubTable(BaseModel element, bool children);
    BaseModel Serialize() const;

    PRODENTITY_FIELD(QString, width)
    PRODENTITY_FIELD(QString, depth)

private:
    static const EntityAttributes<CSubTable> &attributes();
    AttributeCopy m_attributeCopy;
};

// The slab. Numbers are written in the general format (600, 0.1, 1.23457e+06).
class VELMOR_ENTITY_EXPORT CTab
{
public:
    CTab() = default;
    // Reads its "SubTable" child whatever the flag says.
    CTab(BaseModel element, bool children);
    BaseModel Serialize() const;

    PRODENTITY_FIELD(QString, Name)
    PRODENTITY_FIELD(QString, ID)
    PRODENTITY_FIELD(QString, PartID)
    PRODENTITY_FIELD(QString, Type)
    PRODENTITY_FIELD(QString, ClassType)
    PRODENTITY_FIELD(bool, IsQuote)
    PRODENTITY_FIELD(double, Width)
    PRODENTITY_FIELD(double, Depth)
    PRODENTITY_FIELD(QString, D1)
    PRODENTITY_FIELD(double, RealWidth)
    PRODENTITY_FIELD(double, RealDepth)
    PRODENTITY_FIELD(double, Height)
    PRODENTITY_FIELD(QString, BasinType)
    PRODENTITY_FIELD(QString, PartNumber)
    PRODENTITY_FIELD(QString, MaterialId)
    PRODENTITY_FIELD(QString, MaterialName)
    PRODENTITY_FIELD(QString, MaterialCategoryName)
    PRODENTITY_FIELD(QString, OrderNo)
    PRODENTITY_FIELD(QSharedPointer<CSubTable>, SubTable)

private:
    static const EntityAttributes<CTab> &attributes();
    AttributeCopy m_attributeCopy;
};

// One line of a water bar; every value is kept as text.
class VELMOR_ENTITY_EXPORT CTableLine
{
public:
    CTableLine() = default;
    // Reads any element, whatever its name.
    CTableLine(BaseModel element, bool children);
    BaseModel Serialize() const;

    PRODENTITY_FIELD(QString, width)
    PRODENTITY_FIELD(QString, depth)
    PRODENTITY_FIELD(QString, height)
    PRODENTITY_FIELD(QString, StartEndProcess)

private:
    static const EntityAttributes<CTableLine> &attributes();
    AttributeCopy m_attributeCopy;
};

// A water bar; every value is kept as text. Serialize gives an element without a
// name: the front and back water bars name it.
class VELMOR_ENTITY_EXPORT CWaterbar
{
public:
    CWaterbar() = default;
    // Reads any element, whatever its name, and its "Line" children whatever the flag says.
    CWaterbar(BaseModel element, bool children);
    BaseModel Serialize() const;

    PRODENTITY_FIELD(QString, type)
    PRODENTITY_FIELD(QString, name)
    PRODENTITY_FIELD(QString, classType)
    PRODENTITY_FIELD(QString, isQuote)
    PRODENTITY_FIELD(QString, width)
    PRODENTITY_FIELD(QString, depth)
    PRODENTITY_FIELD(QString, height)
    PRODENTITY_FIELD(QString, partNumber)
    PRODENTITY_FIELD(QString, materialId)
    PRODENTITY_FIELD(QString, materialName)
    PRODENTITY_FIELD(QString, materialCategoryName)
    PRODENTITY_FIELD(QString, ProcessRes)
    PRODENTITY_FIELD(QList<QSharedPointer<CTableLine>>, Lines)

private:
    static const EntityAttributes<CWaterbar> &attributes();
    AttributeCopy m_attributeCopy;
};

class VELMOR_ENTITY_EXPORT CFrontWaterbar : public CWaterbar
{
public:
    CFrontWaterbar() = default;
    CFrontWaterbar(BaseModel element, bool children) : CWaterbar(std::move(element), children) {}
    BaseModel Serialize() const;
};

class VELMOR_ENTITY_EXPORT CBackWaterbar : public CWaterbar
{
public:
    CBackWaterbar() = default;
    CBackWaterbar(BaseModel element, bool children) : CWaterbar(std::move(element), children) {}
    BaseModel Serialize() const;
};

class VELMOR_ENTITY_EXPORT CTableBoard
{
public:
    CTableBoard() = default;
    CTableBoard(BaseModel element, bool children);
    BaseModel Serialize() const;

    PRODENTITY_FIELD(QString, Type)
    PRODENTITY_FIELD(CTab, Table)
    PRODENTITY_FIELD(CFrontWaterbar, FrontWaterbar)
    PRODENTITY_FIELD(CBackWaterbar, BackWaterbar)
};

class VELMOR_ENTITY_EXPORT CTable
{
public:
    CTable() = default;
    // The board is read from the first child only.
    CTable(BaseModel element, bool children);
    BaseModel Serialize() const;

    PRODENTITY_FIELD(CTableBoard, TableBoard)
};

class VELMOR_ENTITY_EXPORT CTables
{
public:
    CTables() = default;
    // Every child becomes one countertop, whatever its name.
    CTables(BaseModel element, bool children);
    BaseModel Serialize() const;

    PRODENTITY_FIELD(QString, OrderNo)
    PRODENTITY_FIELD(QList<QSharedPointer<CTable>>, cTables)
};

} // namespace PRODENTITY
