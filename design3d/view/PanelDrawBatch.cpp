#include "view/PanelDrawBatch.h"

#include "panel/Panel.h"
#include "view/WireFrameCreater.h"

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/NodeCallback>
#include <osg/Transform>
#include <osg/TriangleIndexFunctor>

#include <algorithm>
#include <vector>

namespace {

bool batchPolygonal(GLenum mode)
{
    switch (mode) {
    case GL_TRIANGLES:
    case GL_TRIANGLE_STRIP:
    case GL_TRIANGLE_FAN:
    case GL_QUADS:
    case GL_QUAD_STRIP:
    case GL_POLYGON:
        return true;
    default:
        return false;
    }
}

// One value per vertex or one for all; anything else the batch does not copy.
template <class ArrayT>
const ArrayT *batchArray(const osg::Array *array, unsigned vertices, bool overallAllowed)
{
    const auto *typed = dynamic_cast<const ArrayT *>(array);
    if (!typed)
        return nullptr;
    const osg::Array::Binding binding = typed->getBinding();
    if (binding == osg::Array::BIND_OVERALL)
        return overallAllowed && !typed->empty() ? typed : nullptr;
    if (binding != osg::Array::BIND_PER_VERTEX && binding != osg::Array::BIND_UNDEFINED)
        return nullptr;
    return typed->size() == vertices ? typed : nullptr;
}

// A face the batch can copy: plain arrays, polygons only, nothing of its own to apply.
const osg::Geometry *batchGeometry(const osg::Drawable *drawable)
{
    const osg::Geometry *geometry = drawable ? drawable->asGeometry() : nullptr;
    if (!geometry || geometry->getStateSet() || geometry->getDrawCallback() || geometry->getCullCallback()
        || geometry->getNodeMask() == 0 || geometry->getNumTexCoordArrays() > 1
        || geometry->getNumVertexAttribArrays() > 0)
        return nullptr;
    const auto *vertices = dynamic_cast<const osg::Vec3Array *>(geometry->getVertexArray());
    if (!vertices || vertices->empty())
        return nullptr;
    const unsigned n = vertices->size();
    if (!batchArray<osg::Vec3Array>(geometry->getNormalArray(), n, true)
        || !batchArray<osg::Vec4Array>(geometry->getColorArray(), n, true))
        return nullptr;
    if (const osg::Array *coordinates = geometry->getTexCoordArray(0);
        coordinates && !batchArray<osg::Vec2Array>(coordinates, n, false))
        return nullptr;
    if (geometry->getSecondaryColorArray() || geometry->getFogCoordArray())
        return nullptr;
    for (unsigned i = 0; i < geometry->getNumPrimitiveSets(); ++i)
        if (!batchPolygonal(geometry->getPrimitiveSet(i)->getMode()))
            return nullptr;
    return geometry;
}

// A panel's wire-frame overlay the batch can copy: plain lines, one colour for all or one
// per vertex, a look of its own (the batch draws all overlays with the first one's look).
const osg::Geometry *batchOverlay(const osg::Node *node)
{
    const osg::Geometry *geometry = node ? node->asGeometry() : nullptr;
    if (!geometry || geometry->getName() != WireFrameCreater::GetFrameNodeName() || !geometry->getStateSet()
        || geometry->getDrawCallback() || geometry->getCullCallback() || geometry->getNumTexCoordArrays() > 0
        || geometry->getNumVertexAttribArrays() > 0 || geometry->getSecondaryColorArray()
        || geometry->getFogCoordArray())
        return nullptr;
    const auto *vertices = dynamic_cast<const osg::Vec3Array *>(geometry->getVertexArray());
    if (!vertices || vertices->empty() || !batchArray<osg::Vec4Array>(geometry->getColorArray(), vertices->size(), true))
        return nullptr;
    for (unsigned i = 0; i < geometry->getNumPrimitiveSets(); ++i) {
        const GLenum mode = geometry->getPrimitiveSet(i)->getMode();
        if (mode != GL_LINES && mode != GL_LINE_STRIP && mode != GL_LINE_LOOP)
            return nullptr;
    }
    return geometry;
}

// The overlay's lines as pairs of indices from base; false when an index leaves its vertices.
bool batchLines(const osg::Geometry &geometry, GLuint base, std::vector<GLuint> &out)
{
    const unsigned vertices = geometry.getVertexArray()->getNumElements();
    for (unsigned i = 0; i < geometry.getNumPrimitiveSets(); ++i) {
        const osg::PrimitiveSet &set = *geometry.getPrimitiveSet(i);
        const unsigned n = set.getNumIndices();
        for (unsigned k = 0; k < n; ++k)
            if (set.index(k) >= vertices)
                return false;
        const auto segment = [&](unsigned a, unsigned b) {
            out.push_back(base + set.index(a));
            out.push_back(base + set.index(b));
        };
        if (set.getMode() == GL_LINES) {
            for (unsigned k = 0; k + 1 < n; k += 2)
                segment(k, k + 1);
        } else {
            for (unsigned k = 0; k + 1 < n; ++k)
                segment(k, k + 1);
            if (set.getMode() == GL_LINE_LOOP && n > 2)
                segment(n - 1, 0);
        }
    }
    return true;
}

struct BatchTriangles
{
    std::vector<GLuint> *indices = nullptr;
    GLuint base = 0;
    void operator()(unsigned a, unsigned b, unsigned c)
    {
        indices->push_back(base + a);
        indices->push_back(base + b);
        indices->push_back(base + c);
    }
};

} // namespace

