/*
 * Stores one unit as text in two separate string maps, attributes and properties, with an ordered
 * list of child descriptions that makes the whole a tree. The named getters and setters are
 * wrappers over the attribute map, so getName() and getAttribute("Name") read the same entry. The
 * property map holds nothing but strings whatever type was set, so a reader gets text back and has
 * to turn it into a number itself. Children are held by reference count and can be shared between
 * lists.
 */
#pragma once

#include "velmor_design3d_export.h"

#include <osg/Object>
#include <osg/Quat>
#include <osg/Vec3f>
#include <osg/ref_ptr>

#include <list>
#include <string>
#include <unordered_map>


// The whole text description of one unit: its class, identity, formula-valued
// properties and the descriptions of children that are not built at the moment.
class VELMOR_DESIGN3D_EXPORT ParamData : public osg::Object
{
public:
    using PropertyMap = std::unordered_map<std::string, std::string>;
    using AttributeMap = std::unordered_map<std::string, std::string>;
    using ParamDataList = std::list<osg::ref_ptr<ParamData>>;

    ParamData();
    explicit ParamData(std::string dataType);
    // A shallow copy takes no children; any deep-copy flag clones them in order.
    ParamData(const ParamData &other, const osg::CopyOp &op = osg::CopyOp::SHALLOW_COPY);

    osg::Object *cloneType() const override;
    osg::Object *clone(const osg::CopyOp &op) const override;
    const char *libraryName() const override { return "braskod"; }
    const char *className() const override { return "ParamData"; }

    const std::string &getDataType() const { return m_dataType; }
    void setDataType(std::string dataType);

    std::string getName() const { return getAttribute("Name"); }
    std::string getCondition() const { return getAttribute("Condition"); }
    std::string getRemark() const { return getAttribute("Remark"); }
    std::string getCode() const { return getAttribute("Code"); }
    void setName(std::string name) { setAttribute("Name", std::move(name)); }
    void setCondition(std::string condition) { setAttribute("Condition", std::move(condition)); }
    void setRemark(std::string remark) { setAttribute("Remark", std::move(remark)); }
    void setCode(std::string code) { setAttribute("Code", std::move(code)); }

    std::string getAttribute(const std::string &key) const;
    const std::string *findAttribute(const std::string &key) const;
    void setAttribute(const std::string &key, std::string value);
    const AttributeMap &getAttributes() const { return m_attributes; }

    // Hands out the live map, so a write through it changes the stored properties without passing
    // through setProperty().
    PropertyMap &getPropertyMap() { return m_properties; }
    const PropertyMap &getPropertyMap() const { return m_properties; }
    bool isHasProperty(const std::string &key) const;
    bool deleteProperty(const std::string &key);

    void setProperty(const std::string &key, std::string value);
    // A literal would otherwise bind to the bool form and store "1".
    void setProperty(const std::string &key, const char *value);
    void setProperty(const std::string &key, int value);
    void setProperty(const std::string &key, bool value);
    // A double converts equally well to int, bool and float, so a call with 1.5 is ambiguous and
    // does not compile; pass 1.5f.
    void setProperty(const std::string &key, float value);
    void setProperty(const std::string &key, const osg::Quat &value);
    void setProperty(const std::string &key, const osg::Vec3f &value);
    std::string getProperty(const std::string &key, const std::string &defaultValue = {}) const;
    // The stored text itself, or null: a rebuild reads several per unit and copies none.
    const std::string *findProperty(const std::string &key) const;

    ParamDataList &getParamDataList() { return m_children; }
    const ParamDataList &getParamDataList() const { return m_children; }
    void setParamDataList(const ParamDataList &children);
    void addParamData(ParamData *child);
    void addParamData(ParamData &&child);
    bool removeParamData(ParamData *child);

    static int stringToInt(const std::string &text);
    static float stringToFloat(const std::string &text);

protected:
    // Protected because the object is reference counted: it lives on the heap, is held by
    // osg::ref_ptr and is deleted with its last reference.
    ~ParamData() override;

private:
    std::string m_dataType;
    // Walking an unordered_map gives no fixed order. A rehash leaves the elements in place, so a
    // pointer to a stored text lasts until its key is erased, and shows the new text if the value
    // is replaced.
    PropertyMap m_properties;
    // A child taken out of this list lives on while another ref_ptr holds it.
    ParamDataList m_children;
    AttributeMap m_attributes;
};
