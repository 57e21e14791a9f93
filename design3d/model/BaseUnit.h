#pragma once

#include "ParamData.h"
#include "velmor_design3d_export.h"

#include <osg/BoundingBox>
#include <osg/Matrixd>
#include <osg/PositionAttitudeTransform>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace mup {
class ParserX;
}
namespace osg {
class ComputeBoundsVisitor;
}

// The base of every unit of a cabinet design: a transform whose position, attitude,
// scale and size come from formula texts in its ParamData, evaluated in the parser of
// its parent unit. Children are units built from descriptions and generated geometry.
class VELMOR_DESIGN3D_EXPORT BaseUnit : public osg::PositionAttitudeTransform
{
public:
    BaseUnit();
    BaseUnit(float width, float depth, float height);
    BaseUnit(const BaseUnit &other);
    BaseUnit(const BaseUnit &other, osg::CopyOp op);

    osg::Object *cloneType() const override = 0;
    osg::Object *clone(const osg::CopyOp &op) const override = 0;
    bool isSameKindAs(const osg::Object *obj) const override;
    const char *libraryName() const override { return "vk"; }
    const char *className() const override { return "BaseUnit"; }
    void accept(osg::NodeVisitor &nv) override;

    BaseUnit *asBaseUnit() { return this; }
    const BaseUnit *asBaseUnit() const { return this; }

    virtual bool isVaild() const { return true; }
    // Why the last rebuild made nothing; empty when it was built or is absent by design.
    virtual std::string buildProblem() const { return m_placeProblem; }
    // The children the last rebuild could not make, one line each ("<name>: <why>"): they
    // are folded back into descriptions and would otherwise leave the design unseen.
    const std::vector<std::string> &getBuildProblems() const { return m_buildProblems; }
    // Creates the described children, rebuilds the built ones and folds failures back
    // into descriptions; kinds call it from their own rebuild.
    virtual bool rebuild() = 0;
    // Replaces every position and size formula by its current number.
    virtual void absoluteValue();
    virtual bool getBoundingBox(osg::BoundingBox &box, osg::ComputeBoundsVisitor *visitor) const;
    // Whether a child counts in the unit's size: not its selection frame, nor what its kind
    // leaves out (marks, dimensions).
    bool countsInSize(const osg::Node &child) const;
    virtual void setWidth(float width);
    virtual void setDepth(float depth);
    virtual void setHeight(float height);
    virtual float getWidth() const { return m_width; }
    virtual float getDepth() const { return m_depth; }
    virtual float getHeight() const { return m_height; }
    virtual void updatePosition(osg::Vec3f position);
    virtual void updateAttitude(osg::Quat attitude);
    virtual void updateScale(osg::Vec3f scale);
    virtual void unSelect();
    virtual void select();
    virtual ParamData *getorCreateParamData();
    virtual void moveToBasePoint();
    virtual void postMutiMatrix(const osg::Matrixd &matrix);
    virtual void setParentParser(std::weak_ptr<mup::ParserX> parser);
    virtual void setParser(std::shared_ptr<mup::ParserX> parser);
    virtual float computeFormula(const std::string &text, float defaultValue) const;
    virtual bool computeCondition(const std::string &text, mup::ParserX *parser) const;
    virtual float computeFormulaSelf(const std::string &text, float defaultValue) const;

    // Formula evaluation under the one evaluation lock; failures give the default.
    static float computeFormula(const std::string &text, mup::ParserX *parser,
                                float defaultValue);
    static float computeFormula(const std::string &text,
                                const std::shared_ptr<mup::ParserX> &parser, float defaultValue);
    static float computeFormula(const std::string &text, const std::weak_ptr<mup::ParserX> &parser,
                                float defaultValue);

    std::shared_ptr<mup::ParserX> getOrCreateParser();
    std::weak_ptr<mup::ParserX> getParser() const
    {
        makeDeferredParser();
        return m_parser;
    }
    // Drops the parser for a fresh one with these constants, made when first asked for:
    // most units of a kind (the connectors of a design) never evaluate through their own,
    // and making a parser costs more than the rest of their build.
    void setDeferredParser(std::vector<std::pair<std::string, double>> constants);
    std::weak_ptr<mup::ParserX> getParentParser() const { return m_parentParser; }

    ParamData *getParamData() const { return m_data.get(); }
    void setParamData(ParamData *data);
    ParamData *getPushParamData() const { return m_pushData.get(); }
    void setPushParamData(ParamData *data);
    std::string getProperty(const std::string &key, const std::string &defaultText) const;
    void setProperty(const std::string &key, std::string value) const;

