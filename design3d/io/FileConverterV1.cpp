/*
 * Converts scene documents without a version mark into the version 1 layout. A constructor turns
 * the input into a checked UTF-8 document, or keeps the reason it could not in m_inputError;
 * convert() then has XMLVisitorSceneV0 walk that document into the output, adds VersionInfo and,
 * when there is an output path, writes the file. The Converter methods each translate one old
 * element or value, with ConverterParameter as the common step for cabinets and units. The table
 * of panel names is shared by all converters and has to be filled before panels are translated by
 * name.
 */
#include "FileConverterV1.h"

#include "SettingsXml_p.h"
#include "XMLVisitorSceneV0.h"
#include "XPath.h"
#include "braskodIO.h"

#include "common/OutsideXml.h"
#include "common/AtomicFile.h"
#include "common/NumberText.h"
#include "common/TextDecoding.h"

#include <QFile>

#include <osg/Notify>
#include <osg/Quat>

#include <cctype>
#include <cmath>
#include <locale>
#include <sstream>
#include <stdexcept>

IFileConverter::~IFileConverter() = default;

// Empty until initPanelTypeTypeChsToTypeString has run, which convert() does first; before that,
// findTypeStringByName matches nothing.
std::map<std::string, std::string> FileConverterV1::g_PanelTypeTypeChsToTypeString;
const char *const FileConverterV1::InstallFolderName = "VelmorDesign";

namespace {

std::string attributeOrEmpty(const tinyxml2::XMLElement &element, const char *name)
{
    const char *text = element.Attribute(name);
    return text ? std::string(text) : std::string();
}

int leadingInt(const std::string &text)
{
    return static_cast<int>(velmor::design3d::leadingCNumber(text.c_str(), 0.0));
}

// The new element belongs to output's memory but is not yet linked into its tree; the Converter
// methods return it in that state, so their caller has to insert it.
tinyxml2::XMLElement *copyOf(const tinyxml2::XMLElement &old, const char *name, tinyxml2::XMLDocument &output)
{
    tinyxml2::XMLElement *element = output.NewElement(name);
    FileConverterV1::CloneAttribute(old, *element);
    return element;
}

// The child "name" of "Property", found or appended, gets the value.
void setPropertyValue(tinyxml2::XMLElement &property, const char *name, const std::string &value)
{
    tinyxml2::tixml2ex::findOrCreateChild(&property, name)->SetAttribute("Value", value.c_str());
}

// Why the input of a conversion is refused, empty when it is not: `bytes` as they came,
// `text` the UTF-8 they convert to.
std::string inputFault(const QByteArray &bytes, const std::string &text)
{
    // Damage is looked for in the original bytes, since converted text no longer shows where it
    // was; a negative offset means none was found. The declaration and bounds checks then use the
    // text that will be parsed.
    const qsizetype damaged = velmor::undecodableOffset(bytes, velmor::xmlDeclaredEncoding(bytes));
    if (damaged >= 0)
        return velmor::damagedUtf8Text(velmor::lineOfOffset(bytes, damaged)).toStdString();
    if (velmor::xmlDeclares(text))
        return velmor::xmlDeclarationsRefusedText().toStdString();
    return velmor::xmlBoundsFault(text).toStdString();
}

} // namespace

// Works on a reparsed UTF-8 copy, so the caller's input is left alone and is not needed after
// construction. The output is held by pointer and must outlive convert(). No output path is set
// here, so convert() leaves its result in that document and writes no file.
FileConverterV1::FileConverterV1(const tinyxml2::XMLDocument &input, tinyxml2::XMLDocument &output)
    : m_output(&output)
    , m_utf8Input(true, tinyxml2::PRESERVE_WHITESPACE)
    , m_ownOutput(true, tinyxml2::PRESERVE_WHITESPACE)
{
    // A document in an error state is not printed; its message is kept for convert() to throw.
    if (input.Error()) {
        m_inputError = input.ErrorStr();
        return;
    }
    tinyxml2::XMLPrinter printer;
    input.Print(&printer);
    // CStrSize counts the closing zero, hence the minus one. The array borrows the printer's
    // buffer, so the printer must live as long as bytes is used.
    const QByteArray bytes = QByteArray::fromRawData(printer.CStr(), printer.CStrSize() - 1);
    const std::string text = convertGB2312ToUTF8(bytes.constData(), static_cast<unsigned>(bytes.size()));
    const std::string fault = inputFault(bytes, text);
    if (!fault.empty())
        m_inputError = fault;
    else if (m_utf8Input.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS)
        m_inputError = m_utf8Input.ErrorStr();
    else if (!m_utf8Input.RootElement())
        m_inputError = "no element";
    else
        m_input = &m_utf8Input;
}

