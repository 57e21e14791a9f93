#pragma once

#include "ConfigInfo.h"
#include "PanelFaceVisitor.h"
#include "model/ModelEnums.h"
#include "panel/PanelEnums.h"
#include "velmor_design3d_export.h"

#include <osg/BoundingBox>
#include <osg/ComputeBoundsVisitor>
#include <osg/Matrixd>
#include <osg/Quat>
#include <osg/Vec3f>

#include <list>
#include <map>
#include <vector>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace osg {
class Array;
class Geometry;
class Group;
class Node;
} // namespace osg
class ConnectIronware;
class Panel;

namespace braskod {

// One connector to place: first only pos.x (the distance along the joint), after the
// transfer its point and attitude in panel coordinates.
struct VELMOR_DESIGN3D_EXPORT IronwareSetupInfo
{
    osg::Vec3f pos;
    osg::Quat attitude;
    bool isUp = true;
    IronwareType type = IronwareType::IronwareNull;
};

// Puts connectors between touching panels by the hole-set rules: finds the edge faces of
// a panel that lie against another panel, measures how long they run together, picks
// the rule for that length and lays the connectors out along the joint.
class VELMOR_DESIGN3D_EXPORT ConnectIronwareCreater
{
public:
    using PanelSet = std::set<Panel *>;
    using FaceSet = std::set<osg::Geometry *>;

    // One common face of two panels, in the coordinates of the panel that takes the
    // connectors.
    struct VELMOR_DESIGN3D_EXPORT faceLenInfo
    {
        Panel *panel = nullptr;
        Panel *otherPanel = nullptr;
        osg::Geometry *face = nullptr;
        osg::Geometry *otherFace = nullptr;
        osg::Vec3f normal;
        float length = 0;
        osg::Vec3f start;
        osg::Vec3f end;
        std::list<osg::BoundingBox> boxes;
        float faceWidth = 0;
        float otherFaceWidth = 0;
    };

    struct VELMOR_DESIGN3D_EXPORT FaceInfo
    {
        int a = 0;
        int b = 0;
        int c = 0;
        osg::Matrixd matrix;
    };

    ConnectIronwareCreater();
    explicit ConnectIronwareCreater(const ConfigInfo &config);
    virtual ~ConnectIronwareCreater();

    void initConfig(const ConfigInfo &config) { m_config = config; }
    const ConfigInfo &getConfig() const { return m_config; }

    void setPanels(const PanelSet &panels);
    // Panels outside every scene (no parent) take no part.
    void addPanels(const PanelSet &panels);
    const PanelSet &getPanels() const { return m_panels; }
    void clear()
    {
        m_panels.clear();
        m_neighbours.clear();
        m_neighboursBuilt = false;
    }

    // Places the connectors of one panel; the empty hole-set rules throw std::logic_error.
    std::set<ConnectIronware *> install(Panel *panel, bool refresh);
    // Every panel of the set, from fresh caches.
    std::set<ConnectIronware *> installAll();
    // The joints whose rule laid out no connector, one line each: "<cabinet> <panel>: 与
    // <other panel> 的接合…，不钻孔". The lines of every install so far.
    const std::vector<std::string> &getProblems() const { return m_problems; }

    float getMinFaceLen() const { return m_minFaceLen; }
    void setMinFaceLen(float length);
    float getMinThickness() const { return m_minThickness; }
    void setMinThickness(float thickness);
    const osg::Vec3f &getBoundingBoxAddition() const { return m_boundingBoxAddition; }
    void setBoundingBoxAddition(const osg::Vec3f &addition) { m_boundingBoxAddition = addition; }
    bool getIsSameDirectionPanel() const { return m_isSameDirectionPanel; }
    virtual void setIsSameDirectionPanel(bool same) { m_isSameDirectionPanel = same; }
    int getOffsetStep() const { return m_offsetStep; }

    // The common faces of panel's given faces with otherPanel.
    std::list<faceLenInfo> getFaceLenInfo(const FaceSet &faces, Panel *otherPanel, Panel *panel);
    // The first position of a layout centred on the grid.
    float getRemainder(float length) const;
    // Shifts the connector along its own Y axis towards the middle of its face when it
    // meets one placed on another face.
    void moveIfIntersection(ConnectIronware *ironware, faceLenInfo &face, const std::list<faceLenInfo> &all);

