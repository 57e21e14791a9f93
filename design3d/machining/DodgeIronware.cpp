/*
 * Finds rows of double connectors whose boxes hit a connector outside the row, and shifts those
 * rows. run() takes a seed, widens it to its row with GetSameSideIronware(), tests the row against
 * the other m_ironwares in each member's own frame, and on a hit hands it to
 * DodgeConnectIronwareList(). World matrices and local boxes are cached during a run, so the
 * entries of a row must be renewed once it has been shifted. run() uses up the seeds; when none
 * are set, it picks them from m_ironwares.
 */
#include "DodgeIronware.h"

#include "ConnectIronware.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

osg::Vec3d unitAxis(const ConnectIronware &c, const osg::Vec3d &axis)
{
    return osg::Matrixd::rotate(c.getAttitude()).preMult(axis);
}

// Applied to cross products of unit vectors, this limits the sine of the angle between them to
// about 0.0001 per component.
bool nearZero(const osg::Vec3f &v)
{
    return std::fabs(v.x()) <= 0.0001f && std::fabs(v.y()) <= 0.0001f && std::fabs(v.z()) <= 0.0001f;
}

// Boxes that merely touch count as overlapping, since the comparisons include equality.
bool overlaps(const osg::BoundingBox &a, const osg::BoundingBox &b)
{
    return a.xMin() <= b.xMax() && b.xMin() <= a.xMax() && a.yMin() <= b.yMax() && b.yMin() <= a.yMax()
           && a.zMin() <= b.zMax() && b.zMin() <= a.zMax();
}

} // namespace

std::vector<ConnectIronware *> DodgeIronware::getIronwareDouble(const std::vector<ConnectIronware *> &)
{
    std::vector<ConnectIronware *> seeds;
    for (ConnectIronware *c : m_ironwares)
        if (c->get_IronwareType("") == "DoubleTripleConnection")
            seeds.push_back(c);
    return seeds;
}

// This also empties the modified set, so getModifyIronwares() reports the latest run only.
void DodgeIronware::clearCache()
{
    m_modifyIronwares.clear();
    m_boxCache.clear();
    m_matrixCache.clear();
}

// A node reachable by several parent paths has several world matrices; the first is used.
const osg::Matrixd &DodgeIronware::reflashMatrix(osg::Node *node)
{
    const osg::MatrixList matrices = node->getWorldMatrices();
    if (matrices.empty())
        throw std::out_of_range("invalid vector<T> subscript");
    return m_matrixCache[node] = matrices.front();
}

const osg::Matrixd &DodgeIronware::getOrCreateWorldMatrix(osg::Node *node)
{
    const auto found = m_matrixCache.find(node);
    return found != m_matrixCache.end() ? found->second : reflashMatrix(node);
}

osg::Matrixd DodgeIronware::getOrCreateLocalMatrix(osg::Node *node)
{
    return osg::Matrixd::inverse(getOrCreateWorldMatrix(node));
}

const osg::BoundingBox &DodgeIronware::getOrCreateLocalBox(ConnectIronware *ironware)
{
    const auto found = m_boxCache.find(ironware);
    if (found != m_boxCache.end())
        return found->second;
    osg::BoundingBox box;
    ironware->getBoundingBox(box, nullptr);
    return m_boxCache[ironware] = box;
}