// A bad file does not throw here: the reason, prefixed with the path, goes into m_inputError and
// m_input is not set, which makes isgood() false and convert() throw with that reason.
FileConverterV1::FileConverterV1(std::string inputPath, std::string outputPath)
    : m_utf8Input(true, tinyxml2::PRESERVE_WHITESPACE)
    , m_ownOutput(true, tinyxml2::PRESERVE_WHITESPACE)
    , m_inputPath(std::move(inputPath))
    , m_outputPath(std::move(outputPath))
{
    m_output = &m_ownOutput;
    QFile file(velmor::design3d::designFilePath(m_inputPath));
    if (!file.open(QIODevice::ReadOnly)) {
        m_inputError = m_inputPath + ": " + file.errorString().toStdString();
        return;
    }
    // Tested before readAll, so an oversized file is not brought into memory.
    if (file.size() > velmor::design3d::kMaxDesignFileBytes) {
        m_inputError = m_inputPath + ": larger than " + std::to_string(velmor::design3d::kMaxDesignFileBytes) + " bytes";
        return;
    }
    const QByteArray bytes = file.readAll();
    const std::string text = convertGB2312ToUTF8(bytes.constData(), static_cast<unsigned>(bytes.size()));
    // tinyxml2 empties a document that fails to parse: nothing of it is converted.
    const std::string fault = inputFault(bytes, text);
    if (!fault.empty())
        m_inputError = m_inputPath + ": " + fault;
    else if (m_utf8Input.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS)
        m_inputError = m_inputPath + ": " + m_utf8Input.ErrorStr();
    else if (!m_utf8Input.RootElement())
        m_inputError = m_inputPath + ": no element";
    else
        m_input = &m_utf8Input;
}

FileConverterV1::~FileConverterV1() = default;

// Only version 0 qualifies, which is what a document without VersionInfo gives. Output of
// convert() carries version 1 and is therefore refused as input.
bool FileConverterV1::isgood() const
{
    return m_input && m_output && CheckFileVersion(m_input) == 0;
}

bool FileConverterV1::convert()
{
    initPanelTypeTypeChsToTypeString();
    if (!isgood()) {
        std::string reason = m_inputError;
        // With no stored error but an input present, the version is what made isgood() fail, so it
        // becomes the reason: a converted document gives "version 1".
        if (reason.empty() && m_input)
            reason = "version " + std::to_string(CheckFileVersion(m_input));
        throw std::logic_error("文件不存在或根节点为空" + (reason.empty() ? std::string() : ": " + reason));
    }
    // A second conversion gives the same document, not a second copy.
    m_output->Clear();
    // The declaration goes in before the walk because XML allows it only at the very start of a
    // document.
    m_output->InsertEndChild(m_output->NewDeclaration());
    XMLVisitorSceneV0 walk(m_output);
    m_input->Accept(&walk);
    // Placed at the top level, next to the converted root and not inside it, which is where
    // CheckFileVersion looks.
    CreateVersionInfoElement(m_output);
    if (m_outputPath.empty())
        return true;
    tinyxml2::XMLPrinter printer;
    m_output->Print(&printer);
    // The converted design is read again as a design document: no more than it may hold.
    std::string why = velmor::design3d::designFileSizeFault(printer.CStrSize() - 1);
    QString error;
    // The write is tried only if the size check found nothing. Either failure ends in one notice
    // and false, unlike a refused input, which throws; the converted document stays in m_output.
    if (why.empty()
        && !velmor::writeFileAtomically(velmor::design3d::designFilePath(m_outputPath),
                                        QByteArray(printer.CStr(), printer.CStrSize() - 1), &error))
        why = error.toStdString();
    if (!why.empty()) {
        osg::notify(osg::NOTICE) << m_outputPath << ": " << why << std::endl;
        return false;
    }
    return true;
}

// Not tied to GB2312: valid UTF-8 comes back byte for byte, and other bytes are decoded with the
// encoding their XML declaration names. A null text gives an empty string.
std::string FileConverterV1::convertGB2312ToUTF8(const char *text, unsigned length)
{
    if (!text)
        return std::string();
    const QByteArray bytes = QByteArray::fromRawData(text, static_cast<int>(length));
    if (velmor::isValidUtf8(bytes))
        return std::string(text, length); // already UTF-8: never converted twice
    return velmor::decodeText(bytes, velmor::xmlDeclaredEncoding(bytes)).toUtf8().toStdString();
}