    static osg::Vec3f GetPoint(const osg::Array *array, unsigned i);
    static osg::Vec3f GetFirstPoint(const osg::Array *array) { return GetPoint(array, 0); }
    // The panel faces below the group; with a direction, only those whose normal is it.
    static FaceSet Getfaces(osg::Group *group, const osg::Vec3f &dir);
    static FaceSet Getfaces(const FaceSet &faces, const osg::Vec3f &dir);
    static std::map<osg::Geometry *, FaceInfo> GetfacesInfo(const FaceSet &faces);
    // Where otherFace (carried by otherToFace) covers face: the corners of the common
    // rectangle and both faces' widths along face's first edge; all zero when they miss.
    static std::tuple<osg::Vec3f, osg::Vec3f, float, float> GetfaceCoincide(osg::Geometry *otherFace,
                                                                            const osg::Matrixd &otherToFace,
                                                                            osg::Geometry *face);
    // A face in its aligned frame (normal along Z, first edge along X): the rotations and
    // the face's extent there; not valid for a face of other than 4 or 5 corners.
    struct VELMOR_DESIGN3D_EXPORT FaceFrame
    {
        bool valid = false;
        osg::Quat toZ;
        osg::Quat toX;
        osg::Vec3d first;
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0, z0 = 0;
        osg::Vec3d aligned(const osg::Vec3d &p) const { return toX * (toZ * p); }
    };
    static FaceFrame FrameOf(osg::Geometry *face);
    // GetfaceCoincide with face's frame made beforehand.
    static std::tuple<osg::Vec3f, osg::Vec3f, float, float> Coincide(osg::Geometry *otherFace,
                                                                     const osg::Matrixd &otherToFace,
                                                                     const FaceFrame &frame);
    // Both panels' Z axes point the same way in the world.
    static bool IsSameDirection(const Panel *a, const Panel *b);

protected:
    FaceSet getPanelInstallFaces(Panel *panel);
    // Adds the connectors it places to created.
    void installPanel(Panel *panel, bool refresh, std::vector<ConnectIronware *> &created);
    std::list<faceLenInfo> faceLenInfoOf(const FaceSet &faces, Panel *otherPanel, Panel *panel);
    // The same, appended to found.
    template <class Out>
    void addFaceLenInfo(const FaceSet &faces, Panel *otherPanel, Panel *panel, Out &found);
    FaceSet panelInstallFaces(Panel *panel);
    FaceSet panelInstallFaces(Panel *panel, const std::string &ironwareType, PanelType type);
    bool isSetup(Panel *panel, osg::Geometry *face);
    bool getIsUp(const Panel *panel) const;
    IronSetupRule getIronSetupRule(float length, float thickness, PanelType type) const;
    std::list<IronwareSetupInfo> createSetupList(float length, const IronSetupRule &rule,
                                                 const IronwareSetupInfo &setupTemplate) const;
    void transLateIronware(const osg::Vec3f &normal, const osg::Vec3f &start, const osg::Vec3f &end,
                           std::list<IronwareSetupInfo> &list) const;
    osg::Matrixd getIronMatrix(const IronwareType &type, float thickness, bool isUp, bool flipped) const;
    ConnectIronware *createIronware(Panel *panel, const IronwareSetupInfo &entry);
    void noteUnlaid(const faceLenInfo &face, const IronSetupRule &rule);

    // Runs f with the caches of one run (faces, flags, records): kept while a run lasts and
    // dropped when the outermost call returns, as the scene may change between calls.
    template <class F>
    auto inRun(F &&f);
    void dropRunCaches();

