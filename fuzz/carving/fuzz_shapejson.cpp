// Plain shape JSON: any document is read into shapes and written back; the reader's
// documented failure is Json::LogicError, anything else (or a crash) is a finding.

#include "ShapeJson.h"
#include "ShapeObject.h"

#include <json/json.h>

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *text = reinterpret_cast<const char *>(data);
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value doc;
    std::string errors;
    try {
        if (!reader->parse(text, text + size, &doc, &errors))
            return 0;
    } catch (const Json::RuntimeError &) {
        return 0; // nesting beyond the parser's depth limit: reported, as by the scene reader
    }
    std::list<osg::ref_ptr<Shapeline::ShapeObject>> shapes;
    try {
        Shapeline::ReadFromJson(doc, shapes);
    } catch (const Json::LogicError &) {
    }
    Json::Value out;
    Shapeline::WriteToJson(shapes, out);
    return 0;
}
