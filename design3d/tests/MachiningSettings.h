#pragma once
// The settings files the machining tests work with, written under the base folder.

#include "common/BaseFolder.h"
#include "testsupport/FileBytes.h"

#include <QDir>

namespace velmor::test {

inline QString configFile(const QString &name)
{
    QDir(velmor::baseFolder()).mkpath("config");
    return velmor::baseFolder() + "/config/" + name;
}

// splitset.xml: Hside 1, Hback 20, Vside 2, Vback 10, Prep 0.5; shelves 0.8 / 2, drawer
// shelves 0.3 / 1, doors 1 / 1, anything else 0.5 / 1.
inline bool writeSplitSet()
{
    return writeFile(configFile("splitset.xml"), R"(<Setting Name="拆单设置">
  <Edge><Parameter Name="cengban" type="0" val_b="0.8" val_h="2"/><Parameter Name="cengban" type="1" val_b="0.3" val_h="1"/>
    <Parameter Name="menban" type="0" val_b="1" val_h="1"/><Parameter Name="qitaban" type="0" val_b="0.5" val_h="1"/></Edge>
  <Baiting><Hside>1</Hside><Hback>20</Hback><Vside>2</Vside><Vback>10</Vback><Prep>0.5</Prep></Baiting>
</Setting>)");
}

// holeset.xml: "DefaultConfig" puts two cams (or connectors of `kind`) centred on a joint
// up to 600, three up to 1200.
inline bool writeHoleSet(const QString &kind = QStringLiteral("TripleConnection"))
{
    return writeFile(configFile("holeset.xml"), QString(R"(<Setting>
  <LayoutSet isDefault="true" Plywood="-1" direction="1" Dis="32">
    <Layout Type="DefaultConfig">
      <Parameter Length="600" ConnectionTypeStr="%1" ConnectionCount="2" Center="true"/>
      <Parameter Length="1200" ConnectionTypeStr="%1" ConnectionCount="3" Center="true"/>
    </Layout>
  </LayoutSet>
</Setting>)").arg(kind).toUtf8());
}

} // namespace velmor::test
