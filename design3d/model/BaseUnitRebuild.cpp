// Formula evaluation, the push of sizes and placement, and the rebuild of child units.

#include "BaseUnit.h"
#include "DesignExtent.h"

#include "io/UnitIOManager.h"
#include "view/EditDimension.h"

#include "common/NumberText.h"

#include <osg/Notify>
#include <tinyxml2.h>

#include <mpParser.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <charconv>
#include <exception>
#include <locale>
#include <mutex>
#include <sstream>

namespace {

// Common, unit, complex, string and matrix packages.
constexpr unsigned kParserPackages = mup::pckALL_COMPLEX;
static_assert(kParserPackages == 55, "units evaluate with muParserX package set 55");

std::mutex &evaluationMutex()
{
    static std::mutex m;
    return m;
}

std::mutex &deferredParserMutex()
{
    static std::mutex m;
    return m;
}

mup::ParserX &formulaFallback()
{
    static mup::ParserX parser(kParserPackages);
    return parser;
}

mup::ParserX &conditionFallback()
{
    static mup::ParserX parser(kParserPackages);
    return parser;
}

// Numbers as this library writes them ("-0.707107", "1e+06"), each followed by white space
// or the end, read as a C-locale stream reads them (both round correctly); false for any
// other text, which goes to the stream.
template <class Vec, int N>
bool readPlainNumbers(const std::string &text, Vec &out)
{
    const char *p = text.c_str();
    const char *const end = p + text.size();
    const auto digits = [&p, end] {
        const char *first = p;
        while (p != end && *p >= '0' && *p <= '9')
            ++p;
        return p != first;
    };
    for (int i = 0; i < N; ++i) {
        while (p != end && std::isspace(static_cast<unsigned char>(*p)))
            ++p;
        const char *first = p;
        if (p != end && *p == '-')
            ++p;
        if (!digits())
            return false;
        if (p != end && *p == '.') {
            ++p;
            if (!digits())
                return false;
        }
        if (p != end && (*p == 'e' || *p == 'E')) {
            ++p;
            if (p != end && (*p == '+' || *p == '-'))
                ++p;
            if (!digits())
                return false;
        }
        if (p != end && !std::isspace(static_cast<unsigned char>(*p)))
            return false;
        double value = 0;
        const auto [last, error] = std::from_chars(first, p, value);
        if (error != std::errc() || last != p)
            return false;
        out[i] = value;
    }
    return true;
}

// Numbers separated by white space, read in the C locale; false when any is missing.
template <class Vec, int N>
bool readNumbers(const std::string &text, Vec &out)
{
    if (readPlainNumbers<Vec, N>(text, out))
        return true;
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    for (int i = 0; i < N; ++i) {
        if (!(in >> out[i]))
            return false;
    }
    return true;
}

void logChildFailure(const std::string &kind, const std::string &name, const char *message)
{
    if (!osg::isNotifyEnabled(osg::ALWAYS))
        return;
    osg::notify(osg::ALWAYS) << "未知错误" << kind << ":" << name;
    if (message)
        osg::notify(osg::ALWAYS) << ":" << message;
    osg::notify(osg::ALWAYS) << std::endl;
}

// A plain decimal ("-12.500000", "7"), the form numbers are stored in: read as the parser
// reads its number tokens (correctly rounded, in any locale) and signed as its sign does.
bool plainNumber(const std::string &text, double &value)
{
    const char *p = text.c_str();
    const bool negative = *p == '-';
    if (negative)
        ++p;
    const char *digits = p;
    while (*p >= '0' && *p <= '9')
        ++p;
    if (p == digits)
        return false;
    if (*p == '.') {
        const char *fraction = ++p;
        while (*p >= '0' && *p <= '9')
            ++p;
        if (p == fraction)
            return false;
    }
    if (*p != '\0' || std::size_t(p - text.c_str()) != text.size())
        return false;
    if (std::from_chars(digits, p, value).ec != std::errc())
        return false;
    if (negative)
        value = 0.0 - value; // the parser's sign: "-0" is 0, not -0
    return true;
}

} // namespace

