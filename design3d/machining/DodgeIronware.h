#pragma once

#include "velmor_design3d_export.h"

#include <osg/BoundingBox>
#include <osg/Matrixd>
#include <osg/Vec3f>

#include <list>
#include <map>
#include <set>
#include <vector>

namespace osg {
class Node;
}
class ConnectIronware;

// Pulls a row of double cam connectors together when one of them runs into another
// connector, so the outer ones clear it.
class VELMOR_DESIGN3D_EXPORT DodgeIronware
{
public:
    using IronwareSet = std::set<ConnectIronware *>;

    DodgeIronware() = default;

    const IronwareSet &getIronwares() const { return m_ironwares; }
    void setIronwares(IronwareSet ironwares) { m_ironwares = std::move(ironwares); }
    double getDistance() const { return m_distance; }
    virtual void setDistance(double distance) { m_distance = distance; }
    const std::vector<ConnectIronware *> &getIronwareDouble() const { return m_ironwareDouble; }
    void setIronwareDouble(std::vector<ConnectIronware *> seeds) { m_ironwareDouble = std::move(seeds); }
    // The double cam connectors among the connectors, in set order (the argument is not read).
    std::vector<ConnectIronware *> getIronwareDouble(const std::vector<ConnectIronware *> &unused);
    const IronwareSet &getModifyIronwares() const { return m_modifyIronwares; }

    void clearCache();
    void run();

    // c points the way of d (or the opposite) and lies on the line through p along its
    // own Y axis, heights ignored.
    static bool IsSameSide(osg::Vec3f p, const osg::Vec3f &d, ConnectIronware *c);
    // c and the connectors of its kind in its row under the same parent.
    static IronwareSet GetSameSideIronware(ConnectIronware *c);
    // The two ends of the row move towards each other, each by the distance.
    static void DodgeConnectIronwareList(std::list<ConnectIronware *> list, double distance);

protected:
    const osg::Matrixd &reflashMatrix(osg::Node *node);
    const osg::Matrixd &getOrCreateWorldMatrix(osg::Node *node);
    osg::Matrixd getOrCreateLocalMatrix(osg::Node *node);
    const osg::BoundingBox &getOrCreateLocalBox(ConnectIronware *ironware);

private:
    std::vector<ConnectIronware *> m_ironwareDouble;
    IronwareSet m_ironwares;
    IronwareSet m_modifyIronwares;
    std::map<ConnectIronware *, osg::BoundingBox> m_boxCache;
    std::map<osg::Node *, osg::Matrixd> m_matrixCache;
    double m_distance = 32.0;
};
