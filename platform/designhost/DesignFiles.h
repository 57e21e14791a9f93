#pragma once

#include <osg/Node>
#include <osg/ref_ptr>

#include <QString>
#include <QStringList>

#include <atomic>

// How the design host reads and writes designs: the enciphered form by its extension ".qzt",
// any other file as design XML, an XML of the earlier layout converted first.
namespace designhost {

struct UnitCounts
{
    int units = 0;
    int panels = 0;
    // What the design describes but could not show, one line per unit refused ("<unit>:
    // <why>", a part "<unit>_<part>: <why>").
    QStringList unshown;
};

// The first unit or group of the file, or null with the reason in error. `stop`, set from
// another thread, ends the read before its next unit (null then).
osg::ref_ptr<osg::Node> loadDesignFile(const QString &path, QString *error = nullptr,
                                       const std::atomic<bool> *stop = nullptr);
// ".qzt" enciphered, else XML; the old file stays whole when the write fails.
bool saveDesignFile(osg::Node *design, const QString &path, QString *error = nullptr);

// The shipped cabinet template "swtdtbnd": in the base folder when it holds one, else
// beside the program.
QString shippedTemplatePath();

UnitCounts countUnits(osg::Node *node);

// A unit by the name a user knows it by.
QString nodeName(const osg::Node *node);

} // namespace designhost
