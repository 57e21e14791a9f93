/*
 * Maps a font name to a loaded osgText font and remembers the answer. resolveDesignFont() is the
 * cached entry point, and loadFont() does the search for a name not asked for before. A place
 * whose file is missing or cannot be read as a font passes the search on to the next.
 */
#include "view/DesignFonts.h"

#include "common/BaseFolder.h"
#include "common/DefaultsFile.h"

#include <osg/Notify>
#include <osgDB/FileUtils>
#include <osgText/Font>

#include <QDir>
#include <QFileInfo>

#include <map>
#include <mutex>

namespace velmor {
namespace design3d {

namespace {

// The key of a Windows font name in the [DesignFonts] group: its file's base name.
QString fallbackKey(const std::string &name)
{
    // "fonts/simhei.ttf" becomes "simhei": directory and last suffix are dropped.
    return QFileInfo(QString::fromStdString(name)).completeBaseName().toLower();
}

osg::ref_ptr<osgText::Font> loadFont(const std::string &name)
{
    const QString local = QDir(velmor::baseFolder()).filePath(QString::fromStdString(name));
    if (QFileInfo(local).isFile()) {
        if (osg::ref_ptr<osgText::Font> font = osgText::readRefFontFile(QFile::encodeName(local).toStdString()))
            return font;
    }
    const std::string onDataPath = osgDB::findDataFile(name);
    if (!onDataPath.empty()) {
        if (osg::ref_ptr<osgText::Font> font = osgText::readRefFontFile(onDataPath))
            return font;
    }
    const DefaultsValue fallback = defaultsValue(QStringLiteral("DesignFonts"), fallbackKey(name));
    if (fallback.ok && QFileInfo(fallback.value).isFile()) {
        if (osg::ref_ptr<osgText::Font> font = osgText::readRefFontFile(QFile::encodeName(fallback.value).toStdString()))
            return font;
    }
    OSG_NOTICE << "字体 " << name << " 未找到, 使用默认字体" << std::endl;
    return nullptr;
}

} // namespace

osg::ref_ptr<osgText::Font> resolveDesignFont(const std::string &name)
{
    static std::mutex mutex;
    // Kept past static destruction: fonts must not outlive osgDB's registry teardown order.
    static auto *fonts = new std::map<std::string, osg::ref_ptr<osgText::Font>>;
    // Held during loading too, so two threads asking for the same name do not load it twice.
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = fonts->find(name);
    if (found != fonts->end())
        return found->second;
    osg::ref_ptr<osgText::Font> font = loadFont(name);
    // A null result is stored as well: a missing font is searched for and reported once, and a
    // file added later is not noticed by the running process.
    fonts->emplace(name, font);
    return font;
}

} // namespace design3d
} // namespace velmor
