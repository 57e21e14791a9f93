#pragma once
// The panel label record as other libraries see it. The slot order is fixed: callers
// reach the operations through the interface by position.

#include "PanelData.h"
#include "velmor_label_data_export.h"

#include <QList>
#include <QString>

class VELMOR_LABEL_DATA_EXPORT cPanel
{
public:
    virtual int getId() = 0;
    virtual int getPackageId() = 0;
    virtual QString getStrId() = 0;
    virtual int getStatue() = 0;
    virtual double getRotatedAangle() = 0;
    virtual unsigned int getFlowPosition() = 0;
    virtual QString getName() = 0;
    virtual QString getMaterial() = 0;
    virtual bool getNoEdgedProduceSize(double &length, double &width, double &thickness) = 0;
    virtual bool getOffsetPosOnBoard(double &x, double &y) = 0;
    virtual bool getLabelPos(double &x, double &y) = 0;
    virtual bool getPanelIsOddments() = 0;
    virtual QString getBatchNo() = 0;
    virtual double getActualLength() = 0;
    virtual double getActualWidth() = 0;
    virtual double getRollAngle() = 0;
    virtual double getThickness() = 0;
    virtual double getPouRingStore1HandToPanelSideOffset() = 0;
    virtual int getEdgeBand() = 0;
    virtual bool getShapeBand() = 0;
    virtual QString getLabelName() = 0;
    virtual QString getStockInTime() = 0;
    virtual QString getStockOutTime() = 0;
    virtual QString getBoardId() = 0;
    virtual bool updateOffsetPosOnBoard(double &x, double &y) = 0;
    virtual double setPouRingStore1HandToPanelSideOffset(double offset) = 0;
    virtual bool setWorkStatue(int status) = 0;
    virtual bool setStockInTime(QString time) = 0;
    virtual bool setStockOutTime(QString time) = 0;
    virtual void setRotatedAngle(double angle) = 0;
    virtual void setFlowPosition(unsigned int position) = 0;
    virtual bool getEdgesList(QList<sEdgeMsg> &edges) = 0;
    virtual bool getLabelDesginInfo(sLabelDesign &row) = 0;

protected:
    // No virtual destructor in the interface: records are destroyed as cPanelEx (the
    // shared pointers are made from cPanelEx pointers), so deleting through cPanel
    // must not compile.
    ~cPanel() = default;
};