namespace {

bool realValue(const mup::IValue &value)
{
    switch (value.GetType()) {
    case 'f':
    case 'i':
    case 'b':
        return true;
    case 'c':
        return value.GetImag() == 0;
    default:
        return false;
    }
}

// The one evaluation: `real` (when given) says whether the value was a real number; a
// text that cannot be computed gives the default and counts as real here.
float evaluateFormula(const std::string &text, mup::ParserX *parser, float defaultValue, bool *real)
{
    if (real)
        *real = true;
    // Most stored values are plain numbers; the parser's lock and parse are the cost.
    double number = 0;
    if (plainNumber(text, number))
        return float(number);
    // The parser rejects an empty text; the throw costs more than the whole evaluation.
    if (text.empty())
        return defaultValue;
    if (!parser)
        parser = &formulaFallback();
    std::lock_guard<std::mutex> lock(evaluationMutex());
    try {
        parser->SetExpr(text);
        const mup::IValue &value = parser->Eval();
        if (real)
            *real = realValue(value);
        return float(value.GetFloat());
    } catch (...) {
        return defaultValue;
    }
}

} // namespace

float BaseUnit::computeFormula(const std::string &text, mup::ParserX *parser, float defaultValue)
{
    return evaluateFormula(text, parser, defaultValue, nullptr);
}

float BaseUnit::computeFormula(const std::string &text,
                               const std::shared_ptr<mup::ParserX> &parser, float defaultValue)
{
    return computeFormula(text, parser.get(), defaultValue);
}

float BaseUnit::computeFormula(const std::string &text, const std::weak_ptr<mup::ParserX> &parser,
                               float defaultValue)
{
    double number = 0;
    if (plainNumber(text, number))
        return float(number);
    // Holding the parser for the evaluation keeps a parent's replacement from freeing it.
    const std::shared_ptr<mup::ParserX> locked = parser.lock();
    return computeFormula(text, locked.get(), defaultValue);
}

float BaseUnit::computeFormula(const std::string &text, float defaultValue) const
{
    return computeFormula(text, m_parentParser, defaultValue);
}

float BaseUnit::computeFormulaSelf(const std::string &text, float defaultValue) const
{
    makeDeferredParser();
    return computeFormula(text, m_parser, defaultValue);
}

bool BaseUnit::computeCondition(const std::string &text, mup::ParserX *parser) const
{
    // The default condition, "1", needs no parser.
    if (text == "1")
        return true;
    if (!parser) {
        makeDeferredParser();
        parser = m_parser ? m_parser.get() : &conditionFallback();
    }
    // The parser rejects an empty text, and the throw is the dearest way to say no.
    if (text.empty())
        return false;
    std::lock_guard<std::mutex> lock(evaluationMutex());
    try {
        parser->SetExpr(text);
        const mup::IValue &value = parser->Eval();
        const char type = value.GetType();
        if (type == 'f' || type == 'i')
            return value.GetFloat() == 1.0;
        return value.GetBool();
    } catch (...) {
        return false;
    }
}

std::shared_ptr<mup::ParserX> BaseUnit::getOrCreateParser()
{
    makeDeferredParser();
    if (!m_parser)
        m_parser = std::make_shared<mup::ParserX>(kParserPackages);
    return m_parser;
}

void BaseUnit::setParser(std::shared_ptr<mup::ParserX> parser)
{
    {
        std::lock_guard<std::mutex> lock(deferredParserMutex());
        m_parserDeferred = false;
        m_deferredConstants.clear();
    }
    m_parser = std::move(parser);
}

