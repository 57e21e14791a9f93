/*
 * Fills a drawer from an XML template and passes the host's values on to it. rebuild notes the
 * template path from the drawer's data, and pushParameter later loads that file, puts its data in
 * place of the host's and copies the host's values across. The size setters also write the
 * template's own parameters, so its formulas follow the drawer's size.
 */
#include "Drawer.h"

#include "UnitVisitor.h"
#include "io/EncryptedDesignFile.h"
#include "io/braskodIO.h"

#include "common/BaseFolder.h"
#include "common/SafePath.h"

#include <osg/Notify>

#include <tinyxml2.h>

Drawer::Drawer() = default;

Drawer::Drawer(const Drawer &other)
    : BaseCupboard(other)
    , m_gridRadius(other.m_gridRadius)
    , m_templatePath(other.m_templatePath)
{
}

Drawer::Drawer(const Drawer &other, const osg::CopyOp &op)
    : BaseCupboard(other, op)
{
}

Drawer::~Drawer() = default;

bool Drawer::isSameKindAs(const osg::Object *obj) const
{
    return dynamic_cast<const Drawer *>(obj) != nullptr;
}

void Drawer::accept(osg::NodeVisitor &nv)
{
    UnitVisitor::acceptUnit(*this, nv);
}

bool Drawer::rebuild()
{
    const ExpressionData *data = getParamData();
    // Taken before anything is pushed, because pushParameter replaces the data that holds the
    // path.
    m_templatePath = data ? data->getProperty("xmlFileOrigin") : std::string();
    if (!pushCommonParameter())
        return false;
    createIntersectBox();
    return BaseCupboard::rebuild();
}

void Drawer::setTemplateParameter(const std::string &name, float value)
{
    if (ExpressionData *data = getParamData())
        data->setExpressionValue(name, value);
}

void Drawer::setWidth(float width)
{
    BaseCupboard::setWidth(width);
    // "dw" and "dh" mirror the size for the template's formulas. setDepth has no such line: the
    // depth is made of "sd" and "dt", which pushParameter writes itself.
    setTemplateParameter("dw", width);
}

void Drawer::setHeight(float height)
{
    BaseCupboard::setHeight(height);
    setTemplateParameter("dh", height);
}

void Drawer::setDepth(float depth)
{
    BaseCupboard::setDepth(depth);
}

namespace {

// The stored path names a file under the base folder, with '\' or '/' between folders;
// empty when it would lead out of it.
std::string templateFile(const std::string &stored)
{
    if (stored.empty())
        return std::string();
    const QString relative = QString::fromStdString(stored).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString base = velmor::baseFolder();
    // cleanPath resolves ".." before the test, so "a/../../b.xml" shows up as a path beside the
    // base folder and is refused.
    const QString path = QDir::cleanPath(base + QLatin1Char('/') + relative);
    if (!velmor::isInside(base, path))
        return std::string();
    return path.toStdString();
}

} // namespace

bool Drawer::pushParameter()
{
    const std::string stored = m_templatePath;
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    const std::string file = templateFile(stored);
    if (file.empty() || !osgUtilEx::loadEncryptXMLFile(file, document)) {
        if (osg::isNotifyEnabled(osg::NOTICE))
            osg::notify(osg::NOTICE) << "drawer could not load :" << stored << std::endl;
        return false;
    }
    const tinyxml2::XMLElement *root = document.FirstChildElement();
    if (!root)
        return true;

    // The host's data is set aside as push data before the unit is detached; the template is then
    // read into a unit without data, and the values are fetched back from the push data.
    setPushParamData(getParamData());
    BaseUnit::setParamData(nullptr);
    readBaseCupboard(root, this);
    pushPorpertyAttribute();

    const ParamData *pushed = getPushParamData();
    const auto text = [pushed](const char *key) {
        return pushed ? pushed->getProperty(key) : std::string();
    };
    const std::string dw = text("dw");
    // An empty value leaves the template's own default in force. Formulas are evaluated first, so
    // the template receives a number.
    if (!dw.empty())
        setWidth(computeFormula(dw, 0.0f));
    const std::string dh = text("dh");
    if (!dh.empty())
        setHeight(computeFormula(dh, 0.0f));
    const std::string dt = text("dt");
    if (!dt.empty())
        setTemplateParameter("dt", computeFormula(dt, 0.0f));
    pushPASParameter();
    const std::string sd = text("sd");
    if (!sd.empty())
        setTemplateParameter("sd", computeFormula(sd, 0.0f));
    // The outer depth is the box plus the front: "sd" 450 and "dt" 18 give 468.
    setDepth(computeFormula(sd, 0.0f) + computeFormula(dt, 0.0f));
    for (const char *key : {"st", "sh", "bt", "lc", "rc", "co", "bi", "bs", "ist", "hdm", "hdt", "hds",
                            "hnum", "vnum", "R1", "lt", "slideStyle"}) {
        const std::string value = text(key);
        if (!value.empty())
            setTemplateParameter(key, computeFormula(value, 0.0f));
    }
    setVeneer(text("veneer"));
    const std::string frontVeneer = text("dveneer");
    // Panels whose name contains "面板" take the front's own veneer instead of the drawer's.
    for (ParamData *node : getParamDataChildren(false)) {
        if (node && node->getDataType() == "Panel" && node->getName().find("面板") != std::string::npos)
            node->setProperty("veneer", frontVeneer);
    }
    return true;
}
