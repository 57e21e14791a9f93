#pragma once

#include "EasyCreationAdapter.h"

// Measures a drawing's extents in the drawing's own coordinates (no offsets, no z).
class VELMOR_CARVING_EXPORT DxfSizeReader : public EasyCreationAdapter
{
public:
    DxfSizeReader();
    DxfSizeReader(const DxfSizeReader &other);
    DxfSizeReader &operator=(const DxfSizeReader &other);
    ~DxfSizeReader() override;

    void addLine(const DL_LineData &data) override;
    void addCircle(const DL_CircleData &data) override;
    void addVertex(const DL_VertexData &data) override;
    void addArcNoClock(const DL_ArcData &data) override;
    void polylineFinish() override;

    void addPoint(double x, double y);

    // Before any point: minimum 99999, maximum -99999.
    double minX = 99999.0;
    double minY = 99999.0;
    double maxX = -99999.0;
    double maxY = -99999.0;

private:
    // The first point sets all four extents, so a drawing beyond the start values measures right.
    bool m_hasPoint = false;
};
