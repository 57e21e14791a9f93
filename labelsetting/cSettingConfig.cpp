#include "cSettingConfig.h"

#include "common/AtomicFile.h"
#include "common/BaseFolder.h"
#include "common/OutsideXml.h"
#include "common/XmlText.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcLabelSetting, "velmor.label.setting")

namespace {

const QString RootTag = QStringLiteral("Root");
const QString ListTag = QStringLiteral("ParamList");
const QString ParamTag = QStringLiteral("Param");
const QString NameAttr = QStringLiteral("Name");
const QString ValueAttr = QStringLiteral("Value");
const QString ReadOnlyAttr = QStringLiteral("ReadOnly");
const QString DescribeAttr = QStringLiteral("Describe");

// Set by the first construction, the same for the whole process.
QString filePathInUse()
{
    static const QString path = QDir(velmor::baseFolder()).filePath(QStringLiteral("_Config.xml"));
    return path;
}

bool writeDocument(QDomDocument &doc)
{
    // Always UTF-8, whatever the file declared when it was read.
    const QString declaration = QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"");
    QDomNode first = doc.firstChild();
    if (first.isProcessingInstruction() && first.nodeName() == QLatin1String("xml"))
        first.toProcessingInstruction().setData(declaration);
    else
        doc.insertBefore(doc.createProcessingInstruction(QStringLiteral("xml"), declaration), first);

    // Only a file that reads back takes the old one's place: one bad character would
    // otherwise cost every parameter.
    const QByteArray bytes = doc.toByteArray(4);
    QDomDocument check;
    QString error;
    int line = 0;
    if (!check.setContent(bytes, &error, &line)) {
        qCWarning(lcLabelSetting).noquote() << "not written" << filePathInUse() << ": the new file does not read back, line"
                                            << line << ":" << error;
        return false;
    }
    if (!velmor::writeFileAtomically(filePathInUse(), bytes, &error)) {
        qCWarning(lcLabelSetting).noquote() << "cannot write" << filePathInUse() << ":" << error;
        return false;
    }
    return true;
}

// Reads the file, lets `apply` work on it and writes it back whole. A file that does
// not read or parse is left untouched.
template<typename Apply>
bool withDocument(Apply apply)
{
    QFile file(filePathInUse());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    file.close();
    // QDom builds and searches its tree recursively, and would expand declared entities
    // into the file it writes back.
    QString text;
    QString error;
    if (!velmor::outsideXmlText(bytes, &text, &error, velmor::SmallXmlBounds)) {
        qCWarning(lcLabelSetting).noquote() << "cannot read" << file.fileName() << ":" << error;
        return false;
    }
    QDomDocument doc;
    int line = 0;
    if (!doc.setContent(text, &error, &line)) {
        qCWarning(lcLabelSetting).noquote() << "cannot read" << file.fileName() << "line" << line << ":" << error;
        return false;
    }
    const bool result = apply(doc);
    return writeDocument(doc) && result;
}

QDomElement findParameter(const QDomDocument &doc, const QString &name)
{
    const QDomNodeList params = doc.elementsByTagName(ParamTag);
    for (int i = 0; i < params.size(); ++i) {
        const QDomElement param = params.at(i).toElement();
        if (param.attribute(NameAttr) == name)
            return param;
    }
    return QDomElement();
}

void appendParameter(QDomDocument &doc, const QString &name)
{
    QDomElement root = doc.documentElement();
    QDomElement list = root.firstChildElement(ListTag);
    if (list.isNull())
        list = doc.createElement(ListTag);
    QDomElement param = doc.createElement(ParamTag);
    param.setAttribute(NameAttr, name);
    param.setAttribute(ValueAttr, QString());
    param.setAttribute(ReadOnlyAttr, QStringLiteral("0"));
    param.setAttribute(DescribeAttr, QString());
    list.appendChild(param);
    root.appendChild(list);
}

} // namespace

cSettingConfig::cSettingConfig()
{
    initParameters();
}

void cSettingConfig::initParameters()
{
    const QString path = filePathInUse();
    if (!QFile::exists(path)) {
        QDomDocument doc;
        QDomElement root = doc.createElement(RootTag);
        root.appendChild(doc.createElement(ListTag));
        doc.appendChild(root);
        if (!writeDocument(doc))
            return;
    }
    // The station's and the label module's own parameters are made present too, or
    // their values would never be stored.
    static const char *const defaults[] = {TemplateFilePath, PrintPanelId, SaveImageDir, OpenQuentaFilePath, PrintName};
    withDocument([](QDomDocument &doc) {
        if (doc.documentElement().isNull())
            return false;
        for (const char *name : defaults) {
            if (findParameter(doc, QLatin1String(name)).isNull())
                appendParameter(doc, QLatin1String(name));
        }
        return true;
    });
}

bool cSettingConfig::getParameter(const QString &name, QString &value)
{
    QString describe;
    bool readOnly = false;
    return getParameterEx(name, value, describe, readOnly);
}

bool cSettingConfig::getParameterEx(const QString &name, QString &value, QString &describe, bool &readOnly)
{
    QString foundValue;
    QString foundDescribe;
    bool foundReadOnly = false;
    const bool found = withDocument([&](QDomDocument &doc) {
        const QDomElement param = findParameter(doc, name);
        if (param.isNull())
            return false;
        foundValue = param.attribute(ValueAttr);
        foundDescribe = param.attribute(DescribeAttr);
        foundReadOnly = param.attribute(ReadOnlyAttr).toInt() != 0;
        return true;
    });
    if (found) {
        value = foundValue;
        describe = foundDescribe;
        readOnly = foundReadOnly;
    }
    return found;
}

bool cSettingConfig::setParameter(const QString &name, const QString &value)
{
    return setParameterEx(name, value, QString(), false);
}

bool cSettingConfig::setParameterEx(const QString &name, const QString &value, const QString &describe,
                                    bool readOnly)
{
    if (!velmor::isXmlText(name) || !velmor::isXmlText(value) || !velmor::isXmlText(describe)) {
        qCWarning(lcLabelSetting).noquote() << "parameter" << name.toHtmlEscaped()
                                            << "not set: its name, value or description holds a character an XML file cannot carry";
        return false;
    }
    return withDocument([&](QDomDocument &doc) {
        QDomElement param = findParameter(doc, name);
        if (param.isNull())
            return false;
        param.setAttribute(ValueAttr, value);
        param.setAttribute(ReadOnlyAttr, readOnly ? QStringLiteral("1") : QStringLiteral("0"));
        if (!describe.isEmpty())
            param.setAttribute(DescribeAttr, describe);
        return true;
    });
}
