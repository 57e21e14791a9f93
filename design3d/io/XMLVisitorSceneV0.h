#pragma once

#include "velmor_design3d_export.h"

#include <tinyxml2.h>

#include <vector>

// The walk of the old-format conversion: cabinets, drawers and units become their
// version-1 elements, "Parameter" and "ParameterList" are left to their owners, every other
// element is copied with its name and attributes.
class VELMOR_DESIGN3D_EXPORT XMLVisitorSceneV0 : public tinyxml2::XMLVisitor
{
public:
    XMLVisitorSceneV0();
    explicit XMLVisitorSceneV0(tinyxml2::XMLDocument *output);

    bool VisitEnter(const tinyxml2::XMLElement &element, const tinyxml2::XMLAttribute *firstAttribute) override;
    bool VisitExit(const tinyxml2::XMLElement &element) override;

    // Converted elements go to the document's end from now on.
    virtual void setDocument(tinyxml2::XMLDocument *output);

private:
    tinyxml2::XMLDocument *m_output = nullptr;
    std::vector<tinyxml2::XMLNode *> m_stack;
};