unsigned FileConverterV1::CheckFileVersion(const std::string &path)
{
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    QFile file(velmor::design3d::designFilePath(path));
    if (!file.open(QIODevice::ReadOnly) || file.size() > velmor::design3d::kMaxDesignFileBytes)
        return 0;
    const QByteArray bytes = file.readAll();
    // The parser runs last, after the same kinds of check a conversion makes. A refusal gives 0,
    // as does a file without VersionInfo, so 0 alone does not show that a file can be converted.
    if (velmor::undecodableOffset(bytes, velmor::xmlDeclaredEncoding(bytes)) >= 0 || velmor::xmlDeclares(bytes) || !velmor::xmlBoundsFault(bytes).isEmpty()
        || document.Parse(bytes.constData(), static_cast<size_t>(bytes.size())) != tinyxml2::XML_SUCCESS)
        return 0;
    return CheckFileVersion(&document);
}

unsigned FileConverterV1::CheckFileVersion(const tinyxml2::XMLNode *node)
{
    // Any node of a document will do, since the search restarts at its document. A null node, a
    // missing VersionInfo and a version that is no unsigned number all give 0.
    const tinyxml2::XMLDocument *document = node ? node->GetDocument() : nullptr;
    const tinyxml2::XMLElement *info = document ? document->FirstChildElement("VersionInfo") : nullptr;
    unsigned version = 0;
    if (info && info->QueryUnsignedAttribute("version", &version) != tinyxml2::XML_SUCCESS)
        version = 0;
    return version;
}

// A Construction is renamed Cupboard, other elements keep their name. Direct Parameter children
// are turned into Property; those inside ParameterList keep their attributes but are renamed, so
// one with Abbreviation "W" and Value "600" becomes an element W with Value "600".
tinyxml2::XMLElement *FileConverterV1::ConverterCstToCupboard(const tinyxml2::XMLElement &old,
                                                              tinyxml2::XMLDocument &output)
{
    const bool cabinet = std::string(old.Name()) == "Construction";
    tinyxml2::XMLElement *element = copyOf(old, cabinet ? "Cupboard" : old.Name(), output);
    ConverterParameter(old, *element);
    if (const tinyxml2::XMLElement *list = old.FirstChildElement("ParameterList")) {
        // Cloned into the output document, because a tinyxml2 node can only be inserted into the
        // document that made it; the renaming below thus leaves the input unchanged.
        tinyxml2::XMLElement *copy = list->DeepClone(&output)->ToElement();
        for (tinyxml2::XMLElement *p = copy->FirstChildElement("Parameter"); p;) {
            tinyxml2::XMLElement *next = p->NextSiblingElement("Parameter");
            const char *abbreviation = p->Attribute("Abbreviation");
            // An identifier that is no XML name would make the document unreadable.
            if (abbreviation && braskodIO::isXmlName(abbreviation)) {
                p->SetName(abbreviation);
                p->DeleteAttribute("Abbreviation");
            }
            p = next;
        }
        element->InsertEndChild(copy);
    }
    return element;
}

tinyxml2::XMLElement *FileConverterV1::ConverterBaseUnit(const tinyxml2::XMLElement &old, tinyxml2::XMLDocument &output)
{
    // Null tells the caller that this element is not a known unit; nothing has been created by
    // then.
    if (!GetUnitNameMap().count(old.Name()))
        return nullptr;
    tinyxml2::XMLElement *element = copyOf(old, old.Name(), output);
    tinyxml2::XMLElement *property = ConverterParameter(old, *element);
    if (std::string(old.Name()) != "Panel")
        return element;
    const std::string name = attributeOrEmpty(old, "Name");
    // The panel type comes from the name first, then from the converted direction, and is
    // "unknown" if neither gives one. A panel named "左侧板" becomes "zuoceban" whatever its
    // direction.
    std::string code = findTypeStringByName(name);
    if (code.empty()) {
        if (const tinyxml2::XMLElement *direction = property->FirstChildElement("direction"))
            code = findTypeStringByDir(attributeOrEmpty(*direction, "Value"));
    }
    if (code.empty())
        code = "unknown";
    property->InsertNewChildElement("PanelType")->SetAttribute("Value", code.c_str());
    // These tests are independent and build on each other: a name with "抽屉后板" also contains "抽屉",
    // so it gets both AllSides and isIronwareUp 0.
    if (name.find("抽屉") != std::string::npos)
        setPropertyValue(*property, "ConnectIronwareStyle", "AllSides");
    if (name.find("抽屉后板") != std::string::npos)
        setPropertyValue(*property, "isIronwareUp", "0");
    // Has to come after the drawer test: setPropertyValue overwrites, so a name matching both ends
    // up with Empty.
    if (name.find("辅助版") != std::string::npos)
        setPropertyValue(*property, "ConnectIronwareStyle", "Empty");
    return element;
}

