/*
 * Builds a panel's geometry from its properties and lays the veneer on it. The sizes and the place
 * are checked first, and a failed check returns before any geometry is made. The direction then
 * decides which size is the thickness, the outline scene is built with those extents, and its
 * shapes are sorted into holes and grooves for the faces, side walls and lines. Texture size and
 * extents are shared with the coordinate code, so they must be set before a face is created.
 * Images come from one cache used by all panels, and a veneer change after the build renews only
 * the texture and the face coordinates.
 */
#include "panel/Panel.h"

#include "model/ProduceNode.h"

#include "common/BaseFolder.h"
#include "common/NumberText.h"

#include "Scene.h"
#include "ShapeObject.h"

#include <QDir>
#include <QFileInfo>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Notify>
#include <osg/PolygonOffset>
#include <osg/LineWidth>
#include <osg/TexMat>
#include <osg/Texture2D>
#include <osgDB/ConvertUTF>
#include <osgDB/ObjectCache>
#include <osgDB/ReadFile>
#include <osgDB/Registry>
#include <osgUtil/Tessellator>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

osgDB::ObjectCache &imageCache()
{
    // Created on first use and held for the rest of the program, so panels with the same veneer
    // name share one image.
    static const osg::ref_ptr<osgDB::ObjectCache> cache = new osgDB::ObjectCache;
    return *cache;
}

// Veneer names come from design files: only a local file is read, a relative name from
// the base folder, a backslash as a folder separator.
std::string localVeneerPath(const std::string &file)
{
    QString name = QString::fromStdString(file);
    // Done before the relative test, so that a name like oak\light.jpg becomes oak/light.jpg and
    // is then looked up below the base folder.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QDir::isRelativePath(name))
        name = velmor::baseFolder() + QLatin1Char('/') + name;
    // Folders and missing files fail here too, and the empty result tells SetTexture not to read
    // anything.
    const QFileInfo info(name);
    if (!info.isFile())
        return std::string();
    return QDir::cleanPath(info.absoluteFilePath()).toStdString();
}

bool numeric(const Json::Value &v)
{
    // A quoted "5" or a true is not a number here, so callers fall back to their default for it.
    return v.isInt() || v.isUInt() || v.isDouble();
}

// Production data comes from design files: a value that is no number, or an integer
// beyond range, reads as 0 instead of raising the JSON library's conversion error.
int dataInt(const Json::Value &v)
{
    if (!numeric(v))
        return 0;
    // The bounds are open and lie just outside the int range because the cast truncates:
    // 2147483647.5 still gives 2147483647, while 3000000000 gives 0.
    const double d = v.asDouble();
    return d > -2147483649.0 && d < 2147483648.0 ? int(d) : 0;
}

double dataReal(const Json::Value &v)
{
    return numeric(v) ? v.asDouble() : 0.0;
}

const Json::Value &produceData(const Shapeline::ShapeObject &shape)
{
    // Looking up a key in a null value yields null, whereas the JSON library rejects the lookup on
    // a string or an array. Falling back to null lets callers index the result without a check.
    static const Json::Value none;
    return shape.getProduceData().isObject() ? shape.getProduceData() : none;
}

// The grain direction truncated toward zero; a value beyond int range is no grain.
int grainOf(float value)
{
    // A NaN fails both comparisons and so becomes -1 as well, which SetTexture matches with no
    // texture direction.
    return value > -2147483648.0f && value < 2147483648.0f ? int(value) : -1;
}

// A size as the list says it: a NaN of either sign is "nan".
std::string sizeText(float value)
{
    return std::isnan(value) ? std::string("nan") : velmor::streamNumberText(value);
}

} // namespace

