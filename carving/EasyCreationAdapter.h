#pragma once

#include "velmor_carving_export.h"

#include <dl_creationadapter.h>

#include <vector>

// Common base of the DXF readers: gathers polyline vertices and normalises arcs so that each
// runs from its start angle to its end angle.
class VELMOR_CARVING_EXPORT EasyCreationAdapter : public DL_CreationAdapter
{
public:
    EasyCreationAdapter();
    // Copies dxflib's extrusion record into a record of the copy's own.
    EasyCreationAdapter(const EasyCreationAdapter &other);
    EasyCreationAdapter &operator=(const EasyCreationAdapter &other);
    ~EasyCreationAdapter() override;

    void addXLine(const DL_XLineData &data) override;
    void addArc(const DL_ArcData &data) override;
    void addPolyline(const DL_PolylineData &data) override;
    void addVertex(const DL_VertexData &data) override;
    void endEntity() override;
    void endSequence() override;

    virtual void addArcNoClock(const DL_ArcData &data);
    virtual void polylineFinish();

    bool isPolylineFinish() const;

protected:
    std::vector<DL_VertexData> m_vertices;
    unsigned int m_vertexCount = 0;
    int m_polylineFlags = 0;
};
