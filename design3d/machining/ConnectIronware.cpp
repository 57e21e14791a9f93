#include "ConnectIronware.h"

#include "ConnectionInfo.h"
#include "model/ParamData.h"
#include "model/ProduceNode.h"
#include "model/UnitVisitor.h"

#include "common/NumberText.h"

#include <osg/Math>
#include <osg/Notify>

#include <algorithm>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>

ConnectIronware::ConnectIronware() = default;

ConnectIronware::ConnectIronware(const ConnectIronware &other)
    : Ironware(other)
    , m_recordProblems(other.m_recordProblems)
{
}

ConnectIronware::ConnectIronware(const ConnectIronware &other, const osg::CopyOp &op)
    : Ironware(other, op)
    , m_recordProblems(other.m_recordProblems)
{
}

ConnectIronware::~ConnectIronware() = default;

bool ConnectIronware::isSameKindAs(const osg::Object *obj) const
{
    return dynamic_cast<const ConnectIronware *>(obj) != nullptr;
}

void ConnectIronware::accept(osg::NodeVisitor &nv)
{
    UnitVisitor::acceptUnit(*this, nv);
}

void ConnectIronware::set_connectionInfo(std::string text)
{
    getorCreateParamData()->setProperty("connectionInfo", std::move(text));
}

std::string ConnectIronware::get_connectionInfo(const std::string &defaultText) const
{
    const ParamData *data = getParamData();
    if (!data || !data->isHasProperty("connectionInfo"))
        return defaultText;
    return data->getProperty("connectionInfo");
}

bool ConnectIronware::rebuild()
{
    if (!Ironware::rebuild())
        return false;
    // The feature nodes of an earlier build are known by kind; the model node and child
    // units stay.
    for (unsigned i = getNumChildren(); i-- > 0;) {
        if (dynamic_cast<ProduceNode *>(getChild(i)))
            removeChildren(i, 1);
    }
    const std::vector<osg::ref_ptr<osg::Node>> nodes = buildHoldNodes();
    _children.reserve(_children.size() + nodes.size());
    for (const osg::ref_ptr<osg::Node> &node : nodes)
        addChild(node.get());
    return true;
}

namespace {

// A record read from its text, null when the kind has none or the text does not read. The
// last few are kept by kind and text: a design's connectors of one kind share one record,
// and reading it costs more than the rest of a connector's build.
// Orders the kept records by kind and text; a lookup by a view of the text copies nothing.
struct RecordKeyLess
{
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A &a, const B &b) const
    {
        return a.first != b.first ? a.first < b.first
                                  : std::string_view(a.second) < std::string_view(b.second);
    }
};

std::shared_ptr<const ConnectionInfo> readRecord(const IronwareType &type, const std::string &text)
{
    const auto read = [&]() -> std::shared_ptr<const ConnectionInfo> {
        std::shared_ptr<ConnectionInfo> info = ConnectionInfo::GetConnectionInfo(type);
        return info && info->fromJsonString(text) ? info : nullptr;
    };
    constexpr std::size_t kKept = 64;
    constexpr std::size_t kKeptBytes = 16 * 1024; // a longer text is read each time, not kept
    if (text.size() > kKeptBytes)
        return read();
    static std::mutex mutex;
    static std::map<std::pair<int, std::string>, std::shared_ptr<const ConnectionInfo>, RecordKeyLess> known;
    const int kind = type._to_integral();
    {
        const std::lock_guard<std::mutex> lock(mutex);
        const auto found = known.find(std::pair<int, std::string_view>(kind, text));
        if (found != known.end())
            return found->second;
    }
    std::shared_ptr<const ConnectionInfo> info = read();
    const std::lock_guard<std::mutex> lock(mutex);
    if (known.size() >= kKept)
        known.clear();
    known.emplace(std::pair<int, std::string>(kind, text), info);
    return info;
}

} // namespace

std::vector<osg::ref_ptr<osg::Node>> ConnectIronware::buildHoldNodes()
{
    // The text is read where it is kept: a record's text runs to a few hundred bytes.
    static const std::string none;
    const std::string *text = getParamData() ? getParamData()->findProperty("connectionInfo") : nullptr;
    const std::shared_ptr<const ConnectionInfo> info = readRecord(getType(), text ? *text : none);
    m_recordProblems.clear();
    if (!info) {
        // A kind without a record drills nothing by design; one whose record is missing or
        // does not read would drill nothing unseen.
        if (ConnectionInfo::GetConnectionInfo(getType()))
            m_recordProblems.push_back(!text || text->empty() ? "connectionInfo 为空，不钻孔"
                                                              : "connectionInfo 无法读取，不钻孔");
        return {};
    }
    m_recordProblems = info->refusedValues();
    return CreateProduceNodes(info.get(), &m_recordProblems);
}

