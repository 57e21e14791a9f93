/*
 * Helpers for the design view: model size, rounding and tolerant comparison, text splitting, file
 * reading and writing, GBK conversion and template paths. The file functions resolve their path
 * through designFilePath before touching the disk. The template choosers use enum numbers as table
 * indices or switch cases and hand the name to templatePath, so the order of the table rows is
 * tied to the enums' numeric values. The codec pointer is the one thing kept between calls.
 */
#include "SceneUtils.h"

#include "io/SettingsXml_p.h"
#include "panel/Panel.h"

#include "common/AtomicFile.h"
#include "common/NumberText.h"

#include <QFile>
#include <QTextCodec>

#include <osg/ComputeBoundsVisitor>
#include <osg/Notify>

#include <cmath>

namespace osgUtilEx {

void getModelSize(osg::Node *node, double &x, double &y, double &z)
{
    x = y = z = 0.0;
    if (!node)
        return;
    // Also measures children that a switch or a level of detail hides at the moment; nodes with a
    // zero node mask are still passed over.
    osg::ComputeBoundsVisitor cbv(osg::NodeVisitor::TRAVERSE_ALL_CHILDREN);
    node->accept(cbv);
    const osg::BoundingBox &box = cbv.getBoundingBox();
    x = box.xMax() - box.xMin();
    y = box.yMax() - box.yMin();
    z = box.zMax() - box.zMin();
}

double Round(double value, short decimals)
{
    // Adds half a unit of the last kept decimal, scales and floors. Round(1.25, 1): 1.25 + 5/100 =
    // 1.30, times 10 is 13, floor 13, result 1.3. For -1.25 the sum is -1.20, scaled -12; the
    // negative nudge takes it just below -12, so floor gives -13 and the result is -1.3.
    const double p = std::pow(10.0, decimals);
    const double q = std::pow(10.0, decimals + 1);
    // The nudge lifts a shifted half that binary floating point keeps just below it.
    const double e = value >= 0 ? 1e-7 : -1e-7;
    return std::floor((value + 5.0 / q) * p + e) / p;
}

std::string doubleToStr(double value, short decimals)
{
    return velmor::fixedNumberText(value, decimals);
}

namespace {

float difference(float a, float b)
{
    return a - b;
}

} // namespace

// With a tolerance of zero or more, exactly one of isEqualF, isGreaterF and isLessF holds for two
// finite numbers. With 0.1, 10.05 equals 10 and is not greater, while 10.2 is greater. A
// difference of exactly the tolerance counts as equal.
bool isEqualF(float a, float b, float tolerance)
{
    return std::fabs(difference(a, b)) <= tolerance;
}

bool isGreaterF(float a, float b, float tolerance)
{
    return difference(a, b) > tolerance;
}

bool isLessF(float a, float b, float tolerance)
{
    return difference(b, a) > tolerance;
}

// Lets a lie below b by up to the tolerance: 9.95 against 10 with 0.1 is true.
bool isGreaterEqualF(float a, float b, float tolerance)
{
    return isEqualF(a, b, tolerance) || isGreaterF(a, b, tolerance);
}

bool isLessEqualF(float a, float b, float tolerance)
{
    return isEqualF(a, b, tolerance) || isLessF(a, b, tolerance);
}

std::vector<std::string> splitEx(const std::string &text, std::string separator)
{
    std::vector<std::string> pieces;
    // An empty separator is found at every position without moving pos forward, so the loop below
    // would never end.
    if (separator.empty()) {
        if (!text.empty())
            pieces.push_back(text);
        return pieces;
    }
    std::string::size_type pos = 0;
    // For "a,,b," and "," the loop cuts "a", "" and "b" and leaves pos at 5, the text's length, so
    // no last piece is added. An empty text gives no pieces at all.
    for (std::string::size_type k = text.find(separator, pos); k != std::string::npos;
         k = text.find(separator, pos)) {
        pieces.push_back(text.substr(pos, k - pos));
        pos = k + separator.size();
    }
    if (pos < text.size())
        pieces.push_back(text.substr(pos));
    return pieces;
}

std::string readText(std::string path, bool removeAfterwards)
{
    const QString resolved = velmor::design3d::designFilePath(path);
    if (resolved.isEmpty())
        return std::string();
    QFile file(resolved);
    std::string text;
    if (file.open(QIODevice::ReadOnly)) {
        if (file.size() > velmor::design3d::kMaxDesignFileBytes) {
            osg::notify(osg::NOTICE) << path << ": larger than " << velmor::design3d::kMaxDesignFileBytes
                                     << " bytes" << std::endl;
        } else {
            // readAll takes the file's own size (the size was checked above); a read of the
            // limit would allocate the whole limit on every call.
            QByteArray bytes = file.readAll().left(velmor::design3d::kMaxDesignFileBytes);
            // Opened without QIODevice::Text, so the bytes arrive unchanged and the line ends are
            // converted here. A lone CR stays.
            bytes.replace("\r\n", "\n"); // the files come from Windows stations' text mode
            text.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
        }
        // Closed before the removal below, since Windows refuses to delete a file that is held
        // open this way.
        file.close();
    }
    if (removeAfterwards)
        QFile::remove(resolved);
    return text;
}

bool writeText(const std::string &path, const std::string &text)
{
    const QString resolved = velmor::design3d::designFilePath(path);
    QString error;
    // The bytes go out as given: LF is not turned into CR LF. The size is passed explicitly, so
    // zeros inside the text are written too.
    if (!velmor::writeFileAtomically(resolved, QByteArray(text.data(), static_cast<int>(text.size())), &error)) {
        osg::notify(osg::NOTICE) << path << ": " << error.toStdString() << std::endl;
        return false;
    }
    return true;
}

namespace {

QTextCodec *ansiCodec()
{
    // Looked up on the first call and then reused. Qt owns the codec, so it must not be deleted.
    static QTextCodec *codec = QTextCodec::codecForName("GBK");
    return codec;
}

// The Windows conversions end the text at its first zero.
std::string upToZero(const QByteArray &bytes)
{
    // indexOf gives -1 when there is no zero, and then the whole array is taken.
    const int zero = bytes.indexOf('\0');
    return std::string(bytes.constData(), static_cast<size_t>(zero < 0 ? bytes.size() : zero));
}

} // namespace

std::string UTF8_To_string(const std::string &text)
{
    const QString unicode = QString::fromUtf8(text.c_str()); // to the first zero
    // The default flags make the codec write '?' for a character GBK lacks. ConvertInvalidToNull
    // would write a zero instead, and upToZero would cut the text there.
    QTextCodec::ConverterState state(QTextCodec::DefaultConversion);
    return upToZero(ansiCodec()->fromUnicode(unicode.constData(), unicode.size(), &state));
}

std::string string_To_UTF8(const std::string &text)
{
    // toUnicode reads a plain C string, so the input also ends at its first zero.
    const QString unicode = ansiCodec()->toUnicode(text.c_str());
    return upToZero(unicode.toUtf8());
}

namespace {

std::string templatePath(const char *name)
{
    return std::string(".\\data\\Template\\") + name + ".qzt";
}

} // namespace

std::string getSelectedCstTemplate(BodyArtType body, BackArtType back, bool flag)
{
    // Rows are bodies 0 to 3, columns backs 0 to 2. The two nullptr cells, body 0 and body 2 with
    // back 0, are answered by the flag branches below and must not reach templatePath, which would
    // build a string from null. Body 1 with back 2 gives "tdwsn".
    static const char *const names[4][3] = {
        {nullptr, "swtdss", "swtdn"},
        {"tdwstb", "tdwsss", "tdwsn"},
        {nullptr, "twsswdss", "twsswdn"},
        {"swtdwstb", "swtdwsss", "swtdwsn"},
    };
    if (body < 0 || body > 4)
        return std::string();
    // The flag counts only for back 0 with body 0 or 2; elsewhere it is ignored. Body 4 skips this
    // block and gets "nn" whatever its back.
    if (body < 4 && back >= 0 && back <= 2) {
        if (back == 0 && body == 0)
            return templatePath(flag ? "swtdtbd" : "swtdtbnd");
        if (back == 0 && body == 2)
            return templatePath(flag ? "twsswdtbd" : "twsswdtbnd");
        return templatePath(names[body][back]);
    }
    return templatePath("nn"); // an unknown back falls through to the last body
}

std::string getSelectedCornorTemplate(CornerCupboardType type, CornerCupboardType_CType ctype)
{
    // The stem comes from the type and the last letter from ctype: type 1 with ctype 2 gives
    // "clss" + "a", so "clssa".
    static const char *const stems[] = {"crss", "clss", "crtb", "cltb"};
    static const char *const ends[] = {"r", "c", "a"};
    if (type < 0 || type > 3 || ctype < 0 || ctype > 2)
        return std::string();
    return templatePath((std::string(stems[type]) + ends[ctype]).c_str());
}

std::string getSelectedArcTemplate(ArcCupboardType type)
{
    switch (type._to_integral()) {
    case ArcCupboardType::Arc_1:
        return templatePath("al");
    case ArcCupboardType::Arc_2:
        return templatePath("ar");
    default:
        return std::string();
    }
}

std::string getSelectedGroupCstTemplate(GroupCupboardType type, BackArtType back)
{
    // Row by type, column by back: type 3 with back 1 gives "tscc3". Unlike
    // getSelectedCstTemplate, a back out of range gives an empty text.
    static const char *const names[7][2] = {
        {"tcc2", "tscc2"},       {"tcc2_la", "tscc2_la"}, {"tcc2_ra", "tscc2_ra"}, {"tcc3", "tscc3"},
        {"tcc3_la", "tscc3_la"}, {"tcc3_ra", "tscc3_ra"}, {"tcc3_lra", "tscc3_lra"},
    };
    const int t = type._to_integral();
    if (t < 0 || t > 6 || back < 0 || back > 1)
        return std::string();
    return templatePath(names[t][back]);
}

std::string getSelectedCabinetCstTemplate(const ECabinetType &type, const ECabinetArt &art)
{
    static const char *const stems[] = {"sfc", "mclb", "mcrb", "ccl", "ccr", "ccllb", "ccrrb", "lfc"};
    const int t = type._to_integral();
    if (t < 0 || t > 7)
        return std::string();
    std::string name = stems[t];
    // Every art other than CabinetArt_1 takes the "_2" file: type 0 gives "sfc" for CabinetArt_1
    // and "sfc_2" otherwise.
    if (art._to_integral() != ECabinetArt::CabinetArt_1)
        name += "_2";
    return templatePath(name.c_str());
}

std::string ChooseDrawerTemplate(int kind, int variant)
{
    static const char *const names[3][3] = {
        {"odss0", "odtb0", "odfc0"},
        {"odss", "odtb", "odfc"},
        {"gdss", "gdtb", "gdfc"},
    };
    switch (kind) {
    case 0:
    case 1:
    case 2:
        // Variants count from 1, hence the subtraction: kind 1 with variant 2 gives "odtb". Kinds
        // 3 to 5 have one template each and ignore the variant.
        if (variant < 1 || variant > 3)
            return std::string();
        return templatePath(names[kind][variant - 1]);
    case 3:
        return templatePath("pdn");
    case 4:
        return templatePath("kbd");
    case 5:
        return templatePath("lp");
    default:
        return std::string();
    }
}

Coordinate_Axis checkDirection(const Panel &panel)
{
    const std::string direction = panel.getDirection();
    const std::string name = panel.getName();
    if (direction == "+X")
        return Coordinate_Axis::X_Pos;
    if (direction == "-X")
        return Coordinate_Axis::X_Neg;
    // The one direction where the panel's name matters: a panel with exactly this name is reported
    // as Y_Pos although its text says "-Y".
    if (direction == "-Y")
        return name == "左封板" ? Coordinate_Axis::Y_Pos : Coordinate_Axis::Y_Neg;
    if (direction == "+Z")
        return Coordinate_Axis::Z_Pos;
    if (direction == "-Z")
        return Coordinate_Axis::Z_Neg;
    return Coordinate_Axis::empty;
}

osg::Vec3f Vec3EachMulti(const osg::Vec3f &a, const osg::Vec3f &b)
{
    return osg::Vec3f(a.x() * b.x(), a.y() * b.y(), a.z() * b.z());
}

} // namespace osgUtilEx