// Turns each named Parameter into a child of a new Property element, the old Name becoming the
// element name and Value staying an attribute: Width with "600" becomes width with "600".
// Parameters without a Name are skipped. Returns the Property so that callers can add to it.
tinyxml2::XMLElement *FileConverterV1::ConverterParameter(const tinyxml2::XMLElement &old, tinyxml2::XMLElement &element)
{
    tinyxml2::XMLElement *property = element.InsertNewChildElement("Property");
    for (const tinyxml2::XMLElement *p = old.FirstChildElement("Parameter"); p; p = p->NextSiblingElement("Parameter")) {
        const char *nameText = p->Attribute("Name");
        if (!nameText)
            continue;
        std::string name = nameText;
        std::string value = attributeOrEmpty(*p, "Value");
        if (name == "attitude") {
            std::string quaternion;
            ConverterQuat(value, quaternion);
            value = quaternion;
        } else if (name == "veneer" || name == "dveneer") {
            // An absolute texture path under the installation becomes relative to it; the
            // backslashes stay, the panel maps them when it opens the file.
            const std::string::size_type at = value.find(InstallFolderName);
            // Everything up to and including the folder name gives way to a dot: X:\a\, the folder
            // name and \b.jpg become .\b.jpg. A path without the folder name is kept as it is.
            if (at != std::string::npos)
                value.replace(0, at + std::string(InstallFolderName).size(), ".");
        } else if (name == "Width" || name == "Height" || name == "Depth") {
            name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
        }
        if (name == "PW")
            name = "width";
        else if (name == "PD")
            name = "depth";
        // One position becomes three elements, so it leaves the loop body here instead of reaching
        // the general insertion below.
        if (name == "position") {
            ConverterPosition(*p, *property);
            continue;
        }
        // Checked after the renaming, on the name that will really be written; an invalid element
        // name would make the output unreadable.
        if (!braskodIO::isXmlName(name)) {
            osg::notify(osg::NOTICE) << old.Name() << " " << attributeOrEmpty(old, "Name") << ": parameter \"" << name
                                     << "\" is no XML name and is left out" << std::endl;
            continue;
        }
        property->InsertNewChildElement(name.c_str())->SetAttribute("Value", value.c_str());
    }
    // Waits until the loop is done because it needs both textureDir and direction, which may come
    // in either order.
    Converter_textureDir(property);
    ConvertPanelStyle(property);
    return property;
}

void FileConverterV1::ConverterPosition(const tinyxml2::XMLElement &parameter, tinyxml2::XMLElement &property)
{
    std::istringstream in(attributeOrEmpty(parameter, "Value"));
    std::string words[3];
    // The words are copied as text without being read as numbers, so no digits are lost. Missing
    // ones stay empty: "10 20" gives pos_x 10, pos_y 20 and an empty pos_z; words after the third
    // are ignored.
    for (std::string &word : words) {
        if (!(in >> word))
            break;
    }
    property.InsertNewChildElement("pos_x")->SetAttribute("Value", words[0].c_str());
    property.InsertNewChildElement("pos_y")->SetAttribute("Value", words[1].c_str());
    property.InsertNewChildElement("pos_z")->SetAttribute("Value", words[2].c_str());
}

// Turns "angle x y z", the angle in radians, into the quaternion text "x y z w". For "1.5708 0 0
// 2" the axis is normalised to 0 0 1 and the result is about 0 0 0.7071 0.7071.
void FileConverterV1::ConverterQuat(const std::string &attitude, std::string &quaternion)
{
    std::istringstream in(attitude);
    // The classic locale keeps the point as decimal sign even when the host has set another global
    // locale.
    in.imbue(std::locale::classic());
    double angle = 0;
    osg::Vec3f axis;
    osg::Quat q;
    // Text that does not parse, a zero axis or an infinite angle leaves q at its default, the
    // identity 0 0 0 1; a zero axis could not be normalised.
    if (in >> angle >> axis.x() >> axis.y() >> axis.z() && axis.length2() > 0 && std::isfinite(angle)) {
        axis.normalize();
        q.makeRotate(angle, osg::Vec3d(axis));
    }
    // Negative zero compares equal to 0.0 and is replaced, so "-0" does not get into the file.
    const auto text = [](double v) { return velmor::streamNumberText(v == 0.0 ? 0.0 : v); };
    quaternion = text(q.x()) + ' ' + text(q.y()) + ' ' + text(q.z()) + ' ' + text(q.w());
}

