/*
 * Keeps a polyline and a row of balls in step: the points live in one vertex array with a matching
 * index list, and every point added also gets a ball as a child of the node. The line is built on
 * first use, and its geometry, indices and vertices are created together. World points pass
 * through toLocal before they are stored.
 */
#include "view/PointsDisplayNode.h"

#include <osg/Geode>
#include <osg/LineWidth>
#include <osg/ShapeDrawable>

#include <stdexcept>

PointsDisplayNode::PointsDisplayNode()
{
    setName("PointsDisplayNode");
}

PointsDisplayNode::PointsDisplayNode(const PointsDisplayNode &other, const osg::CopyOp &op)
    : osg::Group(other, op)
    , m_line(other.m_line)
    , m_indices(other.m_indices)
    , m_vertices(other.m_vertices)
{
}

PointsDisplayNode::~PointsDisplayNode() = default;

unsigned PointsDisplayNode::count() const
{
    return m_vertices ? unsigned(m_vertices->size()) : 0u;
}

osg::Geometry *PointsDisplayNode::getOrCreateDisplayNode()
{
    // Runs once; later calls hand back the same geometry, so the index and vertex arrays stay the
    // ones attached to it.
    if (!m_line) {
        m_line = new osg::Geometry;
        m_indices = new osg::DrawElementsUInt(GL_LINE_STRIP);
        m_vertices = new osg::Vec3Array;
        osg::ref_ptr<osg::Vec4Array> colour = new osg::Vec4Array;
        colour->push_back({1, 1, 1, 1});
        osg::ref_ptr<osg::Vec3Array> normal = new osg::Vec3Array;
        normal->push_back({0, 1, 0});
        m_line->setVertexArray(m_vertices.get());
        m_line->setColorArray(colour.get(), osg::Array::BIND_OVERALL);
        m_line->setNormalArray(normal.get(), osg::Array::BIND_OVERALL);
        m_line->addPrimitiveSet(m_indices.get());
        m_line->getOrCreateStateSet()->setAttributeAndModes(new osg::LineWidth(3.0f), osg::StateAttribute::ON);
        // The arrays change after the line was first drawn; DYNAMIC makes a threaded viewer finish
        // drawing it before the next update may alter it.
        m_line->setDataVariance(osg::Object::DYNAMIC);
        addChild(m_line.get());
    }
    return m_line.get();
}

osg::PositionAttitudeTransform *PointsDisplayNode::createBallNode()
{
    osg::ref_ptr<osg::ShapeDrawable> sphere = new osg::ShapeDrawable(new osg::Sphere(osg::Vec3f(), 15.0f));
    sphere->setColor({1, 1, 1, 0.5f});
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(sphere.get());
    auto *ball = new osg::PositionAttitudeTransform;
    // getLastBallNode finds the balls by this name, so the two strings must stay equal.
    ball->setName("hide_ball");
    ball->addChild(geode.get());
    return ball;
}

osg::PositionAttitudeTransform *PointsDisplayNode::getLastBallNode()
{
    // Counts down because balls are appended in point order: the first match is the newest point's
    // ball.
    for (unsigned i = getNumChildren(); i-- > 0;) {
        auto *ball = dynamic_cast<osg::PositionAttitudeTransform *>(getChild(i));
        if (ball && ball->getName() == "hide_ball")
            return ball;
    }
    return nullptr;
}

osg::Vec3f PointsDisplayNode::toLocal(const osg::Vec3f &world) const
{
    // One matrix for each path to a root; the first is used, so under several parents the result
    // holds for the first path.
    const osg::MatrixList matrices = getWorldMatrices();
    if (matrices.empty())
        throw std::out_of_range("invalid vector<T> subscript");
    return world * osg::Matrixd::inverse(matrices.front());
}

void PointsDisplayNode::addPoint(osg::Vec3f point)
{
    osg::Geometry *line = getOrCreateDisplayNode();
    // Taken before the vertex is stored, so it is the new vertex's position: with two points
    // present the third gets index 2.
    m_indices->push_back(GLuint(m_vertices->size()));
    m_vertices->push_back(point);
    // Without dirty() the old buffer contents could still be drawn, and without dirtyBound() the
    // line could be culled by its old extent.
    m_vertices->dirty();
    m_indices->dirty();
    line->dirtyBound();
    osg::ref_ptr<osg::PositionAttitudeTransform> ball = createBallNode();
    ball->setPosition(osg::Vec3d(point));
    addChild(ball.get());
}

void PointsDisplayNode::addWorldPoint(osg::Vec3f point)
{
    addPoint(toLocal(point));
}

void PointsDisplayNode::updateCurPoint(osg::Vec3f point)
{
    const osg::Vec3f local = toLocal(point);
    if (osg::PositionAttitudeTransform *ball = getLastBallNode())
        ball->setPosition(osg::Vec3d(local));
    // Before the first addPoint there is no vertex array, and after the last popPoint it is empty;
    // back() is valid in neither case.
    if (m_vertices && !m_vertices->empty()) {
        m_vertices->back() = local;
        m_vertices->dirty();
        m_line->dirtyBound();
    }
}

osg::Vec3f PointsDisplayNode::popPoint()
{
    if (!m_vertices || m_vertices->empty())
        throw std::out_of_range("no point to take back");
    const osg::Vec3f last = m_vertices->back();
    m_vertices->pop_back();
    if (!m_indices->empty())
        m_indices->pop_back();
    m_vertices->dirty();
    m_indices->dirty();
    m_line->dirtyBound();
    if (osg::PositionAttitudeTransform *ball = getLastBallNode())
        removeChild(ball);
    return last;
}
