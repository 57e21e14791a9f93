/*
 * Declares the concrete record behind cPanel and adds access to faces, produced size, holes, slots
 * and contour lines. Callers with a cPanel pointer reach the overrides, while the added methods
 * need the cPanelEx type. Both ways work on the same single sPanelData.
 */
#pragma once
// The panel label record: owns one sPanelData.

#include "cPanel.h"

#include <memory>

// The declared copy operations suppress the implicit moves, so even a temporary is copied and no
// record is left with an empty m_data.
class VELMOR_LABEL_DATA_EXPORT cPanelEx : public cPanel
{
public:
    cPanelEx();
    // Explicit, so that plain data passed where a record is expected does not silently become one.
    explicit cPanelEx(const sPanelData &data);
    cPanelEx(const cPanelEx &other);
    cPanelEx &operator=(const sPanelData &data);
    cPanelEx &operator=(const cPanelEx &other);
    // Virtual here and not in cPanel, which leaves the interface's slots as they are.
    virtual ~cPanelEx();

    int getId() override;
    int getPackageId() override;
    QString getStrId() override;
    int getStatue() override;
    double getRotatedAangle() override;
    unsigned int getFlowPosition() override;
    QString getName() override;
    QString getMaterial() override;
    bool getNoEdgedProduceSize(double &length, double &width, double &thickness) override;
    bool getOffsetPosOnBoard(double &x, double &y) override;
    bool getLabelPos(double &x, double &y) override;
    bool getPanelIsOddments() override;
    QString getBatchNo() override;
    double getActualLength() override;
    double getActualWidth() override;
    double getRollAngle() override;
    double getThickness() override;
    double getPouRingStore1HandToPanelSideOffset() override;
    int getEdgeBand() override;
    bool getShapeBand() override;
    QString getLabelName() override;
    QString getStockInTime() override;
    QString getStockOutTime() override;
    QString getBoardId() override;
    bool updateOffsetPosOnBoard(double &x, double &y) override;
    double setPouRingStore1HandToPanelSideOffset(double offset) override;
    bool setWorkStatue(int status) override;
    bool setStockInTime(QString time) override;
    bool setStockOutTime(QString time) override;
    void setRotatedAngle(double angle) override;
    void setFlowPosition(unsigned int position) override;
    bool getEdgesList(QList<sEdgeMsg> &edges) override;
    bool getLabelDesginInfo(sLabelDesign &row) override;

    // Not virtual and not part of the interface, so methods can be added here without shifting the
    // positions callers rely on.
    bool get56FaceId(QString &face5, QString &face6);
    bool getProduceSize(double &length, double &width, double &thickness);
    bool getHolesList(QList<sHoleMsg> &holes);
    bool getSlotsList(QList<sSlotMsg> &slotList);
    bool getOutLinesList(QList<sOutLineMsg> &outLines);
    bool getInLinesList(QList<QList<sOutLineMsg>> &inLines);
    void putId(int id);
    bool setData(const sPanelData &data);
    // The record keeps ownership.
    sPanelData *getPanelData();

private:
    // Sole owner, filled by each constructor; the methods use it without a null check, so it must
    // not be reset.
    std::unique_ptr<sPanelData> m_data;
};