// What the panels' cull callbacks hold of the batch: the batch's faces while they live.
// Read by every panel every frame, without the lock that an observer costs.
struct PanelDrawBatchLink : public osg::Referenced
{
    PanelDrawBatch::Faces *faces = nullptr;
};

class PanelDrawBatch::Faces : public osg::Referenced
{
public:
    Faces(osg::Node *design, const osg::Group &batch)
        : m_design(design)
        , m_batch(batch)
        , m_link(new PanelDrawBatchLink)
    {
        m_link->faces = this;
    }

    // Copies the panel's faces into the batch; false when they cannot be copied.
    bool add(Panel &panel, const osg::NodePath &path);
    void finish(osg::Group &batch);
    // What the batch draws of the panel at this slot in the cull under way: its face geode
    // (null when the panel draws itself) and its wire-frame overlay (null when none is drawn
    // here).
    struct Taken
    {
        const osg::Node *faces = nullptr;
        const osg::Node *overlay = nullptr;
    };
    Taken take(unsigned slot, osg::Node &panel, osg::NodeVisitor &nv);
    // Sets the drawn indices to the panels taken in this cull.
    void update(unsigned traversal);

    std::size_t panelCount() const { return m_slots.size(); }
    std::size_t drawn() const { return m_drawn; }

protected:
    ~Faces() override { m_link->faces = nullptr; }

private:
    struct Slot
    {
        // The panel the slot was made for, only compared: a copy of the panel shares its
        // callback. What the batch draws is judged by the faces held below, never by this.
        const Panel *panel = nullptr;
        // The face geode and its place among the panel's children, compared the same way.
        const osg::Node *geode = nullptr;
        unsigned faceChild = 0;
        // Held, so that a drawable put in the place of one taken out never passes for it.
        std::vector<osg::ref_ptr<const osg::Drawable>> drawables;
        osg::Matrixd world;
        unsigned look = 0;
        std::size_t first = 0;
        std::size_t count = 0;
        unsigned takenIn = ~0u;
        bool inDrawn = false;
        // The overlay copied into the lines, held for the same reason as the drawables.
        osg::ref_ptr<const osg::Geometry> overlay;
        std::size_t lineFirst = 0;
        std::size_t lineCount = 0;
        bool overlayTaken = false;
        bool inLines = false;
    };
    // The panels' wire-frame overlays in world coordinates, copied as a cull first meets
    // them: ten thousand overlays drawn one by one held each frame of the wire frame for
    // a third of a second.
    struct Lines
    {
        osg::ref_ptr<osg::StateSet> stateSet;
        // An overlay look found equal to the lines' in this cull: overlays share their sets
        // a few hundred at a time, so each set is compared once a frame, not once a panel.
        osg::ref_ptr<const osg::StateSet> sameLook;
        unsigned sameLookIn = ~0u;
        osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
        osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array;
        std::vector<GLuint> all;
        std::size_t live = 0;
        bool grown = false;
        osg::ref_ptr<osg::Geometry> geometry;
        osg::ref_ptr<osg::Geode> geode;
        osg::ref_ptr<osg::DrawElementsUInt> drawn;
    };
    struct Look
    {
        // A copy taken when the batch was made: the panel's own set may change later.
        osg::ref_ptr<osg::StateSet> stateSet;
        osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
        osg::ref_ptr<osg::Vec3Array> normals = new osg::Vec3Array;
        osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array;
        osg::ref_ptr<osg::Vec2Array> coordinates = new osg::Vec2Array;
        bool textured = false;
        std::vector<GLuint> all;
        std::vector<unsigned> members;
        osg::ref_ptr<osg::Geode> geode;
        osg::ref_ptr<osg::DrawElementsUInt> drawn;
    };
    // Where the cull under way reached the last panel's parent: the panels of a cabinet
    // share it, and walking the path and its matrices again for each was most of the rest.
    struct Place
    {
        osg::NodePath path;
        unsigned traversal = ~0u;
        bool reached = false;
        osg::Matrixd world;
    };

