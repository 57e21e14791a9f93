/*
 * Checks a polytope-based intersector against the cube from 0 to 10 on each axis: the outline left
 * after cutting, the distances, the primitive index, limits, masks and record order. The tests
 * build small geometries with geometry(), send an IntersectionVisitor through them, often by way
 * of run(), and read the records back from the intersector. The helpers keep no state and each
 * test builds its own scene, so the tests do not depend on one another. Expected values are worked
 * out by hand, except in the last two tests, which compare a KdTree run with a plain one and the
 * hits with those of osgUtil::PolytopeIntersector.
 */
#include "panel/PolytopeCutIntersector.h"

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/KdTree>
#include <osg/MatrixTransform>
#include <osgUtil/PolytopeIntersector>

#include <QTest>

using osgUtil::PolytopeCutIntersector;
using Points = std::vector<osg::Vec3d>;

// QTest keeps data columns as metatypes, so both vector types have to be declared before
// addColumn() and QFETCH can use them.
Q_DECLARE_METATYPE(Points)
Q_DECLARE_METATYPE(std::vector<osg::Vec3>)

namespace {

osg::ref_ptr<osg::Geometry> geometry(GLenum mode, const std::vector<osg::Vec3> &vertices)
{
    osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
    g->setVertexArray(new osg::Vec3Array(vertices.begin(), vertices.end()));
    // One DrawArrays covers the whole list, so the mode alone decides the split: six vertices
    // under GL_TRIANGLES give primitives 0 and 1.
    g->addPrimitiveSet(new osg::DrawArrays(mode, 0, GLsizei(vertices.size())));
    return g;
}

osg::Polytope box10()
{
    osg::Polytope p;
    // setToBoundingBox() adds the z <= 10 plane last, and the expected distances are measured from
    // that plane: a point at z = 1 is at distance 9. Another plane order would change them.
    p.setToBoundingBox(osg::BoundingBox(0, 0, 0, 10, 10, 10));
    return p;
}

osg::ref_ptr<PolytopeCutIntersector> run(osg::Node *scene, bool kdTrees = false,
                                         osgUtil::Intersector::IntersectionLimit limit =
                                             osgUtil::Intersector::NO_LIMIT)
{
    osg::ref_ptr<PolytopeCutIntersector> pi = new PolytopeCutIntersector(box10());
    pi->setIntersectionLimit(limit);
    osgUtil::IntersectionVisitor iv(pi.get());
    // IntersectionVisitor uses KdTrees by default, so the flag is set in both cases to make a
    // plain run ignore a tree the scene may carry.
    iv.setUseKdTreeWhenAvailable(kdTrees);
    scene->accept(iv);
    return pi;
}

// Lists the records in container order with index and points, leaving out drawable and distances.
// It serves as failure text and, in the KdTree test, as the value compared, so a changed format
// must still show order, index and points.
QString describe(const PolytopeCutIntersector::Intersections &all)
{
    QStringList rows;
    for (const auto &hit : all) {
        QStringList pts;
        for (const osg::Vec3d &p : hit.intersectionPoints)
            pts << QString("(%1 %2 %3)").arg(p.x()).arg(p.y()).arg(p.z());
        rows << QString("#%1 %2").arg(hit.primitiveIndex).arg(pts.join(' '));
    }
    return rows.join("; ");
}

// Compares position by position, so the start vertex, the winding and the repeated closing point
// all count. Sizes are checked first because the loop indexes b with the range of a.
bool near(const Points &a, const Points &b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if ((a[i] - b[i]).length() > 1e-5)
            return false;
    }
    return true;
}

} // namespace

// QTest runs the private slots in declared order and takes primitives_data() as the table for
// primitives(), matched by the _data suffix.
class TestPolytopeCut : public QObject
{
    Q_OBJECT
private slots:
    void primitives_data();
    void primitives();
    void limits();
    void equalRecordsAndEmpty();
    void transformedScene();
    void kdTreeGivesSameRecords();
    void sameIndicesAsOsgForInsidePrimitives();
};

