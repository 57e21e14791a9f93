#pragma once
// The join of order panels and cutting boards into label records, boards and placed
// panels, with the contour builder of each panel.

#include "BoardRecords.h"
#include "CabinetRecords.h"
#include "Contour.h"
#include "cBoard.h"
#include "cPanel.h"
#include "velmor_label_data_export.h"

#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QStringList>

class VELMOR_LABEL_DATA_EXPORT cIntegration : public QObject
{
    Q_OBJECT
public:
    static cIntegration *getInstance();

    // Joins placed panels with the order panels of the same id. Outputs are appended
    // to; a null output list is not filled. False only for a null board list.
    bool integrate(QList<sCabinetInfo> *cabinets, QList<sBoardInfo> *boards,
                   QList<QSharedPointer<cPanel>> *panels, QList<QSharedPointer<cBoard>> *boardObjects,
                   QList<QSharedPointer<cPanelView>> *views, bool withLeftovers);

    // Set while a join runs on synthetic boards (an order XML alone).
    bool m_fromXmlOnly = false;
    // Extra label field names met by the last join, first met first.
    QStringList m_panelLabelInfoList;

    // Outline, inner cuts, holes, slots and polylines of `panel` appended to `contours`;
    // writes the panel's four side edge values and tidies its outline points.
    // False for an empty panel (or no output list).
    static bool createPanelContours(sPanelInfo &panel, QList<sContour> *contours, float partDistance);
    // Moves each side of the closed outline by the thickness of its edge band.
    static bool offsetOutline(QList<sLineInfo> &lines, const QList<sEdgeInfo> &edges, double &minX, double &minY);
    // Shifts a point by the cut origin (a, b) and clamps it into the panel.
    static bool toCutPosition(double &x, double &y, double a, double b, double length, double width);

signals:
    void sigSetProgress(int progress);

private:
    cIntegration();
    ~cIntegration() override;
};
