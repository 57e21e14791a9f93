#pragma once

#include "IFileConverter.h"

#include <tinyxml2.h>

#include <map>
#include <set>
#include <string>

// Version-0 design files (GB2312 text, "Construction" cabinets, "Parameter" settings) into
// version-1 design documents. Construct, ask isgood(), convert once.
class VELMOR_DESIGN3D_EXPORT FileConverterV1 : public FileConverterVersion<1>
{
public:
    // From a document in memory into the caller's document; no file is written.
    FileConverterV1(const tinyxml2::XMLDocument &input, tinyxml2::XMLDocument &output);
    // From a file; convert() writes the result to the output path, atomically.
    FileConverterV1(std::string inputPath, std::string outputPath);
    FileConverterV1(const FileConverterV1 &) = delete;
    FileConverterV1 &operator=(const FileConverterV1 &) = delete;
    ~FileConverterV1() override;

    // Empties the output, converts, then writes the file when there is an output path.
    // Throws std::logic_error "文件不存在或根节点为空" (and the reason) when not good, and
    // the XML selection's "null element" for a panel style that lacks a value; nothing is
    // written then. False when the output file could not be written.
    bool convert() override;
    // There is an input and an output, and the input is of version 0.
    bool isgood() const;
    // Why there is no input; empty when there is one.
    const std::string &inputError() const { return m_inputError; }

    // Old files' text (GB2312/GB18030, or UTF-8 already) as UTF-8.
    static std::string convertGB2312ToUTF8(const char *text, unsigned length);
    static unsigned CheckFileVersion(const std::string &path);
    static unsigned CheckFileVersion(const tinyxml2::XMLNode *node);

    static tinyxml2::XMLElement *ConverterCstToCupboard(const tinyxml2::XMLElement &old, tinyxml2::XMLDocument &output);
    static tinyxml2::XMLElement *ConverterBaseUnit(const tinyxml2::XMLElement &old, tinyxml2::XMLDocument &output);
    static tinyxml2::XMLElement *ConverterParameter(const tinyxml2::XMLElement &old, tinyxml2::XMLElement &element);
    static void ConverterPosition(const tinyxml2::XMLElement &parameter, tinyxml2::XMLElement &property);
    static void ConverterQuat(const std::string &attitude, std::string &quaternion);
    static void Converter_textureDir(tinyxml2::XMLElement *property);
    static void ConvertPanelStyle(tinyxml2::XMLElement *property);
    static bool CloneAttribute(const tinyxml2::XMLElement &source, tinyxml2::XMLElement &target);
    static tinyxml2::XMLElement *CreateVersionInfoElement(tinyxml2::XMLDocument *document);

    static void initPanelTypeTypeChsToTypeString();
    static const std::set<std::string> &GetUnitNameMap();
    static std::map<std::string, std::string> g_PanelTypeTypeChsToTypeString;

    // The design product's installation folder: veneer paths are cut after it.
    static const char *const InstallFolderName;

private:
    static std::string findTypeStringByName(const std::string &name);
    static std::string findTypeStringByDir(const std::string &direction);

    const tinyxml2::XMLDocument *m_input = nullptr;
    tinyxml2::XMLDocument *m_output = nullptr;
    tinyxml2::XMLDocument m_utf8Input;
    tinyxml2::XMLDocument m_ownOutput;
    std::string m_inputPath;
    std::string m_outputPath;
    std::string m_inputError;
};

namespace braskod {

// The "version" of the first top-level "VersionInfo" of the node's document; 0 when none.
VELMOR_DESIGN3D_EXPORT unsigned CheckFileVersion(const tinyxml2::XMLNode *node);

} // namespace braskod