// Expected points of triangles, quads and lines end with the first point again, while a point
// primitive gives a single point.
void TestPolytopeCut::primitives_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<std::vector<osg::Vec3>>("vertices");
    QTest::addColumn<int>("index");
    QTest::addColumn<Points>("points"); // empty: no record

    QTest::newRow("triangle inside")
        << int(GL_TRIANGLES) << std::vector<osg::Vec3>{{1, 1, 1}, {5, 1, 1}, {1, 5, 1}} << 0
        << Points{{1, 1, 1}, {5, 1, 1}, {1, 5, 1}, {1, 1, 1}};
    // Edge (8,1,1)-(12,1,1) reaches x = 10 halfway, at y = 1, and edge (12,1,1)-(8,5,1) halfway,
    // at y = 3. These two points replace the corner at x = 12, so three corners become four, plus
    // the closing point.
    QTest::newRow("triangle crossing x = 10")
        << int(GL_TRIANGLES) << std::vector<osg::Vec3>{{8, 1, 1}, {12, 1, 1}, {8, 5, 1}} << 0
        << Points{{8, 1, 1}, {10, 1, 1}, {10, 3, 1}, {8, 5, 1}, {8, 1, 1}};
    // A triangle wholly beyond x = 10 still yields a record: its corners move onto the plane, x =
    // 12, 14, 12 becoming 10 while y and z stay. The first two then coincide and both are kept.
    QTest::newRow("triangle outside x = 10, projected")
        << int(GL_TRIANGLES) << std::vector<osg::Vec3>{{12, 1, 1}, {14, 1, 1}, {12, 5, 1}} << 0
        << Points{{10, 1, 1}, {10, 1, 1}, {10, 5, 1}, {10, 1, 1}};
    QTest::newRow("quad inside")
        << int(GL_QUADS) << std::vector<osg::Vec3>{{1, 1, 2}, {3, 1, 2}, {3, 3, 2}, {1, 3, 2}}
        << 0 << Points{{1, 1, 2}, {3, 1, 2}, {3, 3, 2}, {1, 3, 2}, {1, 1, 2}};
    QTest::newRow("line inside") << int(GL_LINES) << std::vector<osg::Vec3>{{1, 1, 1}, {2, 2, 2}}
                                 << 0 << Points{{1, 1, 1}, {2, 2, 2}, {1, 1, 1}};
    // The index counts missed primitives too: point 0 at x = 20 is rejected, so the hit carries 1.
    QTest::newRow("point outside, then inside: index advances")
        << int(GL_POINTS) << std::vector<osg::Vec3>{{20, 1, 1}, {1, 2, 3}} << 1
        << Points{{1, 2, 3}};
    // Unlike the outside triangle, an outside point is not moved onto a plane. The index 0 is a
    // filler, since primitives() goes on before reading it.
    QTest::newRow("point outside only") << int(GL_POINTS) << std::vector<osg::Vec3>{{-1, 1, 1}}
                                        << 0 << Points{};
}

void TestPolytopeCut::primitives()
{
    QFETCH(int, mode);
    QFETCH(std::vector<osg::Vec3>, vertices);
    QFETCH(int, index);
    QFETCH(Points, points);

    // Both precision hints must meet the same expectations within 1e-5, so each row runs twice
    // with a new geode and intersector.
    for (const auto hint : {osgUtil::Intersector::USE_DOUBLE_CALCULATIONS,
                            osgUtil::Intersector::USE_FLOAT_CALCULATIONS}) {
        osg::ref_ptr<osg::Geode> geode = new osg::Geode;
        geode->setCullingActive(false); // the outside rows would be culled before the cut
        geode->addDrawable(geometry(GLenum(mode), vertices).get());
        osg::ref_ptr<PolytopeCutIntersector> pi = new PolytopeCutIntersector(box10());
        pi->setPrecisionHint(hint);
        osgUtil::IntersectionVisitor iv(pi.get());
        geode->accept(iv);
        if (points.empty()) {
            QVERIFY(!pi->containsIntersections());
            continue;
        }
        QCOMPARE(int(pi->getIntersections().size()), 1);
        const auto hit = pi->getFirstIntersection();
        QVERIFY2(near(hit.intersectionPoints, points), qPrintable(describe(pi->getIntersections())));
        QCOMPARE(int(hit.primitiveIndex), index);
        // The centre is the mean of the listed points, closing point included, so the first vertex
        // of an outline weighs double. For the inside triangle x is (1 + 5 + 1 + 1) / 4 = 2, not 7
        // / 3.
        osg::Vec3d centre;
        for (const auto &p : points)
            centre += p;
        centre /= double(points.size());
        QVERIFY((hit.localIntersectionPoint - centre).length() < 1e-5);
        // The reference plane is the box's last plane, z <= 10.
        QVERIFY(std::fabs(hit.distance - (10 - centre.z())) < 1e-5);
        // maxDistance belongs to the point furthest below z = 10. In the line row the z values 1,
        // 2, 1 give a distance of 10 - 4/3 = 8.67 but a maximum of 9.
        double maxDistance = -DBL_MAX;
        for (const auto &p : points)
            maxDistance = std::max(maxDistance, 10 - p.z());
        QVERIFY(std::fabs(hit.maxDistance - maxDistance) < 1e-5);
        QCOMPARE(hit.drawable.get(), geode->getDrawable(0));
        // Traversal starts at the geode and meets no transform, so the path holds that one node
        // and the matrix stays null.
        QCOMPARE(int(hit.nodePath.size()), 1);
        QVERIFY(!hit.matrix);
    }
}

