#pragma once
// Test helpers: build an element tree from compact XML text and print one back,
// attributes in key order, so fixtures and expected results read as XML.

#include "BaseModel.h"

#include <QXmlStreamReader>

namespace PRODENTITY::test {

inline BaseModel readElement(QXmlStreamReader &xml)
{
    BaseModel element(xml.name().toString());
    for (const QXmlStreamAttribute &a : xml.attributes())
        element.SetProperty(a.qualifiedName().toString(), a.value().toString());
    while (xml.readNextStartElement())
        element.AddChild(readElement(xml));
    return element;
}

inline BaseModel fromXml(const QString &text)
{
    QXmlStreamReader xml(text);
    if (!xml.readNextStartElement())
        return BaseModel();
    BaseModel root = readElement(xml);
    Q_ASSERT_X(!xml.hasError(), "fromXml", qPrintable(xml.errorString()));
    return root;
}

// <Name a="1" b=""><Child/></Name>, attributes in key order, no escaping (fixtures avoid it).
inline QString toXml(const BaseModel &element)
{
    BaseModel e = element;
    QString out = QLatin1Char('<') + e.get_Name();
    const QStringList keys = e.Keys();
    for (const QString &key : keys)
        out += QStringLiteral(" %1=\"%2\"").arg(key, e.GetProperty(key));
    if (e.ChildNodes().isEmpty())
        return out + QStringLiteral("/>");
    out += QLatin1Char('>');
    for (const BaseModel &child : e.ChildNodes())
        out += toXml(child);
    return out + QStringLiteral("</") + e.get_Name() + QLatin1Char('>');
}

} // namespace PRODENTITY::test
