// Input: a cabinet element as a design file or template holds it; read as XML into a
// cabinet that is then rebuilt and written back, and read as the JSON form.
#include "io/braskodIO.h"
#include "model/Cupboard.h"

#include <json/json.h>
#include <osg/Notify>
#include <tinyxml2.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool quiet = [] {
        osg::setNotifyLevel(osg::ALWAYS);
        return true;
    }();
    (void)quiet;
    const std::string input(reinterpret_cast<const char *>(data), size);
    tinyxml2::XMLDocument document;
    if (document.Parse(input.data(), input.size()) == tinyxml2::XML_SUCCESS && document.RootElement()) {
        osg::ref_ptr<Cupboard> cabinet = new Cupboard;
        try {
            readBaseCupboard(document.RootElement(), cabinet.get());
            cabinet->rebuild();
            tinyxml2::XMLDocument out;
            tinyxml2::XMLElement *root = out.NewElement("Cupboard");
            out.InsertEndChild(root);
            writeBaseCupboard(cabinet.get(), root);
        } catch (const std::logic_error &) {
            // Names that cannot be written back are refused this way.
        }
    }
    Json::Value value;
    Json::Reader reader;
    if (reader.parse(input, value)) {
        osg::ref_ptr<ExpressionData> expression = new ExpressionData;
        try {
            braskodIO::readExpressionData(*expression, value);
        } catch (const std::exception &) {
            // jsoncpp's type errors reach the caller.
        }
    }
    return 0;
}