void BaseUnit::setDeferredParser(std::vector<std::pair<std::string, double>> constants)
{
    std::lock_guard<std::mutex> lock(deferredParserMutex());
    m_parser = nullptr;
    m_deferredConstants = std::move(constants);
    m_parserDeferred = true;
}

void BaseUnit::makeDeferredParser() const
{
    // Const readers on several threads may ask at once.
    std::lock_guard<std::mutex> lock(deferredParserMutex());
    if (!m_parserDeferred)
        return;
    const auto parser = std::make_shared<mup::ParserX>(kParserPackages);
    for (const auto &[name, value] : m_deferredConstants)
        parser->DefineConst(name, mup::Value(value));
    m_deferredConstants.clear();
    m_parserDeferred = false;
    m_parser = parser;
}

void BaseUnit::setParentParser(std::weak_ptr<mup::ParserX> parser)
{
    m_parentParser = std::move(parser);
}

bool BaseUnit::pushCommonParameter()
{
    m_placeProblem.clear();
    if (!m_data)
        return false;
    setName(m_data->getName());
    pushPASParameter();
    pushWHDParamerter();
    m_placeProblem = placeProblem(std::string());
    if (m_placeProblem.empty())
        return true;
    if (osg::isNotifyEnabled(osg::NOTICE))
        osg::notify(osg::NOTICE) << m_data->getName() << ": " << m_placeProblem << std::endl;
    return false;
}

std::string BaseUnit::placeProblem(const std::string &what) const
{
    if (!m_data)
        return std::string();
    static const char *const keys[][2] = {{"pos_x", "x"}, {"pos_y", "y"}, {"pos_z", "z"}};
    const std::shared_ptr<mup::ParserX> parser = m_parentParser.lock();
    float place[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        const std::string *text = m_data->findProperty(keys[i][0]);
        if (!text || text->empty())
            continue;
        // A formula that cannot be computed places nothing: read as 0 it would put the
        // unit where nobody meant it.
        bool real = true;
        place[i] = evaluateFormula(*text, parser.get(), std::nanf(""), &real);
        if (!real)
            return what + "位置不是实数（" + keys[i][1] + " " + *text + "）";
    }
    // Finite but absurd (1e30) is no place either: the scene's bound would overflow.
    if (std::all_of(std::begin(place), std::end(place),
                    [](float v) { return std::isfinite(v) && std::abs(v) <= velmor::design3d::kFarthestPlace; }))
        return std::string();
    const auto text = [](float v) { return std::isnan(v) ? std::string("nan") : velmor::streamNumberText(v); };
    return what + "位置错误（x " + text(place[0]) + "，y " + text(place[1]) + "，z " + text(place[2]) + "）";
}

// A missing property reads as the empty text, which computes to 0.
float BaseUnit::formulaProperty(const std::string &key) const
{
    static const std::string none;
    const std::string *text = m_data->findProperty(key);
    return computeFormula(text ? *text : none, 0.0f);
}

void BaseUnit::pushPASParameter()
{
    if (!m_data)
        return;
    setPosition(osg::Vec3d(formulaProperty("pos_x"), formulaProperty("pos_y"), formulaProperty("pos_z")));
    setAttitude(attitudeProperty());
    setScale(scaleProperty());
}

// A text that does not hold its numbers counts as absent: a zero quaternion or scale
// would collapse the unit.
osg::Quat BaseUnit::attitudeProperty() const
{
    osg::Quat attitude;
    const std::string *text = m_data ? m_data->findProperty("attitude") : nullptr;
    if (!text || !readNumbers<osg::Quat, 4>(*text, attitude))
        attitude = osg::Quat();
    return attitude;
}

osg::Vec3d BaseUnit::scaleProperty() const
{
    osg::Vec3d scale;
    const std::string *text = m_data ? m_data->findProperty("scale") : nullptr;
    if (!text || !readNumbers<osg::Vec3d, 3>(*text, scale))
        scale = osg::Vec3d(1, 1, 1);
    return scale;
}