    void set_pos_x(std::string text);
    void set_pos_xVal(std::string text);
    std::string get_pos_x(const std::string &defaultText) const;
    float get_pos_xVal(float defaultValue) const;
    void set_pos_y(std::string text);
    void set_pos_yVal(std::string text);
    std::string get_pos_y(const std::string &defaultText) const;
    float get_pos_yVal(float defaultValue) const;
    void set_pos_z(std::string text);
    void set_pos_zVal(std::string text);
    std::string get_pos_z(const std::string &defaultText) const;
    float get_pos_zVal(float defaultValue) const;
    void set_width(std::string text);
    void set_widthVal(std::string text);
    std::string get_width(const std::string &defaultText) const;
    float get_widthVal(float defaultValue) const;
    void set_height(std::string text);
    void set_heightVal(std::string text);
    std::string get_height(const std::string &defaultText) const;
    float get_heightVal(float defaultValue) const;
    void set_depth(std::string text);
    void set_depthVal(std::string text);
    std::string get_depth(const std::string &defaultText) const;
    float get_depthVal(float defaultValue) const;

    osg::Matrixd getTranslateMatrix() const;
    osg::Matrixd getRotateMatrix() const;
    // One decimal: floor((v + 0.05) * 10 +/- 1e-7) / 10 per component.
    static void roundPos(osg::Vec3f &v);

    std::vector<BaseUnit *> getBaseUnitChildren(bool recursive = false) const;
    std::vector<ParamData *> getParamDataChildren(bool recursive = false) const;
    osg::Node *getChildByName(const std::string &name);
    const osg::Node *getChildByName(const std::string &name) const;
    unsigned removeNotBaseUnitChildren();

    bool getSelectedState() const { return m_selected; }

    // Name, position, attitude, scale and size from the data; false without data and for a
    // unit at no real, finite place within reach (its panels would be cut for nowhere), which
    // buildProblem then tells.
    bool pushCommonParameter();
    void pushPASParameter();
    void pushWHDParamerter();

    // Why the unit may enter no design: it stands at no real, finite place within
    // kFarthestPlace of its parent, and its panels would be cut and drawn for nowhere.
    // Empty for a unit that may, and for a panel, which is listed with its error instead.
    const std::string &placeRefusal() const { return m_placeProblem; }
    // Builds the unit as a design's outermost unit, below no unit (a document's top level,
    // inside plain groups), by the rule a parent builds its children by: one refused its
    // place shows and cuts nothing, its parts folded back into its descriptions, which a
    // save still writes. False then.
    bool buildOutermost();

    BaseUnit *buildBaseUnit(ParamData *data, bool checkCondition);
    BaseUnit *buildBaseUnit(BaseUnit *unit, bool checkCondition);
    BaseUnit *addAndBuildBaseUnit(ParamData *data);
    BaseUnit *addAndBuildBaseUnit(BaseUnit *unit);
    // A new, empty unit of the kind registered under the name, or null.
    static BaseUnit *CreateUnit(std::string typeName);

protected:
    ~BaseUnit() override;

    // The "attitude" and "scale" properties; identity and (1, 1, 1) when absent or unreadable.
    osg::Quat attitudeProperty() const;
    osg::Vec3d scaleProperty() const;
    // A property's formula computed with the parent's parser; m_data must be set.
    float formulaProperty(const std::string &key) const;
    // Whether the last pushWHDParamerter read a real number for the width (0), depth (1)
    // or height (2): a complex or text value reads as its real part or 0.
    bool sizeWasReal(int index) const { return !(m_unrealSizes & (1u << index)); }
    // Empty when "pos_x", "pos_y" and "pos_z" are real, finite numbers (an absent or empty
    // one is 0); otherwise the problem line, begun with `what` ("板件" for a panel).
    std::string placeProblem(const std::string &what) const;
    // Whether a child (other than the selection frame) counts in getBoundingBox.
    virtual bool sizesUnit(const osg::Node &child) const;
    // Kinds with their own selection display keep it as the unit's highlight node.
    osg::Node *highlightNode() const { return m_frame.get(); }
    void setHighlightNode(osg::Node *node) { m_frame = node; }
    void setSelectedState(bool selected) { m_selected = selected; }

private:
    void makeDeferredParser() const;
    void setFormulaText(const char *key, std::string text);
    void storeSizeIfChanged(const char *key, float value);
    void foldBack(BaseUnit *child);
    // Rebuilt, and at a real, finite place.
    bool builtInPlace();
    void noteBuildProblem(const std::string &name, const std::string &why);

    float m_width = 0.0f;
    float m_depth = 0.0f;
    float m_height = 0.0f;
    unsigned char m_unrealSizes = 0;
    bool m_selected = false;
    std::weak_ptr<mup::ParserX> m_parentParser;
    // Made on first use while deferred; everything that reads it goes through
    // makeDeferredParser first.
    mutable std::shared_ptr<mup::ParserX> m_parser;
    mutable std::vector<std::pair<std::string, double>> m_deferredConstants;
    mutable bool m_parserDeferred = false;
    osg::ref_ptr<osg::Node> m_frame;
    osg::ref_ptr<ParamData> m_data;
    osg::ref_ptr<ParamData> m_pushData;
    std::vector<std::string> m_buildProblems;
    std::string m_placeProblem;
};
