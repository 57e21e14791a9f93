/*
 * Builds the sample scene the carving tests work on, together with a knife path class that records
 * its own destruction. fixtureScene sets up the scene's size and formula first, then adds a
 * polyline, a rectangle and an arc unit, and last the knife paths, which point back at units
 * already added. It creates plain ShapeKnifePath objects, so the destruction counter moves only
 * for paths a test makes itself.
 */
#pragma once

#include "Scene.h"

#include "ArcUnit.h"
#include "Circle.h"
#include "CircleUnit.h"
#include "KnifePath.h"
#include "LineUnit.h"
#include "PolylineUnit.h"
#include "RectangleUnit.h"

namespace carvingtest {

// A knife path that counts its destructions, to see each path destroyed once.
class CountedKnifePath : public felsig::ShapeKnifePath
{
public:
    ~CountedKnifePath() override { ++destroyed(); }
    static int &destroyed()
    {
        // One counter serves the whole test program and nothing here resets it. A test sets it to
        // 0 through the returned reference or compares the difference.
        static int n = 0;
        return n;
    }
};

// Coordinates are expression texts, so a formula name such as "mid" works as well as a number. The
// result is a bare new pointer that the caller has to hand to an owner.
inline Shapeline::LineUnit *lineUnit(const char *id, Shapeline::SPoint b, Shapeline::SPoint e)
{
    Shapeline::LineUnit::ShapeData d;
    d.begin = b;
    d.end = e;
    auto *u = new Shapeline::LineUnit(d);
    u->setID(id);
    return u;
}

// A door outline: a polyline unit holding a line unit and a plain circle, a rectangle unit,
// an arc unit, formulas and Chinese names; knifePaths paths follow the units (1 or 2).
inline felsig::Scene fixtureScene(int knifePaths = 2)
{
    felsig::Scene scene;
    scene.setID("u{1234567");
    scene.setName("门板 A");
    scene.setWidth(600);
    scene.setHeight(400);
    // With w as 600 and h as 400, mid comes to 300 - 100 = 200.
    scene.setFormula("mid", "w/2-h/4");
    scene.getOrCreateFormulaInfo("mid")->aName = "中线";
    scene.getOrCreateFormulaInfo("mid")->description = "中间位置";

    Shapeline::PolylineUnit::ShapeData pd;
    pd.begin = Shapeline::SPoint("10", "h-10");
    pd.width = "w-20";
    pd.isVMirror = true;
    pd.scaleType = Shapeline::ScaleType::XY;
    osg::ref_ptr<Shapeline::PolylineUnit> poly = new Shapeline::PolylineUnit(pd);
    poly->setID("p{0000001");
    poly->setName("外框");
    poly->setProduceData("face", 1);
    // The end x is the formula name mid, so this line depends on the formula set on the scene
    // above.
    poly->addShapeObject(static_cast<Shapeline::IShapeUnit *>(lineUnit("l{0000002", Shapeline::SPoint("0", "0"), Shapeline::SPoint("mid", "0"))));
    osg::ref_ptr<Shapeline::Circle> plain = new Shapeline::Circle(osg::Vec3d(5, 5, 0), 2.5);
    poly->addShapeObject(plain.get());
    scene.addObj(poly.get());

    Shapeline::RectangleUnit::ShapeData rd;
    rd.center = Shapeline::SPoint("w/2", "h/2");
    rd.width = "100";
    rd.height = "50";
    osg::ref_ptr<Shapeline::RectangleUnit> rect = new Shapeline::RectangleUnit(rd);
    rect->setID("r{0000003");
    rect->setProduceData("depth", 12.345);
    scene.addObj(rect.get());

    Shapeline::ArcUnit::ShapeData ad;
    ad.dataType = Shapeline::ArcShapeDataType::ThreePoint;
    ad.beginPoint = Shapeline::SPoint("0", "0");
    ad.centerPoint = Shapeline::SPoint("50", "20");
    ad.endPoint = Shapeline::SPoint("100", "0");
    osg::ref_ptr<Shapeline::ArcUnit> arc = new Shapeline::ArcUnit(ad);
    arc->setID("a{0000004");
    scene.addObj(arc.get());

    // From the third path on, id and name would repeat those of the second, which is why the count
    // is meant to be 1 or 2; 0 gives a scene without paths.
    for (int i = 0; i < knifePaths; ++i) {
        auto *path = new felsig::ShapeKnifePath;
        path->setID(i == 0 ? "k1" : "k2");
        path->setName(i == 0 ? "铣外框" : "开槽");
        felsig::knife k;
        k.id = "T6";
        k.name = "平底刀";
        k.angle = 12.345f;
        k.diameter = 6.f;
        k.cutType = felsig::KnifeType::cylinder;
        path->setKnifeInfo(k);
        path->setKmovingType(i == 0 ? felsig::KMovingType::out_line : felsig::KMovingType::in_line);
        path->setCutFace(felsig::Face::backage);
        path->setMovingValue(1.5f);
        path->setBeginCutDepth(2.f);
        path->setEndCutDepth(4.25f);
        path->setIsObliqueArcArc(true);
        // The rectangle is in both lists, so with two paths one unit is shared between them. The
        // pointers are those of the units handed to the scene above.
        if (i == 0)
            path->setDependObjs({poly.get(), rect.get()});
        else
            path->setDependObjs({arc.get(), rect.get()});
        scene.addKnifePath(path);
    }
    return scene;
}

} // namespace carvingtest
