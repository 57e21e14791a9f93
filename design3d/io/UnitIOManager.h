#pragma once

#include "UnitIOFactory.h"

#include <osg/ref_ptr>

#include <map>
#include <string>
#include <vector>

// The process-wide registry of unit IO factories, keyed by element name.
class VELMOR_DESIGN3D_EXPORT UnitIOManager : public osg::Referenced
{
public:
    static UnitIOManager &get();

    bool registerFactory(UnitIOFactory *factory);
    bool unRegisterFactory(UnitIOFactory *factory);
    // Lookups never add an entry: a name without a factory is not listed afterwards.
    UnitIOFactory *getUnitFactory(const std::string &type) const;

    osg::Node *createUnit(const tinyxml2::XMLElement *element) const;
    osg::Node *createUnit(const std::string &type) const;
    tinyxml2::XMLElement *writeUnit(osg::Node *node, tinyxml2::XMLDocument &document) const;

    std::vector<std::string> getUnitFactoieNames() const;

protected:
    UnitIOManager();
    ~UnitIOManager() override;

private:
    std::map<std::string, osg::ref_ptr<UnitIOFactory>> m_factories;
};
