#pragma once
// Board and panel pictures from plain geometry records (picture pixels, y up).

#include "velmor_label_data_export.h"

#include <QPointF>
#include <QString>

#include <vector>

struct sEntityHole
{
    double x = 0;
    double y = 0;
    double diameter = 0;
};

struct sEntityLine
{
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
    double spare = 0;
};

struct sPanelEntity
{
    double width = 0;
    double height = 0;
    std::vector<QPointF> outline;
    std::vector<sEntityHole> holes;
    std::vector<sEntityLine> lines;
    std::vector<std::vector<QPointF>> innerContours;
    QString name;
};

struct sBoardEntity
{
    double width = 0;
    double height = 0;
    std::vector<sPanelEntity> panels;
    QString name;
};

class VELMOR_LABEL_DATA_EXPORT cDrawUtil
{
public:
    // Per board: one picture per panel with that panel filled, then the panel pictures.
    // With flip, y is drawn as (picture height - y).
    static void saveThumnailImage(std::vector<sBoardEntity> &boards, bool flip);

private:
    static void savePanelsImageFile(const std::vector<sPanelEntity> &panels, bool flip);
};