    const Place &placeOf(const osg::NodePath &path, unsigned traversal);

    unsigned lookOf(const osg::StateSet *stateSet);
    // The overlay of the panel drawn with the lines in this cull, else null.
    const osg::Geometry *takeOverlay(Slot &slot, osg::Group &panel, const osg::NodeVisitor &nv);
    bool drawnWithLines(const osg::StateSet &look, unsigned traversal);
    void updateLines(unsigned traversal);

    osg::observer_ptr<osg::Node> m_design;
    // The batch owns this: a batch taken out of the scene draws nothing, its panels draw.
    const osg::Group &m_batch;
    std::vector<Slot> m_slots;
    std::vector<Look> m_looks;
    Lines m_lines;
    Place m_place;
    std::size_t m_drawn = 0;
    const osg::ref_ptr<PanelDrawBatchLink> m_link;
};

namespace {

// On a panel: the batch draws its faces and the cull passes the face geode by, or the
// panel is culled whole as before. Passed by before the cull enters it: a geode entered
// pushes its state for nothing, and ten thousand such states are made and pruned a frame.
class BatchFaceCull : public osg::NodeCallback
{
public:
    BatchFaceCull(PanelDrawBatchLink *link, unsigned slot)
        : m_link(link)
        , m_slot(slot)
    {
    }
    void operator()(osg::Node *node, osg::NodeVisitor *nv) override
    {
        PanelDrawBatch::Faces *faces = m_link->faces;
        const PanelDrawBatch::Faces::Taken drawn =
            faces ? faces->take(m_slot, *node, *nv) : PanelDrawBatch::Faces::Taken();
        osg::Group *panel = node->asGroup();
        if (!drawn.faces || !panel) {
            traverse(node, nv);
            return;
        }
        for (unsigned i = 0; i < panel->getNumChildren(); ++i)
            if (panel->getChild(i) != drawn.faces && panel->getChild(i) != drawn.overlay)
                panel->getChild(i)->accept(*nv);
    }

private:
    // Only the batch keeps its faces: once it has gone the panel draws itself.
    const osg::ref_ptr<PanelDrawBatchLink> m_link;
    unsigned m_slot;
};

// Every panel of a design, hidden ones too (they may be shown later), with its world matrix.
class BatchGather : public osg::NodeVisitor
{
public:
    explicit BatchGather(PanelDrawBatch::Faces &faces)
        : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN)
        , m_faces(faces)
    {
        setNodeMaskOverride(~0u);
    }
    void apply(osg::Node &node) override
    {
        if (auto *panel = dynamic_cast<Panel *>(&node))
            m_faces.add(*panel, getNodePath());
        traverse(node);
    }

private:
    PanelDrawBatch::Faces &m_faces;
};

} // namespace

