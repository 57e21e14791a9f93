/*
 * Carries one set of label settings between an attribute tree and its object, and builds two Lua
 * chunks from the scripts stored in it. Reading starts from the defaults and overwrites a setting
 * only where the element has it; Serialize writes the settings back under the same names, with the
 * data rules as child elements in list order. The two script builders only put text together and
 * run nothing, so a script's syntax error shows up when the chunk is loaded elsewhere.
 */
#include "LabelModel.h"

#include <limits>

namespace PRODENTITY {

namespace {

const QString kElement = QStringLiteral("LabelModel");
// Reading filters child elements by this name and Serialize writes them with it, so the two
// directions agree through this one constant.
const QString kRuleElement = QStringLiteral("DataRule");

// Shortest text that reads back to the same double: a stored distance must not drift.
QString exactNumber(double value)
{
    // For an IEEE double this is 17 significant digits: 0.1 becomes 0.10000000000000001, while 100
    // stays 100 because the 'g' format drops trailing zeros.
    return QString::number(value, 'g', std::numeric_limits<double>::max_digits10);
}

// The presence test is what keeps a default alive: without a LabelDatumLWDistance1 attribute, out
// is left alone and stays 100.
void readNumber(BaseModel &element, const QString &key, double &out)
{
    if (element.Contains(key))
        out = EntityValue::toDouble(element.GetProperty(key));
}

void readInt(BaseModel &element, const QString &key, int &out)
{
    if (element.Contains(key))
        out = EntityValue::toInt(element.GetProperty(key));
}

void readFlag(BaseModel &element, const QString &key, bool &out)
{
    if (element.Contains(key))
        out = EntityValue::toBool(element.GetProperty(key));
}

// A Lua long bracket that the text cannot close: a script holding "]]" stays one string.
QString luaLongString(const QString &text)
{
    QString level;
    // Each pass adds one '=', so the loop ends at the latest when the closing bracket has outgrown
    // the text. For a]]b the first test finds ]], the second does not find ]=], and the text is
    // wrapped in [=[ and ]=].
    while (text.contains(QLatin1Char(']') + level + QLatin1Char(']')))
        level += QLatin1Char('=');
    // A leading newline right after the opening bracket would be dropped by Lua.
    return QLatin1Char('[') + level + QLatin1String("[\n") + text + QLatin1Char(']') + level + QLatin1Char(']');
}

} // namespace

// Only these three texts need setting here; the numbers and flags get their defaults from the
// initialisers in the class. Changing a default also changes what a stored element without that
// attribute reads as.
LabelModel::LabelModel()
    : m_LableFormat(QStringLiteral("png"))
    , m_LabelDatumLW(QStringLiteral("左下"))
    , m_LabelDatumWL(QStringLiteral("左上"))
{
}

// Delegating first gives each setting its default before anything is read, so a null element
// yields the plain defaults and no rules. The name of the root element is not checked.
LabelModel::LabelModel(BaseModel *element)
    : LabelModel()
{
    if (!element)
        return;
    BaseModel &e = *element;
    // Only presence counts, not content: an attribute that is there but empty still replaces a
    // default such as "png".
    const auto text = [&e](const QString &key, QString &out) {
        if (e.Contains(key))
            out = e.GetProperty(key);
    };
    text(QStringLiteral("LableFormat"), m_LableFormat);
    text(QStringLiteral("LabelPrinterName"), m_LabelPrinterName);
    text(QStringLiteral("LabelNameFormat"), m_LabelNameFormat);
    text(QStringLiteral("BoardPDFFolderSetting"), m_BoardPDFFolderSetting);
    text(QStringLiteral("LabelDatumLW"), m_LabelDatumLW);
    text(QStringLiteral("LabelDatumWL"), m_LabelDatumWL);
    text(QStringLiteral("PanelLabelFixFromEdgeScript"), m_PanelLabelFixFromEdgeScript);
    readInt(e, QStringLiteral("LabelDepthFormat"), LabelDepthFormat);
    readFlag(e, QStringLiteral("IsBoardPDF"), IsBoardPDF);
    readFlag(e, QStringLiteral("IsAllLabelPDF"), IsAllLabelPDF);
    readFlag(e, QStringLiteral("IsMergeWasteLabel"), IsMergeWasteLabel);
    readInt(e, QStringLiteral("LabelResolution"), LabelResolution);
    readFlag(e, QStringLiteral("IsLabelAvoid"), IsLabelAvoid);
    readFlag(e, QStringLiteral("IsLabelToEdge"), IsLabelToEdge);
    readNumber(e, QStringLiteral("OddLabelToEdgeLength"), OddLabelToEdgeLength);
    readNumber(e, QStringLiteral("OddLabelToEdgeWidth"), OddLabelToEdgeWidth);
    readNumber(e, QStringLiteral("LabelDatumLWDistance1"), LabelDatumLWDistance1);
    readNumber(e, QStringLiteral("LabelDatumLWDistance2"), LabelDatumLWDistance2);
    readNumber(e, QStringLiteral("LabelDatumWLDistance1"), LabelDatumWLDistance1);
    readNumber(e, QStringLiteral("LabelDatumWLDistance2"), LabelDatumWLDistance2);

    // Rules are appended in document order and duplicates are kept. That order matters later, when
    // two rules share a Key in the generated script.
    for (BaseModel &child : e.ChildNodes()) {
        if (child.get_Name() != kRuleElement)
            continue;
        auto rule = QSharedPointer<DataRuleModel>::create();
        rule->set_Name(child.GetProperty(QStringLiteral("Name")));
        rule->set_Key(child.GetProperty(QStringLiteral("Key")));
        rule->set_Script(child.GetProperty(QStringLiteral("Script")));
        rule->set_Remark(child.GetProperty(QStringLiteral("Remark")));
        m_DataRules.append(rule);
    }
}

// Writes settings that still hold their default too, so a saved tree does not depend on the
// defaults in force when it is read again. The attribute names must match those in the
// constructor, or a value would silently fall back to its default.
QSharedPointer<BaseModel> LabelModel::Serialize() const
{
    auto tree = QSharedPointer<BaseModel>::create(kElement);
    BaseModel &e = *tree;
    e.SetProperty(QStringLiteral("LableFormat"), m_LableFormat);
    e.SetProperty(QStringLiteral("LabelPrinterName"), m_LabelPrinterName);
    e.SetProperty(QStringLiteral("LabelNameFormat"), m_LabelNameFormat);
    e.SetProperty(QStringLiteral("BoardPDFFolderSetting"), m_BoardPDFFolderSetting);
    e.SetProperty(QStringLiteral("LabelDatumLW"), m_LabelDatumLW);
    e.SetProperty(QStringLiteral("LabelDatumWL"), m_LabelDatumWL);
    e.SetProperty(QStringLiteral("PanelLabelFixFromEdgeScript"), m_PanelLabelFixFromEdgeScript);
    e.SetProperty(QStringLiteral("LabelDepthFormat"), EntityValue::fromInt(LabelDepthFormat));
    e.SetProperty(QStringLiteral("IsBoardPDF"), EntityValue::fromBool(IsBoardPDF));
    e.SetProperty(QStringLiteral("IsAllLabelPDF"), EntityValue::fromBool(IsAllLabelPDF));
    e.SetProperty(QStringLiteral("IsMergeWasteLabel"), EntityValue::fromBool(IsMergeWasteLabel));
    e.SetProperty(QStringLiteral("LabelResolution"), EntityValue::fromInt(LabelResolution));
    e.SetProperty(QStringLiteral("IsLabelAvoid"), EntityValue::fromBool(IsLabelAvoid));
    e.SetProperty(QStringLiteral("IsLabelToEdge"), EntityValue::fromBool(IsLabelToEdge));
    e.SetProperty(QStringLiteral("OddLabelToEdgeLength"), exactNumber(OddLabelToEdgeLength));
    e.SetProperty(QStringLiteral("OddLabelToEdgeWidth"), exactNumber(OddLabelToEdgeWidth));
    e.SetProperty(QStringLiteral("LabelDatumLWDistance1"), exactNumber(LabelDatumLWDistance1));
    e.SetProperty(QStringLiteral("LabelDatumLWDistance2"), exactNumber(LabelDatumLWDistance2));
    e.SetProperty(QStringLiteral("LabelDatumWLDistance1"), exactNumber(LabelDatumWLDistance1));
    e.SetProperty(QStringLiteral("LabelDatumWLDistance2"), exactNumber(LabelDatumWLDistance2));
    for (const QSharedPointer<DataRuleModel> &rule : m_DataRules) {
        // Null entries are passed over here and in getDataSrcLuaScript, so the stored rules and
        // the generated functions stay the same set.
        if (!rule)
            continue;
        BaseModel child(kRuleElement);
        child.SetProperty(QStringLiteral("Name"), rule->get_Name());
        child.SetProperty(QStringLiteral("Key"), rule->get_Key());
        child.SetProperty(QStringLiteral("Script"), rule->get_Script());
        child.SetProperty(QStringLiteral("Remark"), rule->get_Remark());
        e.AddChild(child);
    }
    return tree;
}

// Emits a local table of rules, one entry for each rule in list order, then a global main that
// walks it. With no rules the chunk is still valid and main returns an empty table.
QString LabelModel::getDataSrcLuaScript() const
{
    // Each rule's script becomes the body of its own function, so a `return` or a local
    // of one rule cannot reach the others; values are handed on as text.
    QString chunk = QStringLiteral("local rules = {}\n");
    for (const QSharedPointer<DataRuleModel> &rule : m_DataRules) {
        if (!rule)
            continue;
        // The two-argument arg() fills both places in one pass, so a "%1" inside a key or script
        // stays as written; chained calls could replace it. The newline before "end" keeps a
        // script whose last line is a Lua comment from swallowing it.
        chunk += QStringLiteral("rules[#rules + 1] = { key = %1, run = function(first, second)\n%2\nend }\n")
                     .arg(luaLongString(rule->get_Key()), rule->get_Script());
    }
    // A nil value becomes an empty string, whereas false becomes "false". When two rules have the
    // same key, the later one overwrites the earlier. There is no protected call, so an error in
    // one rule ends main for all of them.
    chunk += QStringLiteral(
        "function main(first, second)\n"
        "    local out = {}\n"
        "    for _, rule in ipairs(rules) do\n"
        "        local value = rule.run(first, second)\n"
        "        if value == nil then value = '' end\n"
        "        out[rule.key] = tostring(value)\n"
        "    end\n"
        "    return out\n"
        "end\n");
    return chunk;
}

// The script is expected to fill `result`; an empty script returns an empty table. Lua allows
// `return` only as the last statement of a block, so an early exit in the script must sit in a
// block of its own, such as `do return result end`.
QString LabelModel::getLabelFixEdgeScript() const
{
    return QStringLiteral("function main(input)\n"
                          "    local result = {}\n"
                          "%1\n"
                          "    return result\n"
                          "end\n")
        .arg(m_PanelLabelFixFromEdgeScript);
}

} // namespace PRODENTITY