// Returns true only for a fully built panel. After false, m_absent marks a panel left out on
// purpose and m_buildProblem explains a real failure. The checks run from bad numbers through
// uncomputable formulas and unreal values to plain zero, because the earlier cases can also read
// as 0 and would otherwise pass for absent.
bool Panel::rebuild()
{
    ParamData *data = getParamData();
    if (!data)
        return false;
    m_buildProblem.clear();
    m_absent = false;
    // Nothing of an earlier build may outlive a failed one: the lists would cut it.
    m_outline = nullptr;
    m_innerShapes.clear();
    m_innerHolds.clear();
    m_bottom = nullptr;
    m_top = nullptr;
    removeNotBaseUnitChildren();
    // Start from a neutral transform: the final attitude is multiplied onto the current one, so
    // without this each further rebuild would turn the panel again.
    setPosition(osg::Vec3d());
    setAttitude(osg::Quat());
    setScale(osg::Vec3d(1, 1, 1));
    pushWHDParamerter();
    // The order width, depth, height must match sizeKeys and the index given to sizeWasReal.
    const float sizes[] = {getWidth(), getDepth(), getHeight()};
    // Tiny values of either sign count as zero, so -0.0000001 makes the panel absent while -1 is
    // reported as a size error.
    const auto zero = [](float v) { return std::fabs(v) <= 1e-6f; };
    if (std::any_of(std::begin(sizes), std::end(sizes), [&](float v) { return !std::isfinite(v) || (v < 0 && !zero(v)); })) {
        m_buildProblem = "板件尺寸错误（宽 " + sizeText(sizes[0]) + "，深 " + sizeText(sizes[1]) + "，高 "
                         + sizeText(sizes[2]) + "）";
        if (osg::isNotifyEnabled(osg::NOTICE))
            osg::notify(osg::NOTICE) << data->getName() << ": " << m_buildProblem << std::endl;
        return false;
    }
    // A formula that cannot be computed reads 0 as well; only a real 0 means "absent".
    static const char *const sizeKeys[][2] = {{"width", "宽"}, {"depth", "深"}, {"height", "高"}};
    for (int i = 0; i < 3; ++i) {
        // Only a size that reads as zero and has a text is computed again. The NaN default comes
        // back if the formula fails, which tells it apart from a formula whose result really is 0.
        const std::string *text = data->findProperty(sizeKeys[i][0]);
        if (zero(sizes[i]) && text && !text->empty() && !std::isfinite(computeFormula(*text, std::nanf("")))) {
            m_buildProblem = std::string("板件尺寸公式无法计算（") + sizeKeys[i][1] + " " + *text + "）";
            if (osg::isNotifyEnabled(osg::NOTICE))
                osg::notify(osg::NOTICE) << data->getName() << ": " << m_buildProblem << std::endl;
            return false;
        }
    }
    // A complex or text value reads as its real part or 0: a 5+2i panel would be cut at 5,
    // an "abc" one left out as absent.
    for (int i = 0; i < 3; ++i) {
        if (!sizeWasReal(i)) {
            m_buildProblem =
                std::string("板件尺寸不是实数（") + sizeKeys[i][1] + " " + data->getProperty(sizeKeys[i][0]) + "）";
            if (osg::isNotifyEnabled(osg::NOTICE))
                osg::notify(osg::NOTICE) << data->getName() << ": " << m_buildProblem << std::endl;
            return false;
        }
    }
    if (std::any_of(std::begin(sizes), std::end(sizes), zero)) {
        // No problem text is set here, since a zero size is a valid way to leave the panel out.
        m_absent = true;
        if (osg::isNotifyEnabled(osg::NOTICE))
            osg::notify(osg::NOTICE) << "板件尺寸错误," << "getWidth = " << getWidth() << "  "
                                     << "getHeight = " << getHeight() << "  "
                                     << "getDepth = " << getDepth() << std::endl;
        return false;
    }
    // A panel at no real, finite place cannot be built: its holes would enter nothing.
    m_buildProblem = placeProblem("板件");
    if (!m_buildProblem.empty()) {
        if (osg::isNotifyEnabled(osg::NOTICE))
            osg::notify(osg::NOTICE) << data->getName() << ": " << m_buildProblem << std::endl;
        return false;
    }
    const osg::Vec3f pos(formulaProperty("pos_x"), formulaProperty("pos_y"), formulaProperty("pos_z"));
    setName(data->getName());
    // Has to run before the scene is made: it sets the extents passed on below as formulas and the
    // thickness that sorts the holes.
    rotateByDirection();

    felsig::Scene scene = isRectangle() ? makeRectangleShape() : getShapeScene(true);
    // The formulas are set before build so that the shapes are computed with this panel's extents.
    scene.setFormula("w", velmor::fixedNumberText(m_xoyW));
    scene.setFormula("h", velmor::fixedNumberText(m_xoyD));
    scene.setFormula("d", velmor::fixedNumberText(m_xoyD));
    scene.build();
    osg::BoundingBox box;
    analyzeShapeScene(scene, box);
    newCalcVertices(osg::Matrixd());

    osg::ref_ptr<osg::Geode> faces = new osg::Geode;
    faces->setDataVariance(osg::Object::STATIC);
    // Pushes the filled faces slightly back in depth, so that lines drawn on the same plane are
    // not hidden by them.
    faces->getOrCreateStateSet()->setAttributeAndModes(new osg::PolygonOffset(0.3f, 0.0f),
                                                       osg::StateAttribute::ON);
    faces->setName("faceGeode");

    m_innerHolds = newInnerShapes();
    ShapeList face0Holes;
    ShapeList face1Holes;
    separate01InnerShapes(m_innerHolds, face0Holes, face1Holes);
    // Everything below reads m_bottom and m_top without a null check. Returning here leaves no
    // half-built faces behind, as the geode is not yet a child.
    if (!isVaild()) {
        m_buildProblem = "板件轮廓无法生成";
        return false;
    }

    // The texture comes before the faces because createFace divides by the image size. If no image
    // loads, the size from before stays in use.
    const int grain = grainOf(get_textureDirVal(0));
    if (osg::Image *image = SetTexture(faces.get(), get_veneer(std::string()), grain)) {
        m_textureWidth = image->s();
        m_textureHeight = image->t();
    }

    // Inner shapes without a numeric face, or with face -1, are cut out of both faces. Those on
    // face 0 with a real width and depth are only drawn as lines, and the rest are not drawn here.
    ShapeList through;
    ShapeList grooves;
    for (const auto &shape : m_innerShapes) {
        const Json::Value &produce = produceData(*shape);
        const Json::Value &depthValue = produce["depth"];
        const Json::Value &widthValue = produce["width"];
        const Json::Value &faceValue = produce["face"];
        const double depth = numeric(depthValue) ? depthValue.asDouble() : 0.0;
        const double width = numeric(widthValue) ? widthValue.asDouble() : 0.0;
        if (!numeric(faceValue) || faceValue.asDouble() == -1.0)
            through.push_back(shape);
        else if (faceValue.asDouble() == 0.0 && width > 0.01 && depth > 0.01)
            grooves.push_back(shape);
    }

    // Both faces get the through cuts, and each adds the holes that open on its own side.
    ShapeList holes0 = through;
    holes0.insert(holes0.end(), face0Holes.begin(), face0Holes.end());
    // Both faces use the bottom outline; the offset alone lifts this one to z = thickness.
    osg::Geometry *face0 = createFace(m_bottom.get(), osg::Vec3f(0, 0, 1), &holes0,
                                      osg::Vec3f(0, 0, m_thickness), osg::Vec4f(1, 1, 1, 1));
    face0->setName("panelface0");
    faces->addDrawable(face0);
    // The geode already owns the geometry at this point, so observing it is enough.
    m_face0 = face0;

    ShapeList holes1 = through;
    holes1.insert(holes1.end(), face1Holes.begin(), face1Holes.end());
    osg::Geometry *face1 = createFace(m_bottom.get(), osg::Vec3f(0, 0, -1), &holes1,
                                      osg::Vec3f(0, 0, 0), osg::Vec4f(1, 1, 1, 1));
    face1->setName("panelface1");
    faces->addDrawable(face1);
    m_face1 = face1;

    createSideFace(faces.get());
    // The lines float 0.01 above face 0 so that they do not coincide with its surface.
    if (!grooves.empty())
        faces->addDrawable(createLine(osg::Vec3f(0, 0, 1), grooves,
                                      osg::Vec3f(0, 0, m_thickness + 0.01f),
                                      osg::Vec4f(0, 0, 0, 1)));
    m_faceGeode = faces.get();
    addChild(faces.get());

    // The default of 0 means that a panel without this property gets no slot node; only exactly 1
    // makes one.
    if (get_isCreateSlotVal(0) == 1.0f) {
        osg::ref_ptr<SlotProduceNode> slot = new SlotProduceNode;
        slot->setName("PanelSlotHit");
        addChild(slot.get());
        osg::BoundingBox own;
        getBoundingBox(own, nullptr);
        // Lets the slot box stand out of the board by 1 along +Z: a box that ends at z = 18
        // becomes one ending at 19.
        own.zMax() += 1;
        slot->setBox(own);
        slot->rebuild();
    }

    // The position is still the origin here, so what moveToBasePoint leaves behind is the pure
    // offset, without the panel's own position in it.
    if (isDirectionStyle()) {
        moveToBasePoint();
        m_basePointOffset = osg::Vec3f(getPosition());
    }
    // An offset of (18, 0, 0) and a position property of (100, 0, 50) put the panel at (118, 0,
    // 50).
    setPosition(m_basePointOffset + pos);
    // In this multiplication order the standing turn from rotateByDirection applies first and the
    // turn from the properties second.
    setAttitude(getAttitude() * attitudeProperty());
    setScale(scaleProperty());
    BaseUnit::rebuild();
    return true;
}