    const osg::Matrixd &getOrCreateWorldMatrix(const osg::Node *node);
    const osg::Matrixd &getOrCreateInvWorldMatrix(const osg::Node *node);
    // The node's world box grown by the addition (a box, despite the name).
    const osg::BoundingBox &getOrCreateBoundingSphere(const osg::Node *node);
    bool isBoundingBoxCollision(const osg::Node *a, const osg::Node *b);
    void reflashCache();
    void correctInterBox(osg::BoundingBox &box, osg::Geometry *geometry, const osg::Matrixd &matrix) const;
    // Whether a panel takes connectors, read once a run: a panel meets several others and
    // every meeting asks again.
    bool takesConnectors(Panel *panel);
    bool isSameDirectionCached(const Panel *a, const Panel *b);
    const std::string &connectionInfoText(const IronwareType &type);
    // A face's normal and world matrices, read once a run: each is met once for every
    // face of every neighbour.
    struct FaceData
    {
        osg::Vec3f normal;
        const osg::Matrixd *world = nullptr;
        const osg::Matrixd *inverse = nullptr;
        osg::Quat rotate;
        FaceFrame frame;
        bool frameMade = false;
        // The reverse of the normal in world coordinates, met once for every neighbour.
        osg::Vec3d against;
        bool againstMade = false;
        // The first corner in world coordinates; none for a face without corners.
        osg::Vec3d worldFirst;
        bool worldFirstMade = false;
        bool hasFirst = false;
    };
    // A panel's faces with their data, and its inverse world rotation, read once a run.
    struct PanelFaces
    {
        std::vector<std::pair<osg::Geometry *, FaceData *>> faces;
        bool inverseMade = false;
        osg::Quat inverseRotate;
    };
    FaceData &faceData(osg::Geometry *face);
    // The face's world matrix, from the panel's when the face lies directly below it.
    const osg::Matrixd &faceWorld(osg::Geometry *face, FaceData &data, Panel *panel);
    // The node's world matrix as it is in this run, whatever the caches across calls hold.
    const osg::Matrixd &worldNow(const osg::Node *node);
    // The panel's faces, as Getfaces(panel, none) gives them, read once a run: a panel meets
    // several others and every meeting asks again.
    PanelFaces &faceDataOf(Panel *panel);
    // The other face lies well off own's plane: Coincide would find no common face.
    bool missesPlane(const FaceData &own, osg::Geometry *other, FaceData &otherData, Panel *otherPanel);
    // The face's data, from the panel's own list when it is one of its faces.
    FaceData &faceDataIn(osg::Geometry *face, const PanelFaces &panelFaces);

private:
    PanelSet m_panels;
    std::vector<std::string> m_problems;
    ConfigInfo m_config;
    bool m_isSameDirectionPanel = true;
    int m_offsetStep = 32;
    float m_minThickness = 2.0f;
    float m_minFaceLen = 2.0f;
    osg::Vec3f m_boundingBoxAddition{5, 5, 5};
    // Looked up for every pair of neighbours: hashed, and their entries stay where they are.
    std::unordered_map<const osg::Node *, osg::Matrixd> m_worldMatrixCache;
    std::unordered_map<const osg::Node *, osg::Matrixd> m_inverseWorldMatrixCache;
    std::unordered_map<const osg::Node *, osg::BoundingBox> m_boundingBoxCache;
    std::unordered_map<const Panel *, bool> m_takesConnectorsCache;
    std::map<int, std::string> m_connectionInfoTextCache;
    std::unordered_map<const osg::Geometry *, FaceData> m_faceDataCache;
    std::unordered_map<const Panel *, PanelFaces> m_panelFaceDataCache;
    std::unordered_map<const osg::Node *, osg::Matrixd> m_runWorldCache;
    // The panels whose boxes meet each panel's, in the panel set's order; built with the
    // box cache and dropped with it.
    std::map<const Panel *, std::vector<Panel *>> m_neighbours;
    bool m_inRun = false;
    // The world matrices kept across calls were all read in this run.
    bool m_worldCacheOfRun = false;
    bool m_neighboursBuilt = false;
    // The visitor that boxes each new connector, kept for the next one; a copy of the
    // creater makes its own.
    struct BoundsVisitor
    {
        BoundsVisitor() = default;
        BoundsVisitor(const BoundsVisitor &) {}
        BoundsVisitor &operator=(const BoundsVisitor &) { return *this; }
        osg::ref_ptr<osg::ComputeBoundsVisitor> visitor;
    };
    BoundsVisitor m_connectorBounds;
    // The run places every panel of the set: what each panel needs is read up front.
    bool m_wholeSet = false;
    const std::vector<Panel *> *neighboursOf(Panel *panel);
};

} // namespace braskod
