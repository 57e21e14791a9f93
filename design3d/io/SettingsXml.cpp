#include "SettingsXml_p.h"

#include "common/OutsideXml.h"
#include "common/AtomicFile.h"
#include "common/BaseFolder.h"
#include "common/NumberText.h"
#include "common/TextDecoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

#include <osg/Notify>
#include <tinyxml2.h>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale>
#include <sstream>

namespace velmor::design3d {

QString designFilePath(const std::string &fileName)
{
    QString name = QString::fromStdString(fileName);
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty() || QDir::isAbsolutePath(name))
        return name;
    return QDir::cleanPath(velmor::baseFolder() + QLatin1Char('/') + name);
}

std::string designFileSizeFault(qint64 bytes)
{
    if (bytes <= kMaxDesignFileBytes)
        return std::string();
    return "the file would be " + std::to_string(bytes) + " bytes, over the " + std::to_string(kMaxDesignFileBytes)
        + " bytes a design file may have to be opened again";
}

QByteArray designDocumentUtf8(const QByteArray &bytes, qsizetype *replacedAt)
{
    *replacedAt = -1;
    const qsizetype bad = velmor::invalidUtf8Offset(bytes.constData(), bytes.size());
    if (bad < 0)
        return bytes;
    const QByteArray declared = velmor::xmlDeclaredEncoding(bytes);
    const QTextCodec *codec = declared.isEmpty() ? nullptr : QTextCodec::codecForName(declared);
    if (codec && codec->mibEnum() == 106)
        *replacedAt = bad;
    return velmor::decodeXmlText(bytes, velmor::DeclaredUtf8::MeansUtf8).toUtf8();
}

void noticeReplacedUtf8(const std::string &fileName, qsizetype replacedAt)
{
    if (replacedAt >= 0)
        osg::notify(osg::NOTICE) << fileName << ": invalid UTF-8 from byte " << replacedAt << " replaced" << std::endl;
}

bool loadSettingsXml(const std::string &fileName, tinyxml2::XMLDocument &document)
{
    QFile file(designFilePath(fileName));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (file.size() > kMaxDesignFileBytes) {
        osg::notify(osg::NOTICE) << fileName << ": larger than " << kMaxDesignFileBytes << " bytes" << std::endl;
        return false;
    }
    // readAll takes the file's own size; a read of the limit allocates the whole limit.
    const QByteArray bytes = file.readAll();
    if (bytes.size() > kMaxDesignFileBytes)
        return false;
    if (velmor::xmlDeclares(bytes)) {
        osg::notify(osg::NOTICE) << fileName << ": " << velmor::xmlDeclarationsRefusedText().toStdString() << std::endl;
        return false;
    }
    if (velmor::xmlCrowded(bytes)) {
        osg::notify(osg::NOTICE) << fileName << ": " << velmor::xmlTooManyAttributesText().toStdString() << std::endl;
        return false;
    }
    if (document.Parse(bytes.constData(), static_cast<size_t>(bytes.size())) != tinyxml2::XML_SUCCESS) {
        osg::notify(osg::NOTICE) << fileName << ": " << document.ErrorStr() << std::endl;
        return false;
    }
    return document.RootElement() != nullptr;
}

bool saveSettingsXml(const tinyxml2::XMLDocument &document, const std::string &fileName)
{
    tinyxml2::XMLPrinter printer;
    document.Print(&printer);
    const QString path = designFilePath(fileName);
    QString error;
    // CSize counts the closing zero.
    const QByteArray bytes(printer.CStr(), printer.CStrSize() > 0 ? printer.CStrSize() - 1 : 0);
    const std::string tooBig = designFileSizeFault(bytes.size());
    if (!tooBig.empty()) {
        osg::notify(osg::NOTICE) << fileName << ": " << tooBig << std::endl;
        return false;
    }
    if (!velmor::writeFileAtomically(path, bytes, &error)) {
        osg::notify(osg::NOTICE) << fileName << ": " << error.toStdString() << std::endl;
        return false;
    }
    return true;
}

namespace {

locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return locale;
}

} // namespace

double leadingCNumber(const char *text, double fallback)
{
    if (!text)
        return fallback;
    char *end = nullptr;
    const double value = strtod_l(text, &end, cLocale());
    return end == text ? fallback : value;
}

double numberAttribute(const tinyxml2::XMLElement *element, const char *name, double fallback)
{
    return leadingCNumber(element->Attribute(name), fallback);
}

int intAttribute(const tinyxml2::XMLElement *element, const char *name, int fallback)
{
    const char *text = element->Attribute(name);
    if (!text)
        return fallback;
    char *end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end == text)
        return fallback;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

bool usableSetting(const std::string &fileName, const std::string &key, double value, double min, double max)
{
    if (std::isfinite(value) && value >= min && value <= max)
        return true;
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << fileName << ": " << key << " = " << value << " 不可用（应在 " << min;
    if (max < std::numeric_limits<double>::max())
        text << " 与 " << max;
    text << " 之间），保留原值";
    osg::notify(osg::WARN) << text.str() << std::endl;
    return false;
}

std::string floatAttributeText(float value)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(8);
    out << static_cast<double>(value);
    return out.str();
}

} // namespace velmor::design3d