void BaseUnit::pushWHDParamerter()
{
    if (!m_data)
        return;
    // Read once with the parent's parser, as computeFormula does, noting a value that is no
    // real number.
    m_unrealSizes = 0;
    const std::shared_ptr<mup::ParserX> parser = m_parentParser.lock();
    const auto size = [&](const char *key, int index, void (BaseUnit::*set)(float)) {
        const std::string *text = m_data->findProperty(key);
        if (!text || text->empty())
            return;
        bool real = true;
        (this->*set)(evaluateFormula(*text, parser.get(), 0.0f, &real));
        if (!real)
            m_unrealSizes |= static_cast<unsigned char>(1u << index);
    };
    size("width", 0, &BaseUnit::setWidth);
    size("depth", 1, &BaseUnit::setDepth);
    size("height", 2, &BaseUnit::setHeight);
}

bool BaseUnit::rebuild()
{
    if (m_parentParser.expired()) {
        for (osg::Group *parent : getParents()) {
            if (BaseUnit *unit = dynamic_cast<BaseUnit *>(parent)) {
                setParentParser(unit->getParser());
                break;
            }
        }
    }
    if (!m_data)
        return false;
    // A deferred parser is made by the first child that asks for it.
    bool deferred = false;
    {
        std::lock_guard<std::mutex> lock(deferredParserMutex());
        deferred = m_parserDeferred;
    }
    if (!deferred)
        getOrCreateParser();
    m_buildProblems.clear();

    std::vector<osg::ref_ptr<BaseUnit>> built;
    for (BaseUnit *unit : getBaseUnitChildren(false))
        built.emplace_back(unit);

    ParamData::ParamDataList &described = m_data->getParamDataList();
    for (auto it = described.begin(); it != described.end();) {
        const osg::ref_ptr<ParamData> entry = *it;
        try {
            if (BaseUnit *unit = buildBaseUnit(entry.get(), true)) {
                addChild(unit);
                it = described.erase(it);
                continue;
            }
        } catch (const std::exception &e) {
            logChildFailure(entry->getDataType(), entry->getName(), e.what());
            noteBuildProblem(entry->getName(), e.what());
        } catch (...) {
            logChildFailure(entry->getDataType(), entry->getName(), nullptr);
            noteBuildProblem(entry->getName(), "未知错误");
        }
        ++it;
    }

    for (const osg::ref_ptr<BaseUnit> &unit : built) {
        // A child without data was not made by the library; it is left as it is.
        if (!unit->getParamData())
            continue;
        try {
            if (buildBaseUnit(unit.get(), true) == unit.get())
                continue;
        } catch (const std::exception &e) {
            logChildFailure(unit->className(), unit->getName(), e.what());
            noteBuildProblem(unit->getName(), e.what());
        } catch (...) {
            logChildFailure(unit->className(), unit->getName(), nullptr);
            noteBuildProblem(unit->getName(), "未知错误");
        }
        foldBack(unit.get());
    }

    if (m_selected)
        select();
    else
        unSelect();
    return true;
}

void BaseUnit::noteBuildProblem(const std::string &name, const std::string &why)
{
    if (!why.empty())
        m_buildProblems.push_back(name + ": " + why);
}

namespace {

// A unit's free dimensions are nodes, which its description does not hold: folded back,
// the unit keeps each as the element a save writes for it, so the file still has it and an
// open builds it again. Hidden ones are not saved, as in a built unit.
void describeDimensions(BaseUnit &unit)
{
    ParamData *data = unit.getParamData();
    const UnitIOFactory *factory = UnitIOManager::get().getUnitFactory("FreeEditDimension");
    if (!data || !factory)
        return;
    for (unsigned i = 0; i < unit.getNumChildren(); ++i) {
        auto *dimension = dynamic_cast<dimension::FreeEditDimension *>(unit.getChild(i));
        if (!dimension || dimension->getNodeMask() == 0)
            continue;
        tinyxml2::XMLDocument document;
        const tinyxml2::XMLElement *element = factory->writeUnit(dimension, document);
        if (!element)
            continue;
        osg::ref_ptr<ParamData> kept = new ParamData(element->Name());
        for (const tinyxml2::XMLAttribute *a = element->FirstAttribute(); a; a = a->Next())
            kept->setAttribute(a->Name(), a->Value());
        data->addParamData(kept.get());
    }
}

} // namespace