unsigned PanelDrawBatch::Faces::lookOf(const osg::StateSet *stateSet)
{
    // A look is drawn in parts of a few hundred panels: the first frame that shows a part
    // loads only its buffers, so drawing a design in slices loads it over the slices, and a
    // panel that changes rebuilds the indices of its part only.
    constexpr std::size_t kPanelsPerPart = 512;
    for (auto look = m_looks.rbegin(); look != m_looks.rend(); ++look) {
        const osg::StateSet *own = look->stateSet.get();
        if (stateSet && own ? stateSet->compare(*own, true) != 0 : stateSet != own)
            continue;
        if (look->members.size() < kPanelsPerPart)
            return unsigned(m_looks.rend() - look - 1);
        Look part;
        part.stateSet = look->stateSet;
        m_looks.push_back(std::move(part));
        return unsigned(m_looks.size() - 1);
    }
    Look look;
    if (stateSet)
        look.stateSet = new osg::StateSet(*stateSet, osg::CopyOp::SHALLOW_COPY);
    m_looks.push_back(std::move(look));
    return unsigned(m_looks.size() - 1);
}

bool PanelDrawBatch::Faces::add(Panel &panel, const osg::NodePath &path)
{
    osg::Geode *geode = panel.getFaceGeode();
    // A panel marked by an earlier batch of the same design is taken over.
    if (!geode || geode->getNumParents() != 1 || geode->getParent(0) != &panel || geode->getCullCallback()
        || (panel.getCullCallback() && !dynamic_cast<BatchFaceCull *>(panel.getCullCallback()))
        || geode->getNumDrawables() == 0 || geode->getNodeMask() == 0)
        return false;
    // The batch draws under the design's parent: nothing between may bring a look of its own.
    const auto root = std::find(path.begin(), path.end(), m_design.get());
    if (root == path.end())
        return false;
    for (auto node = root; node != path.end(); ++node)
        if ((*node)->getStateSet())
            return false;
    std::vector<const osg::Geometry *> faces;
    for (unsigned i = 0; i < geode->getNumDrawables(); ++i) {
        const osg::Geometry *face = batchGeometry(geode->getDrawable(i));
        if (!face)
            return false;
        faces.push_back(face);
    }

    Slot slot;
    slot.panel = &panel;
    slot.geode = geode;
    slot.faceChild = panel.getChildIndex(geode);
    slot.world = osg::computeLocalToWorld(osg::NodePath(root, path.end()));
    slot.look = lookOf(geode->getStateSet());
    Look &look = m_looks[slot.look];
    slot.first = look.all.size();
    const osg::Matrixd normalMatrix = osg::Matrixd::inverse(slot.world);
    for (const osg::Geometry *face : faces) {
        slot.drawables.push_back(face);
        const auto &vertices = static_cast<const osg::Vec3Array &>(*face->getVertexArray());
        const auto &normals = static_cast<const osg::Vec3Array &>(*face->getNormalArray());
        const auto &colours = static_cast<const osg::Vec4Array &>(*face->getColorArray());
        const auto *coordinates = static_cast<const osg::Vec2Array *>(face->getTexCoordArray(0));
        const bool oneNormal = normals.getBinding() == osg::Array::BIND_OVERALL;
        const bool oneColour = colours.getBinding() == osg::Array::BIND_OVERALL;
        const GLuint base = GLuint(look.vertices->size());
        for (unsigned v = 0; v < vertices.size(); ++v) {
            look.vertices->push_back(osg::Vec3f(osg::Vec3d(vertices[v]) * slot.world));
            osg::Vec3d normal = osg::Matrixd::transform3x3(normalMatrix, osg::Vec3d(normals[oneNormal ? 0 : v]));
            normal.normalize();
            look.normals->push_back(osg::Vec3f(normal));
            look.colours->push_back(colours[oneColour ? 0 : v]);
            look.coordinates->push_back(coordinates ? (*coordinates)[v] : osg::Vec2f());
        }
        look.textured = look.textured || coordinates;
        osg::TriangleIndexFunctor<BatchTriangles> triangles;
        triangles.indices = &look.all;
        triangles.base = base;
        face->accept(triangles);
    }
    slot.count = look.all.size() - slot.first;
    look.members.push_back(unsigned(m_slots.size()));
    panel.setCullCallback(new BatchFaceCull(m_link.get(), unsigned(m_slots.size())));
    m_slots.push_back(std::move(slot));
    return true;
}