// Checks that both outlines exist and match in length, which createSideFace relies on when it
// walks them with one index. It does not look at the points themselves.
bool Panel::isVaild() const
{
    if (!m_bottom || !m_top) {
        if (osg::isNotifyEnabled(osg::NOTICE))
            osg::notify(osg::NOTICE) << "正面或反面轮廓数据空白" << std::endl;
        return false;
    }
    if (m_bottom->size() != m_top->size()) {
        if (osg::isNotifyEnabled(osg::NOTICE))
            osg::notify(osg::NOTICE) << "正面或反面轮廓数据长度不一致" << std::endl;
        return false;
    }
    return true;
}

// Chooses which size becomes the thickness, and turns the flat outline so that its axes end up
// along the matching cabinet axes. A board of width 18, depth 560 and height 2000 with direction X
// gets an outline of 2000 by 560 and a thickness of 18.
void Panel::rotateByDirection()
{
    const std::string direction = getDirection();
    if (direction.find('X') != std::string::npos) {
        // This quarter turn about -Y carries the outline's x axis to +Z, which is why the height
        // becomes the outline width.
        m_directionRotation.makeRotate(osg::PI_2, osg::Vec3d(0, -1, 0));
        setAttitude(m_directionRotation);
        m_xoyW = getHeight();
        m_xoyD = getDepth();
        m_thickness = getWidth();
    } else if (direction.find('Y') != std::string::npos) {
        // This quarter turn about +X carries the outline's y axis to +Z, so the height becomes the
        // outline depth and the depth the thickness.
        m_directionRotation.makeRotate(osg::PI_2, osg::Vec3d(1, 0, 0));
        setAttitude(m_directionRotation);
        m_xoyW = getWidth();
        m_xoyD = getHeight();
        m_thickness = getDepth();
    } else {
        // A lying board needs no turn; its attitude stays as rebuild reset it.
        m_xoyW = getWidth();
        m_xoyD = getDepth();
        m_thickness = getHeight();
    }
}

