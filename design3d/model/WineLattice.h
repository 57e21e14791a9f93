#pragma once

#include "BaseCupboard.h"

namespace Shapeline {
class Polyline;
}

// Layout of the boards: a rectangular grid or one of two diamond grids shifted by half a
// pitch against each other.
enum WineLatticeType { Rectangular = 0, Diamond = 1, DiamondShifted = 2 };

// Typed accessors of one lattice property kept in the unit's data.
#define VELMOR_LATTICE_PROPERTY(key, valueType)                                                  \
    valueType get_##key(const valueType &defaultValue) const;                                    \
    void set_##key(valueType value);

// A grid of thin boards that slot into each other at every crossing (halving joints),
// filling the lattice's opening.
class VELMOR_DESIGN3D_EXPORT WineLattice : public BaseCupboard
{
public:
    WineLattice();
    WineLattice(const WineLattice &other);
    // The copy starts from the initial layout; the next rebuild reads it again.
    WineLattice(const WineLattice &other, const osg::CopyOp &op);

    osg::Object *cloneType() const override { return new WineLattice; }
    osg::Object *clone(const osg::CopyOp &op) const override { return new WineLattice(*this, op); }
    bool isSameKindAs(const osg::Object *obj) const override;
    const char *className() const override { return "WineLattice"; }
    void accept(osg::NodeVisitor &nv) override;
    bool rebuild() override;

    VELMOR_LATTICE_PROPERTY(WineLatticeType, int)
    VELMOR_LATTICE_PROPERTY(Layers, int)
    VELMOR_LATTICE_PROPERTY(Dis, float)
    VELMOR_LATTICE_PROPERTY(PanelThick, float)
    VELMOR_LATTICE_PROPERTY(AutoFill, int)
    VELMOR_LATTICE_PROPERTY(HNums, int)
    VELMOR_LATTICE_PROPERTY(VNums, int)
    VELMOR_LATTICE_PROPERTY(HExtend, int)
    VELMOR_LATTICE_PROPERTY(VExtend, int)
    VELMOR_LATTICE_PROPERTY(GapWidthOffSet, float)
    VELMOR_LATTICE_PROPERTY(GapDepthOffSet, float)
    VELMOR_LATTICE_PROPERTY(Radius, float)
    VELMOR_LATTICE_PROPERTY(veneer, std::string)

    void setWineLatticeType(WineLatticeType type) { m_type = type; }
    void setWineLatticeLayers(int layers) { m_layers = layers; }
    void setSetedDis(float dis) { m_setDis = dis; }
    void setGridRadius(float radius) { m_radius = radius; }
    // Cell width B and height A as last computed.
    void getActualDistance(float &width, float &height) const;
    int getHNums() const { return m_hNums; }
    int getVNums() const { return m_vNums; }
    float getEdgeValue() const { return m_edge; }
    float getEdgeValue2() const { return m_edge2; }
    float getGapWidth() const { return m_gapWidth; }
    float getGapDepth() const { return m_gapDepth; }

    // Adds the boards of the lattice's kind as children (earlier boards stay).
    static void creatWineLattice(WineLattice *lattice);
    static void creatRectangularWineLattice(WineLattice *lattice);
    static void creatDiamondWineLattice(WineLattice *lattice);
    static void creatDiamondWineLattice2(WineLattice *lattice);
    // Board counts and cell sizes from the opening, the spacing and the layers.
    static void calGapNumDis(WineLattice *lattice);
    // Outline of one board of length L and depth w with k notches g_w wide and g_d deep cut
    // from the edge y = -w, the first at x = a, then every b + g_w; r rounds the corner
    // (L, -w). Each segment carries its edge-banding value as its thickness.
    static Shapeline::Polyline *calcWinePanelPath(const float &length, const float &width,
                                                  const float &start, const float &pitch,
                                                  const int &count, const float &gapWidth,
                                                  const float &gapDepth, float edge,
                                                  float radius);
    void rebuildIntersectBox();

protected:
    ~WineLattice() override;

private:
    void addBoard(const char *name, float length, Shapeline::Polyline *path,
                  const osg::Vec3f &position, const osg::Quat *attitude, bool rectangular,
                  bool rebuildBeforeEdges);

    int m_type = Rectangular;
    int m_layers = 0;
    float m_setDis = 0;
    float m_cellHeight = 0; // A
    float m_cellWidth = 0;  // B
    int m_hNums = 0;
    int m_vNums = 0;
    float m_thickness = 0;
    float m_gapWidth = 0;
    float m_gapDepth = 0;
    bool m_autoFill = false;
    float m_edge = 0;
    float m_edge2 = 0;
    float m_radius = 0;
    bool m_hExtend = false;
    bool m_vExtend = false;
};

#undef VELMOR_LATTICE_PROPERTY
