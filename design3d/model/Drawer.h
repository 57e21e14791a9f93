#pragma once

#include "BaseCupboard.h"

namespace Json {
class Value;
}

// One drawer box whose parts and parameters come from the template named by its property
// "xmlFileOrigin" (a path under the base folder).
class VELMOR_DESIGN3D_EXPORT Drawer : public BaseCupboard
{
public:
    Drawer();
    Drawer(const Drawer &other);
    // The copy starts without grid radius and template path; the next rebuild takes the path.
    Drawer(const Drawer &other, const osg::CopyOp &op);

    osg::Object *cloneType() const override { return new Drawer; }
    osg::Object *clone(const osg::CopyOp &op) const override { return new Drawer(*this, op); }
    bool isSameKindAs(const osg::Object *obj) const override;
    const char *className() const override { return "Drawer"; }
    void accept(osg::NodeVisitor &nv) override;
    bool rebuild() override;
    void setWidth(float width) override;
    void setDepth(float depth) override;
    void setHeight(float height) override;

    // Loads the template in place of the drawer's data, keeps the host's values and pushes
    // the drawer values into the template's parameters. False when the template cannot be
    // loaded; the drawer is then unchanged.
    bool pushParameter();
    void setGridRadius(float radius) { m_gridRadius = radius; }
    float getGridRadius() const { return m_gridRadius; }
    const std::string &getTemplatePath() const { return m_templatePath; }

    // Fittings the host adds to a built drawer; each adds children and removes nothing.
    static void loadGuide(Drawer *drawer, Json::Value description);
    static void setupHandle(Drawer *drawer);
    static void loadTrousersRack(Drawer *drawer);
    static void creatLatticeRack(Drawer *drawer);

protected:
    ~Drawer() override;

private:
    void setTemplateParameter(const std::string &name, float value);

    float m_gridRadius = 0.0f;
    std::string m_templatePath;
};