// Appends to the two lists without clearing them, so the caller passes them in empty.
void Panel::separate01InnerShapes(const ShapeList &holds, ShapeList &face0, ShapeList &face1)
{
    for (const auto &shape : holds) {
        const Json::Value &produce = produceData(*shape);
        const int face = dataInt(produce["face"]);
        const double depth = dataReal(produce["depth"]);
        // In an 18 thick board, a hole of depth 12 on face 0 opens there only, while one of depth
        // 18 reaches the other side and goes to both. A partial hole with a face other than 0 or 1
        // goes to neither.
        if (face != -1 && depth > 0.01 && depth < m_thickness) {
            if (face == 0)
                face0.push_back(shape);
            else if (face == 1)
                face1.push_back(shape);
        } else {
            // Face -1, a depth of 18 or more in that board, and a missing depth, which reads as 0,
            // all end up here.
            face0.push_back(shape);
            face1.push_back(shape);
        }
    }
}

// Puts the outline and the holes into one vertex array, one polygon per contour, and lets the
// tessellator turn them into a surface with openings.
osg::Geometry *Panel::createFace(osg::Vec3Array *vertices, osg::Vec3f normal, ShapeList *holes,
                                 osg::Vec3f offset, osg::Vec4f colour)
{
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> points = new osg::Vec3Array;
    for (const osg::Vec3f &v : *vertices)
        points->push_back(v + offset);
    geometry->setVertexArray(points.get());
    osg::ref_ptr<osg::Vec2Array> coordinates = new osg::Vec2Array;
    geometry->setTexCoordArray(0, coordinates.get());
    osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array;
    colours->push_back(colour);
    geometry->setColorArray(colours.get(), osg::Array::BIND_OVERALL);
    osg::ref_ptr<osg::Vec3Array> normals = new osg::Vec3Array;
    normals->push_back(normal);
    geometry->setNormalArray(normals.get(), osg::Array::BIND_OVERALL);
    geometry->addPrimitiveSet(new osg::DrawArrays(GL_POLYGON, 0, points->size()));

    if (holes) {
        for (const auto &hole : *holes) {
            const osg::ref_ptr<osg::Vec3dArray> holePoints = hole->getPoints();
            if (!holePoints || holePoints->empty())
                continue;
            // Remembers where this hole starts, as its polygon must cover only its own points:
            // after a 5-point outline the first hole starts at index 5.
            const unsigned first = points->size();
            for (const osg::Vec3d &p : *holePoints)
                points->push_back(osg::Vec3f(p) + offset);
            geometry->addPrimitiveSet(
                new osg::DrawArrays(GL_POLYGON, first, points->size() - first));
        }
    }
    // Runs after the last hole was appended, so that every vertex gets its coordinate before the
    // tessellator works on the arrays.
    updateUV(points.get(), coordinates.get(), get_isTilingVal(0) != 0.0f);

    // A contour of up to 4 points without holes is drawn as the plain polygon; a rectangle that
    // repeats its first point has 5 and is tessellated.
    if (points->size() > 4) {
        // The odd rule makes every appended contour a hole, whatever its orientation.
        osg::ref_ptr<osgUtil::Tessellator> tessellator = new osgUtil::Tessellator;
        tessellator->setTessellationType(osgUtil::Tessellator::TESS_TYPE_GEOMETRY);
        tessellator->setWindingType(osgUtil::Tessellator::TESS_WINDING_ODD);
        tessellator->setBoundaryOnly(false);
        tessellator->retessellatePolygons(*geometry);
    }
    // Gives up the only reference without deleting the geometry; the caller has to take it over.
    return geometry.release();
}

