/*
 * Builds a converted copy of an XML tree while tinyxml2 walks the source. The stack holds the
 * converted counterpart of each open source element, with the output document at the bottom, so a
 * new element goes under the top entry. An output has to be set before the walk; without one
 * nothing is written.
 */
#include "XMLVisitorSceneV0.h"

#include "FileConverterV1.h"

#include <cstring>

XMLVisitorSceneV0::XMLVisitorSceneV0() = default;

XMLVisitorSceneV0::XMLVisitorSceneV0(tinyxml2::XMLDocument *output)
{
    setDocument(output);
}

void XMLVisitorSceneV0::setDocument(tinyxml2::XMLDocument *output)
{
    m_output = output;
    m_stack.assign(1, output);
}

bool XMLVisitorSceneV0::VisitEnter(const tinyxml2::XMLElement &element, const tinyxml2::XMLAttribute *)
{
    tinyxml2::XMLNode *parent = m_stack.empty() ? nullptr : m_stack.back();
    const char *name = element.Name();
    if (!parent || !m_output || std::strcmp(name, "Parameter") == 0 || std::strcmp(name, "ParameterList") == 0) {
        // Settings are converted by the element that holds them; nothing below is written.
        m_stack.push_back(nullptr);
        // tinyxml2 calls VisitExit even after a false here, so the null pushed above is popped
        // again and the stack stays balanced.
        return false;
    }
    tinyxml2::XMLElement *converted = nullptr;
    if (std::strcmp(name, "Construction") == 0 || std::strcmp(name, "Drawer") == 0) {
        converted = FileConverterV1::ConverterCstToCupboard(element, *m_output);
    } else if (FileConverterV1::GetUnitNameMap().count(name)) {
        converted = FileConverterV1::ConverterBaseUnit(element, *m_output);
    } else {
        converted = m_output->NewElement(name);
        FileConverterV1::CloneAttribute(element, *converted);
    }
    parent->InsertEndChild(converted);
    m_stack.push_back(converted);
    return true;
}

bool XMLVisitorSceneV0::VisitExit(const tinyxml2::XMLElement &)
{
    if (!m_stack.empty())
        m_stack.pop_back();
    return true;
}
