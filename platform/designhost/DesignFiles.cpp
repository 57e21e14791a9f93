/*
 * Gives the host its file access to designs and a summary of what a loaded one holds. A load makes
 * the path absolute, makes sure a file is there, then picks a reader by the extension and, for
 * XML, by the version check. Each failure found here ends in a null node or false, with the reason
 * put in the caller's optional error string. Nothing is kept between calls.
 */
#include "DesignFiles.h"

#include "io/FileConverterV1.h"
#include "io/SceneDocument.h"
#include "io/SceneDocument_p.h"
#include "machining/UnitTVisitor.h"
#include "model/BaseUnit.h"
#include "panel/Panel.h"
#include "view/SceneUtils.h"

#include "common/BaseFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <stdexcept>

namespace designhost {

namespace {

// Goes by the name alone, in any letter case: "A.QZT" counts, whatever the file holds.
bool isQzt(const QString &path)
{
    return path.endsWith(QLatin1String(".qzt"), Qt::CaseInsensitive);
}

// The result is false in every case, so a bool caller can report and leave in one expression. A
// null `error` drops the text.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// An XML design without a version is of the earlier layout: it is converted into a
// temporary file and read from there, the user's file stays as it is.
// A read that `stop` ended says so.
bool stopped(QString *error, const QString &path, const std::atomic<bool> *stop)
{
    // Looks at the flag only, so callers ask once the node has come back null. On false, `error`
    // is untouched and the caller gives its own reason.
    if (!stop || !stop->load())
        return false;
    fail(error, QStringLiteral("%1: %2").arg(path, QString::fromLatin1(velmor::design3d::kReadStopped)));
    return true;
}

// `stop` reaches only the final read; a conversion under way runs to its end.
osg::ref_ptr<osg::Node> loadOldLayout(const QString &path, QString *error, const std::atomic<bool> *stop)
{
    // The folder and the converted file are deleted when this goes out of scope, so the read has
    // to finish inside this function.
    QTemporaryDir folder;
    if (!folder.isValid()) {
        fail(error, QStringLiteral("no temporary folder for the conversion: %1").arg(folder.errorString()));
        return nullptr;
    }
    const QString converted = folder.filePath(QStringLiteral("converted.xml"));
    FileConverterV1 converter(path.toStdString(), converted.toStdString());
    if (!converter.isgood()) {
        const QString why = QString::fromStdString(converter.inputError());
        fail(error, why.isEmpty() ? QStringLiteral("%1: not a design file").arg(path) : why);
        return nullptr;
    }
    // A conversion can fail by returning false or by throwing; both become an error text and a
    // null node.
    try {
        if (!converter.convert()) {
            fail(error, QStringLiteral("%1: the converted design could not be written").arg(path));
            return nullptr;
        }
    } catch (const std::exception &e) {
        fail(error, QStringLiteral("%1: %2").arg(path, QString::fromStdString(e.what())));
        return nullptr;
    }
    osg::ref_ptr<osg::Node> node = velmor::design3d::loadDesignXml(converted.toUtf8().constData(), stop);
    // The order matters: stopped() writes its own reason, which fail() would otherwise overwrite.
    if (!node && !stopped(error, path, stop))
        fail(error, QStringLiteral("%1: the converted design holds no unit").arg(path));
    return node;
}

} // namespace

osg::ref_ptr<osg::Node> loadDesignFile(const QString &file, QString *error, const std::atomic<bool> *stop)
{
    // The library takes relative names from the base folder; a user means the working folder.
    const QString path = QFileInfo(file).absoluteFilePath();
    // False for a folder too, not just for a missing path.
    if (!QFileInfo(path).isFile()) {
        fail(error, QStringLiteral("%1: no such file").arg(path));
        return nullptr;
    }
    // Holds the bytes that constData() points to, so it must outlive the load calls below.
    const QByteArray name = path.toUtf8();
    if (isQzt(path)) {
        std::string cause;
        osg::ref_ptr<osg::Node> node = velmor::design3d::loadDesignQzt(name.constData(), &cause, stop);
        if (!node)
            fail(error, QStringLiteral("%1: %2").arg(path, QString::fromStdString(cause)));
        return node;
    }
    if (FileConverterV1::CheckFileVersion(path.toStdString()) == 0)
        return loadOldLayout(path, error, stop);
    osg::ref_ptr<osg::Node> node = velmor::design3d::loadDesignXml(name.constData(), stop);
    if (!node && !stopped(error, path, stop))
        fail(error, QStringLiteral("%1: not a design file, or it holds no unit").arg(path));
    return node;
}

bool saveDesignFile(osg::Node *design, const QString &file, QString *error)
{
    const QString path = QFileInfo(file).absoluteFilePath();
    if (!design)
        return fail(error, QStringLiteral("there is no design to save"));
    const QByteArray name = path.toUtf8();
    std::string cause;
    const bool saved = isQzt(path) ? velmor::design3d::saveDesignQzt(design, name.constData(), &cause)
                                   : velmor::design3d::saveDesignXml(design, name.constData(), &cause);
    // On success fail() is not evaluated, and `error` stays as the caller left it.
    return saved
        || fail(error, QStringLiteral("%1: the design could not be saved: %2").arg(path, QString::fromStdString(cause)));
}

QString shippedTemplatePath()
{
    QString relative = QString::fromStdString(osgUtilEx::getSelectedCstTemplate(BodyArtType(0), BackArtType(0), false));
    // Outside Windows a backslash is an ordinary character in a file name: "a\b.xml" has to become
    // "a/b.xml" to name a folder and a file.
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString inBase = QDir::cleanPath(velmor::baseFolder() + QLatin1Char('/') + relative);
    // The program's folder is known only with an application object; without one the base path is
    // returned even if nothing is there. The fallback below is not checked either, so a missing
    // template shows up at loading.
    if (QFileInfo::exists(inBase) || !QCoreApplication::instance())
        return inBase;
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/') + relative);
}

UnitCounts countUnits(osg::Node *node)
{
    UnitTVisitor<BaseUnit> units;
    if (node)
        node->accept(units);
    // Panels are counted among the units, not beside them: ten units with seven panels give 10 and
    // 7.
    const auto panels = std::count_if(units.nodes.begin(), units.nodes.end(),
                                      [](BaseUnit *unit) { return dynamic_cast<Panel *>(unit) != nullptr; });
    QStringList unshown;
    for (const BaseUnit *unit : units.nodes) {
        const QString name = nodeName(unit);
        if (!unit->placeRefusal().empty())
            unshown << name + QStringLiteral(": ") + QString::fromStdString(unit->placeRefusal());
        // Comes on top of a refusal: a unit with a refusal and two problems adds three lines, so
        // the list can be longer than the number of units concerned.
        for (const std::string &line : unit->getBuildProblems())
            unshown << name + QLatin1Char('_') + QString::fromStdString(line);
    }
    // Filled by position, so this must follow the field order of UnitCounts; swapping the two ints
    // would still compile.
    return {int(units.nodes.size()), int(panels), unshown};
}

QString nodeName(const osg::Node *node)
{
    if (!node)
        return QString();
    // The node's own name wins, then the name in a unit's parameters, then the class name, so an
    // unnamed osg::Group reads "Group".
    if (!node->getName().empty())
        return QString::fromStdString(node->getName());
    if (auto *unit = dynamic_cast<const BaseUnit *>(node)) {
        if (unit->getParamData() && !unit->getParamData()->getName().empty())
            return QString::fromStdString(unit->getParamData()->getName());
    }
    return QString::fromLatin1(node->className());
}

} // namespace designhost
