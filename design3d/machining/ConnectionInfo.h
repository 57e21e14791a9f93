#pragma once

#include "model/ModelEnums.h"
#include "velmor_design3d_export.h"

#include <osg/Matrixd>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace Json {
class Value;
}
namespace tinyxml2 {
class XMLElement;
}

// The dimensions of one connector kind: kept as JSON in a connector's "connectionInfo"
// and as "Parameter" elements in the hole-set file; seats the connector on a panel.
class VELMOR_DESIGN3D_EXPORT ConnectionInfo
{
public:
    // False, with nothing read, for a value that is no JSON object.
    virtual bool fromJson(const Json::Value &value) = 0;
    // False, with nothing read, for text that is no JSON object.
    virtual bool fromJsonString(const std::string &text);
    virtual bool toJson(Json::Value &value) const = 0;
    // Tab-indented, as jsoncpp writes by default.
    virtual std::string toJsonString() const;
    virtual bool fromXML(const tinyxml2::XMLElement *element) = 0;
    virtual bool toXML(tinyxml2::XMLElement *element) const = 0;
    // Seats the connector's frame (X across the joint, Z off the face) on a panel.
    virtual osg::Matrixd getMatrix(float thickness, bool farSide, bool flip) const = 0;

    // A record with its defaults; empty for a hardware kind without one.
    static std::shared_ptr<ConnectionInfo> GetConnectionInfo(const IronwareType &type);

    // The one range check of every reader (JSON and XML): a value that is no number within
    // [min, max] is refused, the field keeps what it had and the refusal is kept, quoting
    // the text given (`given`) when that was no number.
    bool acceptValue(const std::string &where, const std::string &key, double value, double min,
                     double max = std::numeric_limits<double>::max(), const std::string *given = nullptr);
    // What the last read refused, one warning each.
    const std::vector<std::string> &refusedValues() const { return m_refused; }
    void clearRefusedValues() { m_refused.clear(); }

protected:
    ConnectionInfo() = default;
    ConnectionInfo(const ConnectionInfo &) = default;
    ConnectionInfo &operator=(const ConnectionInfo &) = default;
    ~ConnectionInfo() = default; // records live by value or in a shared_ptr of their own type

private:
    std::vector<std::string> m_refused;
};

struct VELMOR_DESIGN3D_EXPORT TripleConnectionInfo : ConnectionInfo
{
    float A = 34;
    float D = 15;
    float H = 13;
    float OF = 9;
    float d1 = 8;
    float d0 = 10;
    float C = 11;

    bool fromJson(const Json::Value &value) override;
    bool toJson(Json::Value &value) const override;
    bool fromXML(const tinyxml2::XMLElement *element) override;
    bool toXML(tinyxml2::XMLElement *element) const override;
    osg::Matrixd getMatrix(float thickness, bool farSide, bool flip) const override;
};

// Two cams on one long bolt: the three-in-one's numbers.
struct VELMOR_DESIGN3D_EXPORT DoubleTripleConnectionInfo : TripleConnectionInfo
{
};

struct VELMOR_DESIGN3D_EXPORT ComboConnectionInfo : ConnectionInfo
{
    float A = 10;
    float D = 20;
    float H = 13;
    float OF = 9;
    float d = 5;
    float C = 12;

    bool fromJson(const Json::Value &value) override;
    bool toJson(Json::Value &value) const override;
    bool fromXML(const tinyxml2::XMLElement *element) override;
    bool toXML(tinyxml2::XMLElement *element) const override;
    osg::Matrixd getMatrix(float thickness, bool farSide, bool flip) const override;
};

struct VELMOR_DESIGN3D_EXPORT MovablePinInfo : ConnectionInfo
{
    float d = 5;
    float C = 7;
    float K = 2.5f;
    float F = 1.5f;
    int Num = 1;
    int Dis = 64;
    // No panel holds more pins in a row.
    static constexpr int MaxNum = 1000;
    bool UpFirst = false;

    bool fromJson(const Json::Value &value) override;
    bool toJson(Json::Value &value) const override;
    bool fromXML(const tinyxml2::XMLElement *element) override;
    bool toXML(tinyxml2::XMLElement *element) const override;
    osg::Matrixd getMatrix(float thickness, bool farSide, bool flip) const override;
};

struct VELMOR_DESIGN3D_EXPORT WoodenTenonInfo : ConnectionInfo
{
    float D = 8;
    float C1 = 22;
    float C2 = 9;

    bool fromJson(const Json::Value &value) override;
    bool toJson(Json::Value &value) const override;
    bool fromXML(const tinyxml2::XMLElement *element) override;
    bool toXML(tinyxml2::XMLElement *element) const override;
    osg::Matrixd getMatrix(float thickness, bool farSide, bool flip) const override;
};

struct VELMOR_DESIGN3D_EXPORT LaMiLuoConnectionInfo : ConnectionInfo
{
    float A = 8;
    float D = 6;
    float H = 6;
    float OF = 9;
    float d = 4;
    float C = 6;
    float HD = 130;

    bool fromJson(const Json::Value &value) override;
    bool toJson(Json::Value &value) const override;
    bool fromXML(const tinyxml2::XMLElement *element) override;
    bool toXML(tinyxml2::XMLElement *element) const override;
    osg::Matrixd getMatrix(float thickness, bool farSide, bool flip) const override;
};

struct VELMOR_DESIGN3D_EXPORT UConnectionInfo : ConnectionInfo
{
    float W = 40;
    float dw = 8;
    float dn = 5;
    float cw = 5;
    float cn = 9;
    float OF = 9;
    float HD = 8;
    float HC = 33;

    bool fromJson(const Json::Value &value) override;
    bool toJson(Json::Value &value) const override;
    bool fromXML(const tinyxml2::XMLElement *element) override;
    bool toXML(tinyxml2::XMLElement *element) const override;
    osg::Matrixd getMatrix(float thickness, bool farSide, bool flip) const override;
};

struct VELMOR_DESIGN3D_EXPORT TConnectionInfo : ConnectionInfo
{
    float SL = 42;
    float SW = 10;
    float SD = 10;
    float ML = 22;
    float HD = 5;
    float HC = 3;
    float D = 5;
    float C = 3;
    float OF = 0;

    bool fromJson(const Json::Value &value) override;
    bool toJson(Json::Value &value) const override;
    bool fromXML(const tinyxml2::XMLElement *element) override;
    bool toXML(tinyxml2::XMLElement *element) const override;
    osg::Matrixd getMatrix(float thickness, bool farSide, bool flip) const override;
};