// Makes one quad per pair of neighbouring points. The outline must repeat its first point to get
// its closing wall: 5 points give 4 walls, named panelface2 to panelface5, after the two faces 0
// and 1.
void Panel::createSideFace(osg::Geode *geode)
{
    const bool tiled = get_isTilingVal(0) != 0.0f;
    const osg::Vec3Array &bottom = *m_bottom;
    const osg::Vec3Array &top = *m_top;
    const unsigned n = bottom.size();
    for (unsigned i = 0; i + 1 < n; ++i) {
        osg::ref_ptr<osg::Geometry> side = new osg::Geometry;
        side->setName("panelface" + std::to_string(i + 2));
        osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
        v->push_back(bottom[i]);
        v->push_back(bottom[i + 1]);
        v->push_back(top[i + 1]);
        v->push_back(top[i]);
        side->setVertexArray(v.get());
        osg::ref_ptr<osg::Vec2Array> coordinates = new osg::Vec2Array;
        updateUV(v.get(), coordinates.get(), tiled);
        side->setTexCoordArray(0, coordinates.get());
        osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array;
        colours->push_back(osg::Vec4(1, 1, 1, 1));
        side->setColorArray(colours.get(), osg::Array::BIND_OVERALL);
        // The cross product of two edges points square to the wall, its side set by the outline's
        // orientation. Two equal neighbouring points give a zero vector, which is left as it is.
        osg::Vec3f normal = ((*v)[1] - (*v)[0]) ^ ((*v)[2] - (*v)[0]);
        if (normal.length() > 0)
            normal.normalize();
        osg::ref_ptr<osg::Vec3Array> normals = new osg::Vec3Array;
        normals->push_back(normal);
        side->setNormalArray(normals.get(), osg::Array::BIND_OVERALL);
        side->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));
        geode->addDrawable(side.get());
    }
}

// Draws each shape as a separate strip in one geometry. A strip does not close itself, so a closed
// contour needs its first point again at the end.
osg::Geometry *Panel::createLine(osg::Vec3f normal, ShapeList &shapes, osg::Vec3f offset,
                                 osg::Vec4f colour)
{
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> points = new osg::Vec3Array;
    geometry->setVertexArray(points.get());
    osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array;
    colours->push_back(colour);
    geometry->setColorArray(colours.get(), osg::Array::BIND_OVERALL);
    osg::ref_ptr<osg::Vec3Array> normals = new osg::Vec3Array;
    normals->push_back(normal);
    geometry->setNormalArray(normals.get(), osg::Array::BIND_OVERALL);
    for (const auto &shape : shapes) {
        const osg::ref_ptr<osg::Vec3dArray> shapePoints = shape->getPoints();
        if (!shapePoints || shapePoints->empty())
            continue;
        const unsigned first = points->size();
        for (const osg::Vec3d &p : *shapePoints)
            points->push_back(osg::Vec3f(p) + offset);
        geometry->addPrimitiveSet(new osg::DrawArrays(GL_LINE_STRIP, first, points->size() - first));
    }
    geometry->getOrCreateStateSet()->setAttribute(new osg::LineWidth(3.0f));
    return geometry.release();
}