void TestPolytopeCut::limits()
{
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    // Two drawables with equal triangles give equal distances and indices, so the count of 4 also
    // shows that records from different drawables are not merged.
    for (int d = 0; d < 2; ++d)
        geode->addDrawable(geometry(GL_TRIANGLES, {{1, 1, 1}, {5, 1, 1}, {1, 5, 1},
                                                   {1, 1, 3}, {5, 1, 3}, {1, 5, 3}})
                               .get());
    QCOMPARE(int(run(geode.get())->getIntersections().size()), 4);
    QCOMPARE(int(run(geode.get(), false, osgUtil::Intersector::LIMIT_ONE_PER_DRAWABLE)
                     ->getIntersections()
                     .size()),
             2);
    QCOMPARE(int(run(geode.get(), false, osgUtil::Intersector::LIMIT_ONE)->getIntersections().size()),
             1);

    osg::ref_ptr<PolytopeCutIntersector> linesOnly = new PolytopeCutIntersector(box10());
    // Mask 2 selects lines alone, so the triangles are skipped although they lie inside the box.
    linesOnly->setPrimitiveMask(2);
    QCOMPARE(linesOnly->getDimensionMask(), 2u);
    osgUtil::IntersectionVisitor iv(linesOnly.get());
    geode->accept(iv);
    QVERIFY(!linesOnly->containsIntersections());
}

void TestPolytopeCut::equalRecordsAndEmpty()
{
    osg::ref_ptr<PolytopeCutIntersector> pi = new PolytopeCutIntersector(box10());
    // With no records the getter hands back a default record, so a caller needs
    // containsIntersections() to tell it from a real hit.
    const auto first = pi->getFirstIntersection();
    QCOMPARE(first.distance, 0.0);
    QCOMPARE(first.maxDistance, 0.0);
    QVERIFY(first.intersectionPoints.empty() && first.nodePath.empty());
    QVERIFY(!first.drawable && !first.matrix);
    QCOMPARE(first.primitiveIndex, 0u);

    PolytopeCutIntersector::Intersection a;
    a.distance = 2;
    a.primitiveIndex = 3;
    a.intersectionPoints = {{1, 1, 1}};
    PolytopeCutIntersector::Intersection b = a;
    // b differs from a in its points only. These take no part in the comparison, so inserting b
    // leaves the one-point record in place.
    b.intersectionPoints = {{9, 9, 9}, {8, 8, 8}};
    pi->insertIntersection(a);
    pi->insertIntersection(b);
    QCOMPARE(int(pi->getIntersections().size()), 1);
    QCOMPARE(int(pi->getFirstIntersection().intersectionPoints.size()), 1);
    PolytopeCutIntersector::Intersection c = a;
    // The smaller distance makes c a separate record and sorts it ahead of a.
    c.distance = 1;
    pi->insertIntersection(c);
    QCOMPARE(pi->getFirstIntersection().distance, 1.0);
    pi->reset();
    QVERIFY(!pi->containsIntersections());

    // The rectangle constructor: four sides and the near plane as the reference.
    osg::ref_ptr<PolytopeCutIntersector> rect =
        new PolytopeCutIntersector(osgUtil::Intersector::PROJECTION, -1, -2, 3, 4);
    // The numbers are the minimum x and y, then the maximum x and y: plane 0 means x + 1 >= 0 and
    // plane 3 means 4 - y >= 0.
    QCOMPARE(int(rect->getPolytope().getPlaneList().size()), 5);
    QVERIFY(rect->getReferencePlane() == osg::Plane(0, 0, 1, 1));
    QVERIFY(rect->getPolytope().getPlaneList()[0] == osg::Plane(1, 0, 0, 1));
    QVERIFY(rect->getPolytope().getPlaneList()[3] == osg::Plane(0, -1, 0, 4));
}