void PanelDrawBatch::Faces::finish(osg::Group &batch)
{
    for (Look &look : m_looks) {
        osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
        geometry->setDataVariance(osg::Object::DYNAMIC);
        geometry->setUseDisplayList(false);
        geometry->setUseVertexBufferObjects(true);
        geometry->setVertexArray(look.vertices.get());
        look.normals->setBinding(osg::Array::BIND_PER_VERTEX);
        geometry->setNormalArray(look.normals.get());
        look.colours->setBinding(osg::Array::BIND_PER_VERTEX);
        geometry->setColorArray(look.colours.get());
        if (look.textured)
            geometry->setTexCoordArray(0, look.coordinates.get());
        look.drawn = new osg::DrawElementsUInt(GL_TRIANGLES);
        geometry->addPrimitiveSet(look.drawn.get());
        look.geode = new osg::Geode;
        look.geode->setStateSet(look.stateSet.get());
        look.geode->addDrawable(geometry.get());
        // Nothing drawn until a cull has taken panels.
        look.geode->setNodeMask(0);
        batch.addChild(look.geode.get());
    }
    m_lines.geometry = new osg::Geometry;
    m_lines.geometry->setDataVariance(osg::Object::DYNAMIC);
    m_lines.geometry->setUseDisplayList(false);
    m_lines.geometry->setUseVertexBufferObjects(true);
    m_lines.geometry->setVertexArray(m_lines.vertices.get());
    m_lines.colours->setBinding(osg::Array::BIND_PER_VERTEX);
    m_lines.geometry->setColorArray(m_lines.colours.get());
    m_lines.drawn = new osg::DrawElementsUInt(GL_LINES);
    m_lines.geometry->addPrimitiveSet(m_lines.drawn.get());
    m_lines.geode = new osg::Geode;
    m_lines.geode->addDrawable(m_lines.geometry.get());
    m_lines.geode->setNodeMask(0);
    batch.addChild(m_lines.geode.get());
}

const PanelDrawBatch::Faces::Place &PanelDrawBatch::Faces::placeOf(const osg::NodePath &path, unsigned traversal)
{
    // The path up to the panel's parent; the same nodes in the same cull are the same place.
    const auto parentEnd = path.end() - 1;
    if (traversal == m_place.traversal && std::equal(path.begin(), parentEnd, m_place.path.begin(), m_place.path.end()))
        return m_place;
    m_place.path.assign(path.begin(), parentEnd);
    m_place.traversal = traversal;
    m_place.reached = false;
    // Reached through the design, with no look of its own brought on the way.
    auto root = m_place.path.rend();
    for (auto node = m_place.path.rbegin(); node != m_place.path.rend(); ++node) {
        if ((*node)->getStateSet())
            return m_place;
        if (*node == m_design.get()) {
            root = node;
            break;
        }
    }
    if (root == m_place.path.rend())
        return m_place;
    m_place.world = osg::computeLocalToWorld(osg::NodePath(root.base() - 1, m_place.path.end()));
    m_place.reached = true;
    return m_place;
}

