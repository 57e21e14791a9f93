#pragma once

#include "velmor_design3d_export.h"

#include <osg/PositionAttitudeTransform>

#include <string>

class BaseUnit;

namespace braskod {

// A panel-number label ("7", "12~15") on both faces of a unit, placed in the unit's own
// coordinates.
class VELMOR_DESIGN3D_EXPORT NumberShow : public osg::PositionAttitudeTransform
{
public:
    NumberShow();
    NumberShow(const NumberShow &other, const osg::CopyOp &op = osg::CopyOp::SHALLOW_COPY);

    void setDisplay(unsigned number);
    // "a~b", or a alone when both are equal.
    void setDisplay(unsigned first, unsigned last);
    void setDisplay(std::string text) { m_display = std::move(text); }
    const std::string &getDisplay() const { return m_display; }

    void setDoubleSided(bool doubleSided) { m_doubleSided = doubleSided; }
    bool getDoubleSided() const { return m_doubleSided; }
    // 0 the front label, 1 the back label.
    const osg::Vec3f &getLabelPosition(int i) const { return m_positions[i == 0 ? 0 : 1]; }

    // Centres the label on the unit's box; a cupboard part's label looks along -y.
    void initPosition(BaseUnit *unit);
    virtual void rebuild();

protected:
    ~NumberShow() override;

private:
    bool m_doubleSided = true;
    std::string m_display;
    osg::Vec3f m_positions[2];
};

} // namespace braskod
