#pragma once

#include "BaseUnit.h"
#include "ExpressionData.h"

// A unit that carries a parameter list ("W", "D", "H", "CT", ...) from which the formulas
// of its parts are computed; every rebuild defines the list afresh in its own parser.
class VELMOR_DESIGN3D_EXPORT BaseCupboard : public BaseUnit
{
public:
    BaseCupboard();
    // Shares the intersect box with the source.
    BaseCupboard(const BaseCupboard &other);
    BaseCupboard(const BaseCupboard &other, osg::CopyOp op);

    osg::Object *cloneType() const override { return new BaseCupboard; }
    osg::Object *clone(const osg::CopyOp &op) const override { return new BaseCupboard(*this, op); }
    bool isSameKindAs(const osg::Object *obj) const override;
    const char *className() const override { return "BaseCupboard"; }
    void accept(osg::NodeVisitor &nv) override;

    bool rebuild() override;
    void absoluteValue() override;
    void setWidth(float width) override;
    void setDepth(float depth) override;
    void setHeight(float height) override;
    ExpressionData *getorCreateParamData() override;
    virtual std::string getVeneer();
    virtual void createIntersectBox();

    ExpressionData *getParamData() const;
    ExpressionData *getExpressionData() const { return getParamData(); }
    void setParamData(ExpressionData *data) { BaseUnit::setParamData(data); }
    void setExpressionData(ExpressionData *data) { BaseUnit::setParamData(data); }

    void rebuildParameterList();
    void setVeneer(std::string veneer);
    static void SetVeneer(ParamData *data, const std::string &veneer);
    void pushPorpertyAttribute();
    void pushPropertyExpression();

    osg::Node *getIntersectBox() const { return m_intersectBox.get(); }

protected:
    ~BaseCupboard() override;
    // An assembly measures its parts: the marks, dimensions and outline box that hang under
    // it as well would grow it with every display shown.
    bool sizesUnit(const osg::Node &child) const override;

private:
    osg::ref_ptr<osg::Node> m_intersectBox;
};