PanelDrawBatch::Faces::Taken PanelDrawBatch::Faces::take(unsigned index, osg::Node &node, osg::NodeVisitor &nv)
{
    if (nv.getVisitorType() != osg::NodeVisitor::CULL_VISITOR || index >= m_slots.size()
        || m_batch.getNumParents() == 0)
        return {};
    Slot &slot = m_slots[index];
    // A copy of the panel shares this callback: only the panel it was made for is drawn here.
    if (slot.panel != &node)
        return {};
    auto *panel = static_cast<Panel *>(&node);
    // Pointers compared before any is followed: a frame of a large design is spent mostly
    // waiting for memory, and the faces found where they were are the ones held here.
    if (panel->getSelectedState() || panel->getStateSet() || slot.faceChild >= panel->getNumChildren()
        || panel->getChild(slot.faceChild) != slot.geode)
        return {};
    const osg::Geode *geode = panel->getChild(slot.faceChild)->asGeode();
    if (!geode || geode->getNumParents() != 1 || !nv.validNodeMask(*geode) || geode->getCullCallback()
        || geode->getNumChildren() != slot.drawables.size())
        return {};
    for (unsigned i = 0; i < slot.drawables.size(); ++i) {
        const osg::Drawable *drawable = slot.drawables[i].get();
        if (geode->getChild(i) != drawable || !nv.validNodeMask(*drawable) || drawable->getStateSet())
            return {};
    }
    const unsigned traversal = nv.getTraversalNumber();
    const osg::StateSet *look = m_looks[slot.look].stateSet.get();
    const osg::StateSet *own = geode->getStateSet();
    if (own && look ? own->compare(*look, true) != 0 : own != look)
        return {};
    const osg::NodePath &path = nv.getNodePath();
    if (path.empty() || path.back() != panel)
        return {};
    // At the place it had when the batch was made: the parent's place and the panel's own
    // step from it, summed as a whole path would be.
    osg::Matrixd world;
    if (panel != m_design.get()) {
        const Place &place = placeOf(path, traversal);
        if (!place.reached)
            return {};
        world = place.world;
    }
    if (const osg::Transform *transform = panel->asTransform())
        transform->computeLocalToWorldMatrix(world, &nv);
    if (world != slot.world)
        return {};
    slot.takenIn = traversal;
    return {geode, takeOverlay(slot, *panel, nv)};
}

const osg::Geometry *PanelDrawBatch::Faces::takeOverlay(Slot &slot, osg::Group &panel, const osg::NodeVisitor &nv)
{
    // Looked for in every panel every frame: the name is made once.
    static const std::string overlayName = WireFrameCreater::GetFrameNodeName();
    slot.overlayTaken = false;
    const osg::Geometry *overlay = nullptr;
    for (unsigned i = 0; i < panel.getNumChildren() && !overlay; ++i)
        if (panel.getChild(i)->getName() == overlayName)
            overlay = batchOverlay(panel.getChild(i));
    const auto forget = [this, &slot] {
        if (slot.overlay)
            m_lines.live -= slot.lineCount;
        slot.overlay = nullptr;
        slot.lineCount = 0;
    };
    if (!overlay || !drawnWithLines(*overlay->getStateSet(), nv.getTraversalNumber())) {
        forget();
        return nullptr;
    }
    if (!nv.validNodeMask(*overlay))
        return nullptr;
    const osg::StateSet *own = overlay->getStateSet();
    if (slot.overlay != overlay) {
        forget();
        if (!m_lines.stateSet)
            m_lines.stateSet = new osg::StateSet(*own, osg::CopyOp::SHALLOW_COPY);
        const auto &vertices = static_cast<const osg::Vec3Array &>(*overlay->getVertexArray());
        const auto &colours = static_cast<const osg::Vec4Array &>(*overlay->getColorArray());
        const bool oneColour = colours.getBinding() == osg::Array::BIND_OVERALL;
        const std::size_t first = m_lines.all.size();
        if (!batchLines(*overlay, GLuint(m_lines.vertices->size()), m_lines.all)) {
            m_lines.all.resize(first);
            return nullptr;
        }
        for (unsigned v = 0; v < vertices.size(); ++v) {
            m_lines.vertices->push_back(osg::Vec3f(osg::Vec3d(vertices[v]) * slot.world));
            m_lines.colours->push_back(colours[oneColour ? 0 : v]);
        }
        slot.overlay = overlay;
        slot.lineFirst = first;
        slot.lineCount = m_lines.all.size() - first;
        m_lines.live += slot.lineCount;
        m_lines.grown = true;
    }
    slot.overlayTaken = true;
    return overlay;
}

