#pragma once
// Small unit kinds made for the tests, with a factory that registers them, and a
// notify handler that keeps the lines the scene graph writes.

#include "io/UnitIOManager.h"
#include "model/BaseUnit.h"
#include "model/UnitMarkers.h"
#include "NotifyCapture.h"

#include <osg/Geode>
#include <osg/Notify>

#include <mpParser.h>
#include <tinyxml2.h>

#include <QStringList>

#include <stdexcept>

// A leaf unit: places and sizes itself, draws a box of its size, and builds its own
// described children. The property "throw" makes its rebuild throw ("std" or "other"),
// "fail" = 1 makes it return false.
class TestUnit : public BaseUnit
{
public:
    TestUnit() = default;
    TestUnit(const TestUnit &other)
        : BaseUnit(other)
    {
    }
    TestUnit(const TestUnit &other, const osg::CopyOp &op)
        : BaseUnit(other, op)
    {
    }
    osg::Object *cloneType() const override { return new TestUnit; }
    osg::Object *clone(const osg::CopyOp &op) const override { return new TestUnit(*this, op); }
    const char *className() const override { return "TestUnit"; }

    bool rebuild() override
    {
        ++rebuilds;
        removeNotBaseUnitChildren();
        if (!pushCommonParameter())
            return false;
        const std::string fault = getProperty("throw", "");
        if (fault == "std")
            throw std::runtime_error("坏了");
        if (fault == "other")
            throw 42;
        if (getProperty("fail", "") == "1")
            return false;
        addChild(createBoxGeode(osg::Vec4(1, 1, 1, 1),
                                osg::BoundingBox(0, 0, 0, getWidth(), getDepth(), getHeight())));
        return BaseUnit::rebuild();
    }

    int rebuilds = 0;

protected:
    ~TestUnit() override = default;
};

// A cabinet-like unit: a fresh parser on every rebuild with "W" from its property.
class TestCabinet : public TestUnit
{
public:
    TestCabinet() = default;
    TestCabinet(const TestCabinet &other, const osg::CopyOp &op)
        : TestUnit(other, op)
    {
    }
    osg::Object *cloneType() const override { return new TestCabinet; }
    osg::Object *clone(const osg::CopyOp &op) const override { return new TestCabinet(*this, op); }
    const char *className() const override { return "TestCabinet"; }

    bool rebuild() override
    {
        auto parser = std::make_shared<mup::ParserX>(mup::pckALL_COMPLEX);
        parser->DefineConst("W", mup::Value(double(computeFormula(getProperty("W", "0"), 0.0f))));
        setParser(parser);
        return BaseUnit::rebuild();
    }

protected:
    ~TestCabinet() override = default;
};

template <class Node>
class TestFactory : public UnitIOFactory
{
public:
    explicit TestFactory(std::string type)
        : UnitIOFactory(std::move(type))
    {
    }
    osg::Node *createUnit() const override { return new Node; }
    osg::Node *createUnit(const tinyxml2::XMLElement *element) const override
    {
        osg::ref_ptr<Node> node = new Node;
        node->setName(element->Attribute("Name") ? element->Attribute("Name") : "");
        return node.release();
    }
    tinyxml2::XMLElement *writeUnit(osg::Node *node, tinyxml2::XMLDocument &document) const override
    {
        if (!dynamic_cast<Node *>(node))
            return nullptr;
        tinyxml2::XMLElement *e = document.NewElement(getType().c_str());
        e->SetAttribute("Name", node->getName().c_str());
        return e;
    }
};

// Registers the test kinds for the lifetime of the object.
class TestKinds
{
public:
    TestKinds()
    {
        m_factories = {new TestFactory<TestUnit>("TestUnit"),
                       new TestFactory<TestCabinet>("TestCabinet"),
                       new TestFactory<osg::Group>("Group")};
        for (auto &f : m_factories)
            UnitIOManager::get().registerFactory(f.get());
    }
    ~TestKinds()
    {
        for (auto &f : m_factories)
            UnitIOManager::get().unRegisterFactory(f.get());
    }

private:
    std::vector<osg::ref_ptr<UnitIOFactory>> m_factories;
};

inline osg::ref_ptr<ParamData> describe(const std::string &type, const std::string &name,
                                        const std::string &condition = "1")
{
    osg::ref_ptr<ParamData> d = new ParamData(type);
    d->setName(name);
    d->setCondition(condition);
    d->setProperty("width", std::string("100"));
    d->setProperty("depth", std::string("20"));
    d->setProperty("height", std::string("50"));
    return d;
}
