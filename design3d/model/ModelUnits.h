#pragma once

#include "BaseUnit.h"
#include "ModelEnums.h"

#include <osg/MatrixTransform>
#include <osg/observer_ptr>

#include <set>
#include <string>

// A unit that shows a model file scaled to the unit's size.
class VELMOR_DESIGN3D_EXPORT Model : public BaseUnit
{
public:
    Model();
    Model(const Model &other);
    Model(const Model &other, const osg::CopyOp &op);

    osg::Object *cloneType() const override { return new Model; }
    osg::Object *clone(const osg::CopyOp &op) const override { return new Model(*this, op); }
    bool isSameKindAs(const osg::Object *obj) const override;
    const char *className() const override { return "Model"; }
    void accept(osg::NodeVisitor &nv) override;
    bool rebuild() override;

    void set_modelFile(std::string file);
    std::string get_modelFile(const std::string &defaultText) const;

    // The model with its "-M" and "-L" detail levels; null when it cannot be read.
    static osg::Node *readNodeFileWithLOD(const std::string &file);
    // One node per file while anyone holds it; null for an empty or unreadable name.
    static osg::Node *readNodeFileWithCache(const std::string &file);

    // While one lives on this thread, a file that could not be read is not looked for
    // again: a run that builds many units of a few kinds asks for the same missing files
    // over and over. Outside every lookup run each call looks afresh, so a file added
    // later is found.
    class VELMOR_DESIGN3D_EXPORT LookupRun
    {
    public:
        LookupRun();
        ~LookupRun();
        LookupRun(const LookupRun &) = delete;
        LookupRun &operator=(const LookupRun &) = delete;

    private:
        friend class Model;
        LookupRun *m_outer;
        std::set<std::string> m_unreadable;
    };

protected:
    ~Model() override;
    // The model of "modelFile" in place of the last one, the sizes and placement as pushed.
    bool showModel();

    osg::observer_ptr<osg::MatrixTransform> m_model;
};

// A hardware item whose model follows from its hardware type.
class VELMOR_DESIGN3D_EXPORT Ironware : public Model
{
public:
    Ironware();
    Ironware(const Ironware &other);
    Ironware(const Ironware &other, const osg::CopyOp &op);

    osg::Object *cloneType() const override { return new Ironware; }
    osg::Object *clone(const osg::CopyOp &op) const override { return new Ironware(*this, op); }
    bool isSameKindAs(const osg::Object *obj) const override;
    const char *className() const override { return "Ironware"; }
    void accept(osg::NodeVisitor &nv) override;
    bool rebuild() override;

    std::string get_IronwareType(const std::string &defaultText) const;
    void set_IronwareType(std::string type);
    const IronwareType &getType() const { return m_type; }
    void setModelFileByType();
    static std::string GetDefaultModelFile(const IronwareType &type);

protected:
    ~Ironware() override;

    IronwareType m_type = IronwareType::IronwareNull;
};

// A clothes rail of two holders and a rail shortened by the crop.
class VELMOR_DESIGN3D_EXPORT HangingClothes : public Ironware
{
public:
    HangingClothes();
    HangingClothes(const HangingClothes &other);
    HangingClothes(const HangingClothes &other, const osg::CopyOp &op);

    osg::Object *cloneType() const override { return new HangingClothes; }
    osg::Object *clone(const osg::CopyOp &op) const override { return new HangingClothes(*this, op); }
    bool isSameKindAs(const osg::Object *obj) const override;
    const char *className() const override { return "HangingClothes"; }
    void accept(osg::NodeVisitor &nv) override;
    bool rebuild() override;

    void setCropCut(int crop) { m_crop = crop; }
    int getCropCut() const { return m_crop; }
    void updateCropCut(int crop);

protected:
    ~HangingClothes() override;

    int m_crop = 0;
};