namespace {

const osg::Vec3f X(1, 0, 0);
const osg::Vec3f Y(0, 1, 0);
const osg::Vec3f Z(0, 0, 1);

osg::ref_ptr<osg::Node> hole(const char *name, float diameter, float depth, const osg::Vec3f &start,
                             const osg::Vec3f &direction)
{
    osg::ref_ptr<HoldProduceNode> node = new HoldProduceNode(diameter, depth, start, direction);
    node->setName(name);
    return node;
}

// A bigger "Num" than a panel holds would build nodes until memory runs out; the readers
// refuse it, a record set in code is held to it and told.
void addPins(const MovablePinInfo &pin, std::vector<osg::ref_ptr<osg::Node>> &nodes,
             std::vector<std::string> *problems)
{
    int n = std::max(pin.Num, 1);
    if (n > MovablePinInfo::MaxNum) {
        const std::string line = "活动层板销数量 " + std::to_string(n) + " 超过 "
                                 + std::to_string(MovablePinInfo::MaxNum) + "，只钻 "
                                 + std::to_string(MovablePinInfo::MaxNum) + " 个";
        osg::notify(osg::NOTICE) << line << std::endl;
        if (problems)
            problems->push_back(line);
        n = MovablePinInfo::MaxNum;
    }
    const float s = std::max(pin.d + 1, static_cast<float>(pin.Dis));
    if (s == 0)
        n = 1;
    // A row centred on z = 0; an even row leans down when "UpFirst", else up.
    const int k = pin.UpFirst ? 0 : 1;
    const float z0 = -static_cast<float>((n - k) / 2) * s;
    for (int i = 0; i < n; ++i) {
        const float z = static_cast<float>(i) * s + z0;
        const std::string name = "预埋孔d_" + std::to_string(static_cast<unsigned>(i + 1)) + "_"
                                 + velmor::fixedNumberText(z, 2);
        nodes.push_back(hole(name.c_str(), pin.d, pin.C, osg::Vec3f(pin.C + pin.F, 0, z), X));
    }
}

} // namespace

std::vector<osg::ref_ptr<osg::Node>> ConnectIronware::CreateProduceNodes(const ConnectionInfo *info,
                                                                        std::vector<std::string> *problems)
{
    std::vector<osg::ref_ptr<osg::Node>> nodes;
    nodes.reserve(4); // the most any kind but a pin row builds
    if (const auto *dt = dynamic_cast<const DoubleTripleConnectionInfo *>(info)) {
        nodes.push_back(hole("偏心孔D1", dt->D, dt->H, osg::Vec3f(0, 0, dt->OF), -Z));
        nodes.push_back(hole("偏心孔D2", dt->D, dt->H, osg::Vec3f(2 * dt->A, 0, dt->OF), -Z));
        nodes.push_back(hole("长杆孔d1", dt->d1, 2 * dt->A, osg::Vec3f(0, 0, 0), X));
    } else if (const auto *t = dynamic_cast<const TripleConnectionInfo *>(info)) {
        nodes.push_back(hole("偏心孔D", t->D, t->H, osg::Vec3f(0, 0, t->OF), -Z));
        nodes.push_back(hole("长杆孔d1", t->d1, t->A, osg::Vec3f(t->A, 0, 0), -X));
        nodes.push_back(hole("预埋孔d0", t->d0, t->C, osg::Vec3f(t->A, 0, 0), X));
    } else if (const auto *c = dynamic_cast<const ComboConnectionInfo *>(info)) {
        nodes.push_back(hole("偏心孔D", c->D, c->H, osg::Vec3f(0, 0, c->OF), -Z));
        nodes.push_back(hole("预埋孔d", c->d, c->C, osg::Vec3f(c->A, 0, 0), X));
    } else if (const auto *pin = dynamic_cast<const MovablePinInfo *>(info)) {
        addPins(*pin, nodes, problems);
    } else if (const auto *w = dynamic_cast<const WoodenTenonInfo *>(info)) {
        nodes.push_back(hole("预埋孔C1", w->D, w->C1, osg::Vec3f(w->C1, 0, 0), -X));
        nodes.push_back(hole("预埋孔C2", w->D, w->C2, osg::Vec3f(w->C1, 0, 0), X));
    } else if (dynamic_cast<const LaMiLuoConnectionInfo *>(info)) {
        // cut by a biscuit joiner, not drilled
    } else if (const auto *u = dynamic_cast<const UConnectionInfo *>(info)) {
        nodes.push_back(hole("预埋孔1", u->HD, u->HC, osg::Vec3f(0, 16, 0), -X));
        nodes.push_back(hole("预埋孔2", u->HD, u->HC, osg::Vec3f(0, -16, 0), -X));
        osg::ref_ptr<UProduceNode> slot = new UProduceNode(u->W, u->cw, u->dw, u->cn, u->dn);
        slot->setName("U形槽");
        osg::Quat turn;
        turn.makeRotate(Z, X);
        slot->setAttitude(turn);
        nodes.push_back(slot);
    } else if (const auto *tc = dynamic_cast<const TConnectionInfo *>(info)) {
        nodes.push_back(hole("预埋孔", tc->D, tc->C, osg::Vec3f(0, tc->OF, 0), X));
        const float p = static_cast<float>((double(tc->SL - tc->ML) * 0.5 + tc->ML) * 0.5);
        nodes.push_back(hole("引孔1", tc->HD, tc->SD + tc->HC, osg::Vec3f(0, -p, 0), -X));
        nodes.push_back(hole("引孔2", tc->HD, tc->SD + tc->HC, osg::Vec3f(0, p, 0), -X));
        osg::ref_ptr<SlotProduceNode> slot = new SlotProduceNode(tc->SL, tc->SW, tc->SD);
        slot->setName("槽位");
        slot->setAttitude(osg::Quat(osg::PI_2, -Y, osg::PI_2, X, 0, Z));
        nodes.push_back(slot);
    }
    // Degenerate features (a zero diameter or depth) do not build and are left out, each
    // told: the readers refuse such values, a record set in code may still hold them.
    nodes.erase(std::remove_if(nodes.begin(), nodes.end(),
                               [problems](const osg::ref_ptr<osg::Node> &node) {
                                   if (static_cast<ProduceNode *>(node.get())->rebuild())
                                       return false;
                                   const std::string line = node->getName() + " 无法生成，不钻孔";
                                   osg::notify(osg::NOTICE) << line << std::endl;
                                   if (problems)
                                       problems->push_back(line);
                                   return true;
                               }),
                nodes.end());
    return nodes;
}