bool PanelDrawBatch::Faces::drawnWithLines(const osg::StateSet &look, unsigned traversal)
{
    if (m_lines.sameLookIn == traversal && m_lines.sameLook == &look)
        return true;
    if (m_lines.stateSet && look.compare(*m_lines.stateSet, true) != 0)
        return false;
    m_lines.sameLook = &look;
    m_lines.sameLookIn = traversal;
    return true;
}

void PanelDrawBatch::Faces::update(unsigned traversal)
{
    // The place the cull found holds for this cull only, whatever number the next one gets.
    m_place.traversal = ~0u;
    m_drawn = 0;
    for (Look &look : m_looks) {
        bool changed = false;
        for (unsigned index : look.members) {
            const Slot &slot = m_slots[index];
            changed = changed || (slot.takenIn == traversal) != slot.inDrawn;
        }
        if (changed) {
            look.drawn->clear();
            for (unsigned index : look.members) {
                Slot &slot = m_slots[index];
                slot.inDrawn = slot.takenIn == traversal;
                if (slot.inDrawn)
                    look.drawn->insert(look.drawn->end(), look.all.begin() + std::ptrdiff_t(slot.first),
                                       look.all.begin() + std::ptrdiff_t(slot.first + slot.count));
            }
            look.drawn->dirty();
            look.geode->setNodeMask(look.drawn->empty() ? 0u : ~0u);
        }
        for (unsigned index : look.members)
            m_drawn += m_slots[index].inDrawn ? 1 : 0;
    }
    updateLines(traversal);
}

void PanelDrawBatch::Faces::updateLines(unsigned traversal)
{
    Lines &lines = m_lines;
    bool changed = lines.grown;
    for (const Slot &slot : m_slots)
        changed = changed || (slot.takenIn == traversal && slot.overlayTaken) != slot.inLines;
    if (!changed)
        return;
    lines.drawn->clear();
    for (Slot &slot : m_slots) {
        slot.inLines = slot.takenIn == traversal && slot.overlayTaken;
        if (slot.inLines)
            lines.drawn->insert(lines.drawn->end(), lines.all.begin() + std::ptrdiff_t(slot.lineFirst),
                                lines.all.begin() + std::ptrdiff_t(slot.lineFirst + slot.lineCount));
    }
    if (lines.drawn->empty() && lines.all.size() > lines.live) {
        // Overlays taken away (the wire frame off): their copies go too, and the next
        // overlays start a fresh copy with their own look.
        for (Slot &slot : m_slots) {
            slot.overlay = nullptr;
            slot.lineCount = 0;
        }
        lines.live = 0;
        lines.all.clear();
        lines.vertices->clear();
        lines.colours->clear();
        lines.stateSet = nullptr;
        lines.sameLook = nullptr;
        lines.grown = true;
    }
    if (lines.grown) {
        lines.vertices->dirty();
        lines.colours->dirty();
        lines.geometry->dirtyBound();
        lines.grown = false;
    }
    lines.drawn->dirty();
    lines.geode->setStateSet(lines.stateSet.get());
    lines.geode->setNodeMask(lines.drawn->empty() ? 0u : ~0u);
}

PanelDrawBatch::PanelDrawBatch(osg::Node *design)
    : m_faces(new Faces(design, *this))
{
    setName("PanelDrawBatch");
    setDataVariance(osg::Object::DYNAMIC);
    if (design) {
        BatchGather gather(*m_faces);
        design->accept(gather);
    }
    m_faces->finish(*this);
}

PanelDrawBatch::~PanelDrawBatch() = default;

void PanelDrawBatch::traverse(osg::NodeVisitor &nv)
{
    // Only drawing sees the batch: picking and measuring go to the panels themselves.
    if (nv.getVisitorType() != osg::NodeVisitor::CULL_VISITOR)
        return;
    m_faces->update(nv.getTraversalNumber());
    osg::Group::traverse(nv);
}

std::size_t PanelDrawBatch::panelCount() const
{
    return m_faces->panelCount();
}

std::size_t PanelDrawBatch::drawnLastFrame() const
{
    return m_faces->drawn();
}