void BaseUnit::foldBack(BaseUnit *child)
{
    // Its own built parts go into its description first: they are not in it while built,
    // and a save writes the description alone.
    if (child->getParamData())
        for (BaseUnit *part : child->getBaseUnitChildren(false))
            if (part->getParamData())
                child->foldBack(part);
    describeDimensions(*child);
    m_data->addParamData(child->getParamData());
    removeChild(child);
}

BaseUnit *BaseUnit::buildBaseUnit(ParamData *data, bool checkCondition)
{
    if (!data)
        return nullptr;
    if (checkCondition && !computeCondition(data->getCondition(), nullptr))
        return nullptr;
    osg::ref_ptr<BaseUnit> unit = CreateUnit(data->getDataType());
    if (!unit)
        return nullptr;
    unit->setParamData(data);
    if (!buildBaseUnit(unit.get(), false))
        return nullptr;
    return unit.release();
}

BaseUnit *BaseUnit::buildBaseUnit(BaseUnit *unit, bool checkCondition)
{
    if (!unit)
        return nullptr;
    if (checkCondition
        && (!unit->getParamData()
            || !computeCondition(unit->getParamData()->getCondition(), nullptr)))
        return nullptr;
    unit->setParentParser(getParser());
    if (unit->builtInPlace())
        return unit;
    noteBuildProblem(unit->getParamData() ? unit->getParamData()->getName() : unit->getName(), unit->buildProblem());
    return nullptr;
}

bool BaseUnit::builtInPlace()
{
    // Kinds that keep building at a refused place (a cabinet, hardware) leave it in
    // m_placeProblem all the same.
    return rebuild() && m_placeProblem.empty();
}

bool BaseUnit::buildOutermost()
{
    // A unit that built nothing (a model without its file) stays as it was read: below no
    // unit, there is no description to keep it in.
    rebuild();
    if (m_placeProblem.empty())
        return true;
    for (BaseUnit *child : getBaseUnitChildren(false))
        if (m_data && child->getParamData())
            foldBack(child);
    describeDimensions(*this);
    removeChildren(0, getNumChildren());
    // Nothing of it is drawn, and no matrix of the scene takes the refused place.
    setPosition(osg::Vec3d());
    return false;
}

BaseUnit *BaseUnit::addAndBuildBaseUnit(ParamData *data)
{
    if (!data)
        return nullptr;
    const osg::ref_ptr<ParamData> keep = data; // a failed unit must not take it along
    if (BaseUnit *unit = buildBaseUnit(data, true)) {
        addChild(unit);
        return unit;
    }
    getorCreateParamData()->addParamData(data);
    return nullptr;
}

BaseUnit *BaseUnit::addAndBuildBaseUnit(BaseUnit *unit)
{
    if (!unit || !unit->getParamData())
        return nullptr;
    const osg::ref_ptr<BaseUnit> keep = unit;
    if (buildBaseUnit(unit, true)) {
        addChild(unit);
        return unit;
    }
    getorCreateParamData()->addParamData(unit->getParamData());
    return nullptr;
}

BaseUnit *BaseUnit::CreateUnit(std::string typeName)
{
    osg::ref_ptr<osg::Node> node = UnitIOManager::get().createUnit(typeName);
    if (!dynamic_cast<BaseUnit *>(node.get()))
        return nullptr;
    return static_cast<BaseUnit *>(node.release());
}