void DodgeIronware::run()
{
    clearCache();
    if (m_ironwareDouble.empty())
        m_ironwareDouble = getIronwareDouble(m_ironwareDouble);
    while (!m_ironwareDouble.empty()) {
        // The group holds at least its seed, so the erase below shortens the list on each pass and
        // the loop ends.
        const IronwareSet group = GetSameSideIronware(m_ironwareDouble.front());
        bool collides = false;
        for (auto x = group.begin(); x != group.end() && !collides; ++x) {
            // The reference stays valid while boxes of other connectors are added, because
            // inserting into a std::map moves no elements.
            const osg::BoundingBox &own = getOrCreateLocalBox(*x);
            const osg::Matrixd toX = getOrCreateLocalMatrix(*x);
            for (ConnectIronware *y : m_ironwares) {
                if (group.count(y))
                    continue;
                const osg::BoundingBox &other = getOrCreateLocalBox(y);
                // OSG multiplies row vectors from the left: y's local frame to world first, then
                // world to x's frame.
                const osg::Matrixd yToX = getOrCreateWorldMatrix(y) * toX;
                osg::BoundingBox moved;
                for (unsigned i = 0; i < 8; ++i)
                    moved.expandBy(other.corner(i) * yToX);
                if (overlaps(moved, own)) {
                    collides = true;
                    break;
                }
            }
        }
        m_ironwareDouble.erase(std::remove_if(m_ironwareDouble.begin(), m_ironwareDouble.end(),
                                              [&group](ConnectIronware *c) { return group.count(c) > 0; }),
                               m_ironwareDouble.end());
        if (!collides)
            continue;
        DodgeConnectIronwareList(std::list<ConnectIronware *>(group.begin(), group.end()), m_distance);
        for (ConnectIronware *c : group) {
            // Later groups are tested against this row, so they need its new matrices and boxes.
            reflashMatrix(c);
            m_boxCache.erase(c);
            m_modifyIronwares.insert(c);
        }
    }
}

bool DodgeIronware::IsSameSide(osg::Vec3f p, const osg::Vec3f &d, ConnectIronware *c)
{
    const osg::Vec3f u(unitAxis(*c, osg::X_AXIS));
    const osg::Vec3f v(unitAxis(*c, -osg::Y_AXIS));
    const osg::Vec3d position = c->getPosition();
    // Height is dropped by setting z to 0. With v = (0,-1,0) and p at the origin, a connector at
    // (0,64) gives w = (0,1,0) and passes, while (32,64) gives a cross product of about -0.45 and
    // fails. One directly above p leaves w at zero and passes.
    osg::Vec3f w(static_cast<float>(position.x() - p.x()), static_cast<float>(position.y() - p.y()), 0);
    if (w.length() > 0)
        w.normalize();
    return nearZero(u ^ d) && nearZero(w ^ v);
}

DodgeIronware::IronwareSet DodgeIronware::GetSameSideIronware(ConnectIronware *c)
{
    IronwareSet group{c};
    if (c->getNumParents() == 0)
        return group;
    const osg::Vec3f p(c->getPosition());
    const osg::Vec3f a(unitAxis(*c, osg::X_AXIS));
    const std::string kind = c->get_IronwareType("");
    // Positions are relative to the parent, so only siblings can be compared directly.
    osg::Group *parent = c->getParent(0);
    for (unsigned i = 0; i < parent->getNumChildren(); ++i) {
        auto *other = dynamic_cast<ConnectIronware *>(parent->getChild(i));
        if (other && other != c && other->get_IronwareType("") == kind && IsSameSide(p, a, other))
            group.insert(other);
    }
    return group;
}

void DodgeIronware::DodgeConnectIronwareList(std::list<ConnectIronware *> list, double distance)
{
    if (list.size() < 2)
        return;
    // The list may start with any member: a reversed d reverses both the sort and the step, giving
    // the same moves.
    osg::Vec3f d(unitAxis(*list.front(), -osg::Y_AXIS));
    if (d.length() > 0)
        d.normalize();
    std::vector<ConnectIronware *> row(list.begin(), list.end());
    const osg::Vec3d along(d);
    std::sort(row.begin(), row.end(), [&along](ConnectIronware *a, ConnectIronware *b) {
        return a->getPosition() * along < b->getPosition() * along;
    });
    const std::size_t n = row.size();
    const osg::Vec3f step = d * static_cast<float>(distance);
    // Pairs are taken from the outside in, and an odd middle one stays. With distance 32,
    // positions 0, 100, 200 along d become 32, 100, 168.
    for (std::size_t i = 0; i < n / 2; ++i) {
        ConnectIronware *first = row[i];
        ConnectIronware *last = row[n - 1 - i];
        first->updatePosition(osg::Vec3f(first->getPosition() + osg::Vec3d(step)));
        first->rebuild();
        last->updatePosition(osg::Vec3f(last->getPosition() - osg::Vec3d(step)));
        last->rebuild();
    }
}