// Finds or loads the image and, if a geode is given, puts it on that geode's state set. With a
// null geode it only loads the image.
osg::Image *Panel::SetTexture(osg::Geode *geode, const std::string &file, int grain)
{
    const std::string name = osgDB::convertStringFromUTF8toCurrentCodePage(file);
    // The key is the veneer name as given, not the resolved path, so a name found here skips the
    // disk altogether.
    osg::ref_ptr<osg::Image> image =
        dynamic_cast<osg::Image *>(imageCache().getRefFromObjectCache(name).get());
    if (!image && !file.empty()) {
        const std::string path = localVeneerPath(name);
        if (!path.empty()) {
            image = osgDB::readRefImageFile(path, osgDB::Registry::instance()->getOptions());
            // Only images that loaded are kept, so a missing file is looked for again on the next
            // call.
            if (image)
                imageCache().addEntryToObjectCache(name, image.get());
        }
    }
    if (geode) {
        // Any other grain, including the -1 from grainOf, leaves the geode's state set untouched,
        // though the image is still returned.
        if (grain == 0 || grain == 2) {
            SetTexture2D(*geode->getOrCreateStateSet(), image.get(),
                         osg::Matrixd::rotate(osg::PI_2, osg::Vec3d(0, 0, 1)));
        } else if (grain == 1) {
            SetTexture2D(*geode->getOrCreateStateSet(), image.get(), osg::Matrixd());
        }
    }
    // The cache keeps the image alive.
    return image.get();
}

void Panel::SetTexture2D(osg::StateSet &stateSet, osg::Image *image, const osg::Matrixd &matrix)
{
    osg::ref_ptr<osg::Texture2D> texture = new osg::Texture2D(image);
    texture->setDataVariance(osg::Object::DYNAMIC);
    // Coordinates beyond 1 mirror the image at each repeat, so neighbouring copies meet with equal
    // edges.
    texture->setWrap(osg::Texture::WRAP_S, osg::Texture::MIRROR);
    texture->setWrap(osg::Texture::WRAP_T, osg::Texture::MIRROR);
    texture->setBorderColor(osg::Vec4d(1, 1, 1, 1));
    stateSet.setTextureAttributeAndModes(0, texture.get(), osg::StateAttribute::ON);
    if (!matrix.isIdentity() && !matrix.isNaN()) {
        stateSet.setTextureAttributeAndModes(0, new osg::TexMat(matrix),
                                             osg::StateAttribute::ON);
    }
}

osg::Image *Panel::setTexture(const std::string &file)
{
    // Stored before the check for faces, so the name is kept for the next rebuild even if there is
    // nothing to draw on yet.
    set_veneer(file);
    osg::ref_ptr<osg::Geode> faces = m_faceGeode.get();
    if (!faces)
        return nullptr;
    osg::Image *image = SetTexture(faces.get(), file, grainOf(get_textureDirVal(0)));
    if (image) {
        m_textureWidth = image->s();
        m_textureHeight = image->t();
    }
    // Untiled coordinates depend on the image size taken over just above, so they are renewed
    // after it.
    updateUV();
    return image;
}

// Recomputes both faces from their current vertex arrays, so the counts still match after
// tessellation.
void Panel::updateUV()
{
    const bool tiled = get_isTilingVal(0) != 0.0f;
    for (osg::Geometry *face : {m_face0.get(), m_face1.get()}) {
        if (!face)
            continue;
        updateUV(dynamic_cast<osg::Vec3Array *>(face->getVertexArray()),
                 dynamic_cast<osg::Vec2Array *>(face->getTexCoordArray(0)), tiled);
        // A compiled display list would go on drawing the old coordinates.
        face->dirtyDisplayList();
    }
}

void Panel::updateUV(osg::Vec3Array *vertices, osg::Vec2Array *coordinates, bool tiled)
{
    if (!vertices || !coordinates)
        return;
    // Tiled stretches one image over the whole panel: with a width of 2000, x = 1000 gives u =
    // 0.5. Untiled repeats it by its pixel size: with 512 pixels, x = 1024 gives u = 2.
    const float su = tiled ? m_xoyW : float(m_textureWidth);
    const float sv = tiled ? m_xoyD : float(m_textureHeight);
    // Also keeps the division below away from zero; the coordinates then stay as they were.
    if (su < 1 || sv < 1)
        return;
    coordinates->clear();
    for (const osg::Vec3f &v : *vertices)
        coordinates->push_back(osg::Vec2(v.x() / su, v.y() / sv));
    // Tells OSG that the array changed, so that copies in buffer objects are uploaded again.
    coordinates->dirty();
}