void FileConverterV1::Converter_textureDir(tinyxml2::XMLElement *property)
{
    tinyxml2::XMLElement *textureDir = property ? property->FirstChildElement("textureDir") : nullptr;
    const tinyxml2::XMLElement *direction = property ? property->FirstChildElement("direction") : nullptr;
    if (!textureDir || !direction)
        return;
    // Only a direction containing a capital Y or Z swaps the values: with "Z" a textureDir of 0
    // becomes 1 and 1 becomes 0, other numbers stay; with "X" nothing is touched.
    const std::string dir = attributeOrEmpty(*direction, "Value");
    if (dir.find('Y') == std::string::npos && dir.find('Z') == std::string::npos)
        return;
    const int value = leadingInt(attributeOrEmpty(*textureDir, "Value"));
    textureDir->SetAttribute("Value", value == 0 ? 1 : value == 1 ? 0 : value);
}

bool FileConverterV1::CloneAttribute(const tinyxml2::XMLElement &source, tinyxml2::XMLElement &target)
{
    // An attribute the target already has under the same name is overwritten, its others stay. The
    // result is true in every case.
    for (const tinyxml2::XMLAttribute *a = source.FirstAttribute(); a; a = a->Next())
        target.SetAttribute(a->Name(), a->Value());
    return true;
}

tinyxml2::XMLElement *FileConverterV1::CreateVersionInfoElement(tinyxml2::XMLDocument *document)
{
    tinyxml2::XMLElement *info = document->NewElement("VersionInfo");
    info->SetAttribute("version", 1u);
    document->InsertEndChild(info);
    return info;
}

void FileConverterV1::initPanelTypeTypeChsToTypeString()
{
    if (!g_PanelTypeTypeChsToTypeString.empty())
        return;
    // Several names may share a code, such as "立板" and "竖板" for liban, so the table cannot be read
    // backwards.
    g_PanelTypeTypeChsToTypeString = {
        {"其他", "qitaban"},   {"右侧板", "youceban"}, {"层板", "cengban"},   {"左侧板", "zuoceban"},
        {"底板", "diban"},     {"拉条", "latiao"},     {"挡板", "dangban"},   {"未命名", "unknown"},
        {"立板", "liban"},     {"竖板", "liban"},      {"缺口板", "qitaban"}, {"背板", "beiban"},
        {"辅组板", "fuzhuban"}, {"顶板", "dingban"},
    };
}

const std::set<std::string> &FileConverterV1::GetUnitNameMap()
{
    // Construction is deliberately absent from these unit names: ConverterCstToCupboard is the one
    // that renames it.
    static const std::set<std::string> names{"Panel", "Drawer", "DoorPlank", "Model",
                                             "HangingClothes", "WineLattice", "Ironware"};
    return names;
}

std::string FileConverterV1::findTypeStringByName(const std::string &name)
{
    std::string code;
    // A name matches when it contains a table entry anywhere. The loop does not stop at a hit, so
    // the last match in the map's key order wins: a name with both "底板" and "背板" gives "beiban",
    // whichever comes first in the name.
    for (const auto &row : g_PanelTypeTypeChsToTypeString) {
        if (name.find(row.first) != std::string::npos)
            code = row.second;
    }
    return code;
}

std::string FileConverterV1::findTypeStringByDir(const std::string &direction)
{
    if (direction.empty())
        return std::string();
    // A single character is the axis itself; in longer text the second one is taken, so "Y" and
    // "+Y" both give "dangban". Case does not matter, and the cast to unsigned char keeps toupper
    // defined for non-ASCII bytes.
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(direction.size() == 1 ? direction[0] : direction[1])));
    switch (c) {
    case 'X':
        return "liban";
    case 'Y':
        return "dangban";
    case 'Z':
        return "cengban";
    default:
        return std::string();
    }
}

namespace braskod {

unsigned CheckFileVersion(const tinyxml2::XMLNode *node)
{
    return FileConverterV1::CheckFileVersion(node);
}

} // namespace braskod
