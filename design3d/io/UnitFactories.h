/*
 * Supplies the factories that turn model units into XML elements and back. One template serves
 * units with a plain ParamData; a second, derived from it, serves cabinet-like units, whose
 * ExpressionData also takes a parameter list. Both write through the same writeData. A macro then
 * makes one named class per kind, with the kind's C++ name as its type, while groups and free
 * dimensions have classes of their own.
 */
#pragma once

#include "UnitIOFactory.h"
#include "braskodIO.h"
#include "machining/ConnectIronware.h"
#include "model/BaseCupboard.h"
#include "model/Cupboard.h"
#include "model/DoorGroup.h"
#include "model/Drawer.h"
#include "model/ModelUnits.h"
#include "model/UnitGroup.h"
#include "model/VProduce.h"
#include "model/WineLattice.h"
#include "panel/Panel.h"
#include "view/EditDimension.h"

#include <osg/Group>

#include <tinyxml2.h>

// Units whose data is a plain ParamData: the element's name, attributes and "Property".
template <class T>
class BaseUnitFactory : public UnitIOFactory
{
public:
    // The type becomes the registry key, which is compared with element names and class names.
    explicit BaseUnitFactory(std::string type)
        : UnitIOFactory(std::move(type))
    {
    }

    T *createUnit() const override { return new T; }

    // The element is passed on unchecked, so it must not be null; UnitIOManager::createUnit
    // refuses null before it gets here.
    T *createUnit(const tinyxml2::XMLElement *element) const override
    {
        osg::ref_ptr<T> unit = new T;
        osg::ref_ptr<ParamData> data = new ParamData;
        // The qualified call runs BaseUnit's own version, whatever T declares under that name, at
        // a time when the data has not been read yet. The readers below fill this same object, so
        // the unit has to keep it and not a copy.
        unit->BaseUnit::setParamData(data.get());
        braskodIO::readAttribute(element, *data);
        braskodIO::readProperty(element, *data);
        return unit.release();
    }

    tinyxml2::XMLElement *writeUnit(osg::Node *node, tinyxml2::XMLDocument &document) const override
    {
        // The cast is to BaseUnit and not to T, so any unit with data is accepted. The element is
        // named after the unit's class and not after this factory's type; the two agree when the
        // registry chose the factory.
        BaseUnit *unit = dynamic_cast<BaseUnit *>(node);
        if (!unit || !unit->getParamData())
            return nullptr;
        return writeData(*unit->getParamData(), unit->className(), document);
    }

protected:
    // Null, and nothing left in the document, when a name cannot be written.
    static tinyxml2::XMLElement *writeData(const ParamData &data, const char *name, tinyxml2::XMLDocument &document)
    {
        // NewElement takes a name as it is, so it has to be checked before the element is made.
        if (!braskodIO::isXmlName(name))
            return nullptr;
        tinyxml2::XMLElement *element = document.NewElement(name);
        if (!braskodIO::writeParamData(data, element)) {
            // An element that was never inserted still belongs to the document and would stay in
            // its memory until the document is cleared.
            document.DeleteNode(element);
            return nullptr;
        }
        return element;
    }
};

// Cabinet-like units: an ExpressionData with the first "ParameterList" as well.
template <class T>
class BaseCupboardIOFactory : public BaseUnitFactory<T>
{
public:
    using BaseUnitFactory<T>::BaseUnitFactory;

    // Repeated here because declaring only the overload below would hide this one from calls made
    // on the derived type.
    T *createUnit() const override { return new T; }

    T *createUnit(const tinyxml2::XMLElement *element) const override
    {
        osg::ref_ptr<T> unit = new T;
        // The steps of the base template are repeated because the data object must be an
        // ExpressionData from the start; the parameter list is read into it last.
        osg::ref_ptr<ExpressionData> data = new ExpressionData;
        unit->BaseUnit::setParamData(data.get());
        braskodIO::readAttribute(element, *data);
        braskodIO::readProperty(element, *data);
        braskodIO::readParameterList(element, *data);
        return unit.release();
    }

    tinyxml2::XMLElement *writeUnit(osg::Node *node, tinyxml2::XMLDocument &document) const override
    {
        // Stricter than the base template: a unit that is not a BaseCupboard gives null even if it
        // has data.
        BaseCupboard *cabinet = dynamic_cast<BaseCupboard *>(node);
        if (!cabinet || !cabinet->getParamData())
            return nullptr;
        // The base class depends on T, so writeData must be qualified; an unqualified name would
        // not be looked up there.
        return BaseUnitFactory<T>::writeData(*cabinet->getParamData(), cabinet->className(), document);
    }
};

// Plain scene-graph groups, named by "Name".
class VELMOR_DESIGN3D_EXPORT GroupIOFactory : public UnitIOFactory
{
public:
    GroupIOFactory();
    osg::Group *createUnit() const override;
    osg::Group *createUnit(const tinyxml2::XMLElement *element) const override;
    tinyxml2::XMLElement *writeUnit(osg::Node *node, tinyxml2::XMLDocument &document) const override;
};

// Free dimensions: their text, two points and show offset.
class VELMOR_DESIGN3D_EXPORT DimensionIOFactory : public UnitIOFactory
{
public:
    DimensionIOFactory();
    dimension::FreeEditDimension *createUnit() const override;
    dimension::FreeEditDimension *createUnit(const tinyxml2::XMLElement *element) const override;
    tinyxml2::XMLElement *writeUnit(osg::Node *node, tinyxml2::XMLDocument &document) const override;
};

// One named factory per kind; each adds nothing but its type.
#define VELMOR_UNIT_FACTORY(Kind, Base)                                                                  \
    class VELMOR_DESIGN3D_EXPORT Kind##IOFactory : public Base<Kind>                                     \
    {                                                                                                    \
    public:                                                                                              \
        Kind##IOFactory()                                                                                \
            : Base<Kind>(#Kind)                                                                          \
        {                                                                                                \
        }                                                                                                \
    };

// This line makes PanelIOFactory, derived from BaseUnitFactory<Panel> and with the type "Panel".
// That text must equal the unit's className(), or the registry will not find the factory when
// writing. The second argument must suit the kind: BaseCupboardIOFactory writes only units derived
// from BaseCupboard.
VELMOR_UNIT_FACTORY(Panel, BaseUnitFactory)
VELMOR_UNIT_FACTORY(Model, BaseUnitFactory)
VELMOR_UNIT_FACTORY(HangingClothes, BaseUnitFactory)
VELMOR_UNIT_FACTORY(Ironware, BaseUnitFactory)
VELMOR_UNIT_FACTORY(ConnectIronware, BaseUnitFactory)
VELMOR_UNIT_FACTORY(VProduce, BaseUnitFactory)
VELMOR_UNIT_FACTORY(VHoldProduce, BaseUnitFactory)
VELMOR_UNIT_FACTORY(VSlotProduce, BaseUnitFactory)
VELMOR_UNIT_FACTORY(Cupboard, BaseCupboardIOFactory)
VELMOR_UNIT_FACTORY(UnitGroup, BaseCupboardIOFactory)
VELMOR_UNIT_FACTORY(Drawer, BaseCupboardIOFactory)
VELMOR_UNIT_FACTORY(WineLattice, BaseCupboardIOFactory)
VELMOR_UNIT_FACTORY(DoorGroup, BaseCupboardIOFactory)

#undef VELMOR_UNIT_FACTORY
