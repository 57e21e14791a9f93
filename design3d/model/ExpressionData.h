/*
 * Extends ParamData with a list of PushParameter entries that callers reach by name or as a whole.
 * The entries live by value inside the object, so every copy has its own list, while the inherited
 * children depend on the copy flags.
 */
#pragma once

#include "ParamData.h"
#include "PushParameter.h"

#include <tuple>
#include <vector>

// Parameter data of a cabinet-like unit: the description plus its parameter list.
class VELMOR_DESIGN3D_EXPORT ExpressionData : public ParamData
{
public:
    ExpressionData();
    explicit ExpressionData(std::string dataType);
    // The plain copies are shallow: the description without its children.
    ExpressionData(const ExpressionData &other);
    ExpressionData(ExpressionData &&other);
    ExpressionData(const ExpressionData &other, osg::CopyOp op);

    osg::Object *cloneType() const override;
    osg::Object *clone(const osg::CopyOp &op) const override;
    const char *className() const override { return "ExpressionData"; }

    // Callers can edit the list directly through this reference; growing it invalidates pointers
    // obtained from getExpression.
    std::vector<PushParameter> &getPushParameterList() { return m_parameters; }
    const std::vector<PushParameter> &getPushParameterList() const { return m_parameters; }
    virtual void setPushParameterList(std::vector<PushParameter> parameters);

    PushParameter *getExpression(const std::string &name);
    void setExpression(PushParameter parameter);

    std::tuple<float, float> getExpressionRange(const std::string &name,
                                                const std::tuple<float, float> &defaultRange);
    void setExpressionRange(const std::string &name, const std::tuple<double, double> &range);

    // The type of the default picks the overload: 0.0f reads a float and 0 an int, while a plain
    // 0.0 is ambiguous and doesn't compile.
    float getExpressionValue(const std::string &name, float defaultValue);
    int getExpressionValue(const std::string &name, int defaultValue);
    void setExpressionValue(const std::string &name, float value);
    void setExpressionValue(const std::string &name, const std::string &value);

protected:
    // Protected because instances are reference counted: they live on the heap and go with their
    // last reference.
    ~ExpressionData() override;

private:
    std::vector<PushParameter> m_parameters;
};
