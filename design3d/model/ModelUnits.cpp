/*
 * Builds scene units that show model files scaled to the unit's size. A rebuild pushes the common
 * parameters, settles which file to show, and then showModel reads it through the detail-level and
 * cache functions and hangs it under a scaling transform. Ironware puts a step before this that
 * derives type, file and name from the description, and HangingClothes assembles three Ironware
 * parts instead of showing a file of its own. Loaded nodes are shared between units through a
 * cache that doesn't own them, and a LookupRun remembers failed reads for as long as it lives.
 */
#include "ModelUnits.h"

#include "SharedState_p.h"
#include "UnitVisitor.h"
#include "view/SceneUtils.h"

#include "common/BaseFolder.h"

#include <osg/CullFace>
#include <osg/LOD>
#include <osg/Notify>
#include <osgDB/ReadFile>
#include <osgDB/Registry>

#include <mpParser.h>

#include <QDir>
#include <QFileInfo>

#include <cfloat>
#include <cmath>
#include <map>

namespace {

// "./data/model/衣托.l.IVE" -> "衣托": no folder, no extension.
std::string plainName(const std::string &file)
{
    const std::size_t slash = file.find_last_of("/\\");
    std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    // Cuts at the first dot, while variantName splits at the last: "a.l.IVE" becomes "a" here, but
    // "a.l-M.IVE" there.
    const std::size_t dot = name.find('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// "data\model\铰链.IVE" + "-M" -> "data\model\铰链-M.IVE".
std::string variantName(const std::string &file, const char *suffix)
{
    const std::size_t slash = file.find_last_of("/\\");
    const std::size_t dot = file.rfind('.');
    // A dot before the last slash belongs to a folder, not to an extension: "./data/handle" with
    // "-M" becomes "./data/handle-M".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return file + suffix;
    return file.substr(0, dot) + suffix + file.substr(dot);
}

// Stored names keep their backslashes; a relative one is taken from the base folder.
// Only an existing local file is read, so no name reaches a network reader.
QString localModelPath(const std::string &file)
{
    QString name = QString::fromUtf8(file.c_str()).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QFileInfo(name).isRelative())
        name = velmor::baseFolder() + QLatin1Char('/') + name;
    // cleanPath folds the "./" that some stored names begin with, so ".\data\model\x.IVE" ends as
    // data/model/x.IVE under the base folder. An empty result tells the caller that there is no
    // such file.
    const QFileInfo info(QDir::cleanPath(name));
    return info.isFile() ? info.absoluteFilePath() : QString();
}

// Keys are the names as passed in, not resolved paths, so two spellings of one file get separate
// entries. Observer pointers let a node die with its last user; its entry then stays behind empty
// and is filled again by the next read.
std::map<std::string, osg::observer_ptr<osg::Node>> &nodeCache()
{
    static std::map<std::string, osg::observer_ptr<osg::Node>> cache;
    return cache;
}

// Sets the file but no hardware type: with a type such as WoodenTenon, Ironware::rebuild would
// replace the file by that type's default.
osg::ref_ptr<Ironware> railPart(const char *file)
{
    osg::ref_ptr<Ironware> part = new Ironware;
    part->set_modelFile(file);
    return part;
}

} // namespace

// Model

Model::Model() = default;

Model::Model(const Model &other)
    : BaseUnit(other)
    , m_model(other.m_model)
{
}

Model::Model(const Model &other, const osg::CopyOp &op)
    : BaseUnit(other, op)
{
}

Model::~Model() = default;

// The cast accepts subclasses too: an Ironware counts as a Model, but a plain Model doesn't count
// as an Ironware.
bool Model::isSameKindAs(const osg::Object *obj) const
{
    return dynamic_cast<const Model *>(obj) != nullptr;
}

void Model::accept(osg::NodeVisitor &nv)
{
    UnitVisitor::acceptUnit(*this, nv);
}

void Model::set_modelFile(std::string file)
{
    getorCreateParamData()->setProperty("modelFile", std::move(file));
}

std::string Model::get_modelFile(const std::string &defaultText) const
{
    return getProperty("modelFile", defaultText);
}

namespace {

// Innermost run of this thread; the runs form a stack linked through m_outer.
thread_local Model::LookupRun *currentLookupRun = nullptr;

} // namespace

Model::LookupRun::LookupRun()
    : m_outer(currentLookupRun)
{
    currentLookupRun = this;
}

// Hands back to the enclosing run, so runs must end in the reverse order of their start, as scoped
// locals do.
Model::LookupRun::~LookupRun()
{
    currentLookupRun = m_outer;
}

// The raw pointer comes from release(), so a freshly read node may have no owner at all; the
// caller must put it into a ref_ptr at once.
osg::Node *Model::readNodeFileWithCache(const std::string &file)
{
    if (file.empty())
        return nullptr;
    osg::observer_ptr<osg::Node> &entry = nodeCache()[file];
    osg::ref_ptr<osg::Node> cached;
    // lock() takes a strong reference only if the node still exists, so a node that is going away
    // is never handed out.
    if (entry.lock(cached))
        return cached.release();
    // The outermost run holds the misses, so a nested one sees those of its caller.
    LookupRun *run = currentLookupRun;
    while (run && run->m_outer)
        run = run->m_outer;
    if (run && run->m_unreadable.count(file))
        return nullptr;
    const QString path = localModelPath(file);
    osg::ref_ptr<osg::Node> node = path.isEmpty() ? nullptr
                                                  : osgDB::readRefNodeFile(path.toUtf8().toStdString(),
                                                                           osgDB::Registry::instance()->getOptions());
    if (!node) {
        if (run)
            run->m_unreadable.insert(file);
        return nullptr;
    }
    // Cached before the setup below, which therefore happens once per loaded node and is seen by
    // every unit sharing it.
    entry = node;
    node->setDataVariance(osg::Object::STATIC);
    // PROTECTED keeps an OVERRIDE set higher up in the scene from replacing this polygon mode.
    node->getOrCreateStateSet()->setAttributeAndModes(
        filledPolygonMode(), osg::StateAttribute::ON | osg::StateAttribute::PROTECTED);
    node->setName(plainName(file));
    return node.release();
}

osg::Node *Model::readNodeFileWithLOD(const std::string &file)
{
    osg::ref_ptr<osg::Node> base = readNodeFileWithCache(file);
    if (!base) {
        if (!file.empty() && osg::isNotifyEnabled(osg::NOTICE))
            osg::notify(osg::NOTICE) << "can not read model:" << file << std::endl;
        return nullptr;
    }
    // A missing level falls back to the next finer one: with "-M" present and "-L" missing, "-M"
    // serves from 300 outwards. Models without variants cause two failed lookups per call, which a
    // LookupRun cuts short.
    osg::ref_ptr<osg::Node> medium = readNodeFileWithCache(variantName(file, "-M"));
    if (!medium)
        medium = base;
    osg::ref_ptr<osg::Node> low = readNodeFileWithCache(variantName(file, "-L"));
    if (!low)
        low = medium;
    osg::ref_ptr<osg::LOD> lod = new osg::LOD;
    // Each range ends where the next begins, so exactly one level shows at a given distance,
    // without gap or overlap.
    lod->addChild(base.get(), 0.0f, 300.0f);
    lod->addChild(medium.get(), 300.0f, 800.0f);
    lod->addChild(low.get(), 800.0f, FLT_MAX);
    return lod.release();
}

bool Model::rebuild()
{
    // Has to come first, since showModel computes its scale from the unit's sizes.
    pushCommonParameter();
    return showModel();
}

bool Model::showModel()
{
    // The child list owns the transform and m_model only observes it, so if it has been removed
    // elsewhere the lock fails and there is nothing to take out.
    osg::ref_ptr<osg::MatrixTransform> previous;
    if (m_model.lock(previous))
        removeChild(previous.get());
    static const std::string none;
    const std::string *stored = getParamData() ? getParamData()->findProperty("modelFile") : nullptr;
    const std::string &file = stored ? *stored : none;
    osg::ref_ptr<osg::Node> node = readNodeFileWithLOD(file);
    // Happens before the check for a missing node, so a unit whose file can't be read still gets a
    // name from it.
    if (getName().empty())
        setName(plainName(file));
    if (!node)
        return false;

    // Scale per axis is wanted size over model size: width 600 for a model 300 wide gives 2. An
    // axis where either is almost zero keeps 1, which avoids dividing by zero and lets a caller
    // pass 0 for "leave as modelled", as HangingClothes does for its rail.
    double s[3] = {1.0, 1.0, 1.0};
    try {
        double extent[3];
        osgUtilEx::getModelSize(node.get(), extent[0], extent[1], extent[2]);
        const double size[3] = {getWidth(), getDepth(), getHeight()};
        for (int i = 0; i < 3; ++i) {
            if (std::fabs(extent[i]) > 1e-6 && std::fabs(size[i]) > 1e-6)
                s[i] = size[i] / extent[i];
        }
    } catch (...) {
        s[0] = s[1] = s[2] = 1.0;
    }
    // A mirrored size turns the model inside out; cull the front to show its outside.
    if (s[0] * s[1] * s[2] < 0)
        getOrCreateStateSet()->setAttributeAndModes(new osg::CullFace(osg::CullFace::FRONT),
                                                    osg::StateAttribute::ON);

    osg::ref_ptr<osg::MatrixTransform> transform =
        new osg::MatrixTransform(osg::Matrixd::scale(s[0], s[1], s[2]));
    transform->addChild(node.get());
    m_model = transform;
    addChild(transform.get());
    return true;
}

// Ironware

Ironware::Ironware() = default;

Ironware::Ironware(const Ironware &other)
    : Model(other)
    , m_type(other.m_type)
{
}

Ironware::Ironware(const Ironware &other, const osg::CopyOp &op)
    : Model(other, op)
{
}

Ironware::~Ironware() = default;

bool Ironware::isSameKindAs(const osg::Object *obj) const
{
    return dynamic_cast<const Ironware *>(obj) != nullptr;
}

void Ironware::accept(osg::NodeVisitor &nv)
{
    UnitVisitor::acceptUnit(*this, nv);
}

std::string Ironware::get_IronwareType(const std::string &defaultText) const
{
    return getProperty("IronwareType", defaultText);
}

void Ironware::set_IronwareType(std::string type)
{
    getorCreateParamData()->setProperty("IronwareType", std::move(type));
}

// Paths are relative and keep the stored backslashes; localModelPath resolves them on reading.
// Kinds without a case, such as Hook, give an empty name, for which showModel shows nothing.
std::string Ironware::GetDefaultModelFile(const IronwareType &type)
{
    switch (type._to_integral()) {
    case IronwareType::TripleConnection:
        return "data\\model\\三合一连接件.IVE";
    case IronwareType::ComboConnection:
        return "data\\model\\层板托.IVE";
    case IronwareType::MovablePin:
        return "data\\model\\层板钉.IVE";
    case IronwareType::WoodenTenon:
        return "data\\model\\木榫.IVE";
    case IronwareType::DoorHandle:
        return "data\\model\\A级拉手-S355-160BSN.IVE";
    case IronwareType::Hinge:
        return "data\\model\\铰链.IVE";
    case IronwareType::LaMiLuoConnection:
        return "data\\model\\新型连接件.IVE";
    case IronwareType::DrawerGuide:
        return ".\\data\\model\\三节导轨.IVE";
    case IronwareType::TrouserBar:
        return "data\\model\\裤架杆.IVE";
    case IronwareType::DoubleTripleConnection:
        return "data\\model\\对拉杆.IVE";
    default:
        return {};
    }
}

// The name is matched without regard to case, so "hinge" selects the hinge file. An unknown or
// absent name leaves both file and type as they were.
void Ironware::setModelFileByType()
{
    const std::string name = get_IronwareType("");
    if (const auto type = IronwareType::_from_string_nocase_nothrow(name.c_str())) {
        set_modelFile(GetDefaultModelFile(*type));
        m_type = *type;
    }
}

bool Ironware::rebuild()
{
    removeNotBaseUnitChildren();
    pushCommonParameter();
    ParamData *data = getParamData();
    // A numeric "type" takes precedence over a stored name: 5 overwrites "IronwareType" with
    // "Hinge", and the block below then works from that name alone.
    if (data && data->isHasProperty("type")) {
        const int number = ParamData::stringToInt(data->getProperty("type"));
        if (const auto type = IronwareType::_from_integral_nothrow(number)) {
            m_type = *type;
        } else {
            // No name for the number: keep a valid name rather than none.
            osg::notify(osg::NOTICE) << "unknown hardware type " << number << std::endl;
            m_type = IronwareType::IronwareNull;
        }
        data->setProperty("IronwareType", m_type._to_string());
    }
    const std::string *typeName = data ? data->findProperty("IronwareType") : nullptr;
    if (typeName) {
        m_type = IronwareType::_from_string(typeName->c_str());
        // These kinds get their default file on each rebuild, whatever was stored. Others, such as
        // DoorHandle and Hinge, keep the file they have.
        switch (m_type._to_integral()) {
        case IronwareType::TripleConnection:
        case IronwareType::ComboConnection:
        case IronwareType::MovablePin:
        case IronwareType::WoodenTenon:
        case IronwareType::LaMiLuoConnection:
        case IronwareType::UConnection:
        case IronwareType::DoubleTripleConnection:
            // The name was read exactly above, so the type is known.
            set_modelFile(GetDefaultModelFile(m_type));
            break;
        default:
            break;
        }
        // Only a missing or empty name is filled in, so a name given by the user survives.
        const std::string *name = data->findAttribute("Name");
        if (!name || name->empty())
            data->setName(osgUtilEx::toChs(m_type));
    }
    getOrCreateStateSet()->setMode(GL_BLEND, osg::StateAttribute::OFF);

    setDeferredParser({{"W", double(getWidth())}, {"D", double(getDepth())}, {"H", double(getHeight())}});

    // Sizes and placement are pushed above; only the name may have changed since.
    if (data) {
        // Must precede showModel, which names the unit after its file only when the name is empty.
        const std::string *name = data->findAttribute("Name");
        setName(name ? *name : std::string());
    }
    showModel();
    BaseUnit::rebuild();
    return true;
}

// HangingClothes

HangingClothes::HangingClothes() = default;

HangingClothes::HangingClothes(const HangingClothes &other)
    : Ironware(other)
    , m_crop(other.m_crop)
{
}

HangingClothes::HangingClothes(const HangingClothes &other, const osg::CopyOp &op)
    : Ironware(other, op)
{
}

HangingClothes::~HangingClothes() = default;

bool HangingClothes::isSameKindAs(const osg::Object *obj) const
{
    return dynamic_cast<const HangingClothes *>(obj) != nullptr;
}

void HangingClothes::accept(osg::NodeVisitor &nv)
{
    UnitVisitor::acceptUnit(*this, nv);
}

// Writes the property as well as the member, because rebuild reads the crop back from the
// property.
void HangingClothes::updateCropCut(int crop)
{
    m_crop = crop;
    getorCreateParamData()->setProperty("cropCut", crop);
}

bool HangingClothes::rebuild()
{
    pushCommonParameter();
    ParamData *data = getParamData();
    if (!data)
        return false;
    // Both the child descriptions and the scene children go, otherwise each rebuild would add
    // three more parts to the old ones.
    data->getParamDataList().clear();
    removeChildren(0, getNumChildren());
    m_crop = ParamData::stringToInt(data->getProperty("cropCut", "0"));

    osg::ref_ptr<Ironware> left = railPart("./data/model/衣托.l.IVE");
    if (left->rebuild())
        addChild(left.get());

    osg::ref_ptr<Ironware> rail = railPart("./data/model/衣杆.IVE");
    // Half the crop is left free at each end: width 800 and crop 20 put the rail at 10 with a
    // width of 780. The halving is in integers, so a crop of 25 starts at 12 and leaves 13 at the
    // far end.
    rail->updatePosition(osg::Vec3f(float(m_crop / 2), 0, 0));
    rail->setWidth(getWidth() - float(m_crop));
    rail->setDepth(0);
    rail->setHeight(0);
    if (rail->rebuild())
        addChild(rail.get());

    osg::ref_ptr<Ironware> right = railPart("./data/model/衣托.r.IVE");
    right->updatePosition(osg::Vec3f(getWidth(), 0, 0));
    if (right->rebuild())
        addChild(right.get());
    return getNumChildren() > 0;
}