void TestPolytopeCut::transformedScene()
{
    // The translation puts local x = -99 at x = 1, inside the box. Without it the triangle would
    // lie far outside.
    osg::ref_ptr<osg::MatrixTransform> moved = new osg::MatrixTransform(osg::Matrixd::translate(100, 0, 0));
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(geometry(GL_TRIANGLES, {{-99, 1, 1}, {-95, 1, 1}, {-99, 5, 1}}).get());
    moved->addChild(geode.get());
    osg::ref_ptr<PolytopeCutIntersector> pi = run(moved.get());
    QCOMPARE(int(pi->getIntersections().size()), 1);
    const auto hit = pi->getFirstIntersection();
    QVERIFY(hit.matrix.valid());
    QCOMPARE(hit.intersectionPoints.front(), osg::Vec3d(-99, 1, 1)); // local coordinates
    QVERIFY(std::fabs(hit.distance - 9.0) < 1e-5);
}

void TestPolytopeCut::kdTreeGivesSameRecords()
{
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    std::vector<osg::Vec3> tris;
    for (int i = 0; i < 40; ++i) {
        // x runs from -6 to 17.4 and the third corner's z from 0 to 11, so there are triangles
        // inside, across and outside the box, some of them cut by z = 10.
        const float x = -6 + i * 0.6f;
        tris.insert(tris.end(), {{x, 1, 1}, {x + 1, 2, 1}, {x, 3, float(i % 12)}});
    }
    geode->addDrawable(geometry(GL_TRIANGLES, tris).get());
    geode->addDrawable(geometry(GL_LINES, {{1, 1, 1}, {12, 2, 2}, {3, 3, 3}, {4, 4, 4}}).get());
    // Taken before the builder runs, so that no tree exists yet.
    const QString plain = describe(run(geode.get())->getIntersections());

    osg::ref_ptr<osg::KdTreeBuilder> builder = new osg::KdTreeBuilder;
    // A target of 4 per leaf makes 40 triangles split over several leaves, which puts the index
    // mapping to the test.
    builder->_buildOptions._targetNumTrianglesPerLeaf = 4;
    geode->accept(*builder);
    // Without this check, a builder that made no tree would let the comparison pass on two plain
    // runs.
    QVERIFY(dynamic_cast<osg::KdTree *>(geode->getDrawable(0)->getShape()));
    QVERIFY(geode->getDrawable(0)->asGeometry()->getShape());
    const QString withTree = describe(run(geode.get(), true)->getIntersections());
    // Equal strings demand equal record order too, even if the tree visits the triangles in
    // another order.
    QCOMPARE(withTree, plain);
}

void TestPolytopeCut::sameIndicesAsOsgForInsidePrimitives()
{
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    std::vector<osg::Vec3> tris;
    for (int i = 0; i < 12; ++i) {
        // Four columns at x = 1, 3, 5, 7 and three layers at z = 1, 4, 7 reach at most x = 8 and z
        // = 7.5, so nothing needs cutting.
        const float x = 1 + (i % 4) * 2.0f;
        const float z = 1 + (i / 4) * 3.0f;
        tris.insert(tris.end(), {{x, 1, z}, {x + 1, 2, z}, {x, 3, z + 0.5f}});
    }
    geode->addDrawable(geometry(GL_TRIANGLES, tris).get());
    geode->addDrawable(geometry(GL_POINTS, {{1, 1, 1}, {2, 2, 2}, {9, 9, 9}}).get());

    osg::ref_ptr<osgUtil::PolytopeIntersector> osgPi = new osgUtil::PolytopeIntersector(box10());
    osgUtil::IntersectionVisitor iv(osgPi.get());
    geode->accept(iv);
    // Points and distances are left out of the comparison, and the sets drop the record order.
    std::set<std::pair<const osg::Drawable *, unsigned>> expected;
    for (const auto &hit : osgPi->getIntersections())
        expected.insert({hit.drawable.get(), hit.primitiveIndex});
    std::set<std::pair<const osg::Drawable *, unsigned>> ours;
    const osg::ref_ptr<PolytopeCutIntersector> pi = run(geode.get());
    for (const auto &hit : pi->getIntersections())
        ours.insert({hit.drawable.get(), hit.primitiveIndex});
    // 12 triangles and 3 points; the fixed count keeps two empty sets from passing as equal.
    QCOMPARE(int(expected.size()), 15);
    QVERIFY(ours == expected);
}

QTEST_GUILESS_MAIN(TestPolytopeCut)
#include "tst_polytopecut.moc"
