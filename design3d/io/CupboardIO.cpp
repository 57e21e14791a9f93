// The cabinet wrappers of the element forms and the template reload.

#include "braskodIO.h"

#include "EncryptedDesignFile.h"
#include "model/BaseCupboard.h"

#include <tinyxml2.h>

#include <stdexcept>

void writeBaseCupboard(const BaseCupboard *cabinet, tinyxml2::XMLElement *element)
{
    if (!cabinet || !element)
        throw std::logic_error("参数错误，无法保存柜体");
    // A cabinet without parameter data is no error: nothing is written and the element stays as it
    // was.
    const ExpressionData *data = cabinet->getParamData();
    if (data && !braskodIO::writeExpressionData(*data, element))
        throw std::logic_error("参数错误，无法保存柜体");
}

void readBaseCupboard(const tinyxml2::XMLElement *element, BaseCupboard *cabinet)
{
    if (!element || !cabinet)
        throw std::logic_error("参数错误，无法建立柜体");
    osg::ref_ptr<ExpressionData> data = new ExpressionData;
    braskodIO::readExpressionData(*data, element);
    cabinet->setParamData(data.get());
}

// The template supplies the base and the cabinet's former values go on top: if the template says
// 600 for an attribute the cabinet had at 800, 800 is set again, while attributes known only to
// the template stay.
void ReLoadTemplate(BaseCupboard *cabinet, const std::string &path, bool allowEmpty)
{
    if (!cabinet)
        throw std::logic_error("参数错误，无法建立柜体");
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    osgUtilEx::loadEncryptXMLFile(path, document);
    const tinyxml2::XMLElement *root = document.RootElement();
    // Nothing changes before the template is known to be usable.
    if (!root) {
        if (!allowEmpty)
            throw std::logic_error("模板为空");
        return;
    }
    cabinet->removeChildren(0, cabinet->getNumChildren());
    // This reference keeps the former data alive once the cabinet lets go of it in the next step;
    // the merge below still reads it.
    const osg::ref_ptr<ExpressionData> old = cabinet->getParamData();
    cabinet->BaseUnit::setParamData(nullptr);
    readBaseCupboard(root, cabinet);
    if (old) {
        ExpressionData *data = cabinet->getParamData();
        for (const auto &attribute : old->getAttributes())
            data->setAttribute(attribute.first, attribute.second);
        for (const auto &property : old->getPropertyMap())
            data->setProperty(property.first, property.second);
    }
    // Comes after the merge, so that it works on the restored values and not on the template's
    // own.
    cabinet->pushPropertyExpression();
}
