/*
 * Supplies a small, predictable label job for tests: database rows and a template that reads them.
 * The package list drives the inserts, so a test can compare rendered output with the same list
 * instead of repeating its values. The template finds its data by name alone, through datasource
 * elements and $D{table.field} texts, so a table or column renamed in the SQL must be renamed in
 * the XML too. The caller passes in an open database that does not hold these tables yet.
 */
#pragma once
// A small label job in a real SQLite file: three packages, their panels and hardware.

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace fixture {

// One row of the Package table. The pageIndex is its primary key, so it must be unique, and it
// also sets how many panels the package gets.
struct Package {
    int pageIndex;
    QString id;
    QString orderNo;
    QString customer;
};

// The list is built on the first call and lives until the program ends, so references into it stay
// valid.
inline const QList<Package> &packages()
{
    static const QList<Package> list{
        {1, QStringLiteral("PKG-0001"), QStringLiteral("DD2026-001"), QStringLiteral("张三")},
        {2, QStringLiteral("PKG-0002"), QStringLiteral("DD2026-002"), QStringLiteral("李四")},
        {3, QStringLiteral("PKG-0003"), QStringLiteral("DD2026-003"), QStringLiteral("王五")},
    };
    return list;
}

// Runs one statement with values bound by position, so their order must follow the question marks.
// With no values the loop does nothing, which suits CREATE TABLE.
inline bool exec(QSqlDatabase &db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q(db);
    // SQLite compiles the statement here, so a syntax error or a missing table already ends the
    // call with false.
    if (!q.prepare(sql))
        return false;
    for (const QVariant &v : values)
        q.addBindValue(v);
    return q.exec();
}

// Fills the database with the tables a package label reads.
inline bool fill(QSqlDatabase &db)
{
    // There is no IF NOT EXISTS, so a second fill of the same database returns false. Once ok is
    // false, the && chain skips the remaining statements, but rows already written stay, as no
    // transaction is opened here.
    bool ok = exec(db, QStringLiteral(
        "CREATE TABLE Package(\"pageIndex_标签页索引\" INTEGER PRIMARY KEY, \"id_包ID\" VARCHAR(64),"
        " \"orderNo_订单号\" VARCHAR(64), \"customerName_客户名称\" VARCHAR(64), \"remarks_备注\" VARCHAR(32))"));
    ok = ok && exec(db, QStringLiteral(
        "CREATE TABLE Package_Panel(\"id_包ID\" VARCHAR(64), \"name_板件名称\" VARCHAR(32),"
        " \"count_数量\" VARCHAR(12), \"panelId_板件ID\" VARCHAR(32))"));
    ok = ok && exec(db, QStringLiteral(
        "CREATE TABLE Package_Metal(\"id_包ID\" VARCHAR(64), \"name_五金名称\" VARCHAR(32), \"count_数量\" VARCHAR(32))"));
    for (const Package &p : packages()) {
        // The remark is stored with the literal characters &quot; in it, not with a quotation
        // mark.
        ok = ok && exec(db, QStringLiteral("INSERT INTO Package VALUES(?,?,?,?,?)"),
                        {p.pageIndex, p.id, p.orderNo, p.customer, QStringLiteral("18&quot; 门板")});
        // Package n gets n panels, six in all, so list lengths differ between labels. For
        // pageIndex 2 the names are 侧板2-1 and 侧板2-2, with counts 1 and 2 and ids P21 and P22.
        for (int n = 1; n <= p.pageIndex; ++n)
            ok = ok && exec(db, QStringLiteral("INSERT INTO Package_Panel VALUES(?,?,?,?)"),
                            {p.id, QStringLiteral("侧板%1-%2").arg(p.pageIndex).arg(n), QString::number(n),
                             QStringLiteral("P%1%2").arg(p.pageIndex).arg(n)});
        ok = ok && exec(db, QStringLiteral("INSERT INTO Package_Metal VALUES(?,?,?)"),
                        {p.id, QStringLiteral("铰链"), QStringLiteral("4")});
    }
    return ok;
}

// A label: order number, customer, remarks, both symbols of the package id, and
// one list line per panel of the package.
inline QByteArray packageTemplate(const QString &extraPageItem = QString())
{
    // The extra item replaces %1 inside the data band's children, so despite the parameter's name
    // its geometry is relative to that band; by default the spot stays blank. The list band is a
    // sibling of the data band and starts at y 500, where that one ends.
    return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<Report>
 <object ClassName="LimeReport::ReportEnginePrivate" Type="Object">
  <objectName Type="QString">Test</objectName>
  <pages Type="Collection">
   <item ClassName="LimeReport::PageDesignIntf" Type="Object">
    <pageItem ClassName="PageItem" Type="Object">
     <geometry Type="QRect" x="0" y="0" width="1000" height="800"/>
     <leftMargin Type="int">2</leftMargin>
     <topMargin Type="int">2</topMargin>
     <children Type="Collection">
      <item ClassName="DataBand" Type="Object">
       <objectName Type="QString">Band</objectName>
       <geometry Type="QRect" x="0" y="0" width="960" height="500"/>
       <datasource Type="QString">Package</datasource>
       <children Type="Collection">
        <item ClassName="TextItem" Type="Object">
         <objectName Type="QString">Order</objectName>
         <geometry Type="QRect" x="0" y="0" width="680" height="60"/>
         <font Type="QFont" family="Liberation Sans" pointSize="10"/>
         <content Type="QString">订单 $D{Package.orderNo_订单号} 客户 $D{Package.customerName_客户名称}</content>
        </item>
        <item ClassName="TextItem" Type="Object">
         <objectName Type="QString">Remarks</objectName>
         <geometry Type="QRect" x="0" y="60" width="680" height="60"/>
         <content Type="QString">备注 $D{Package.remarks_备注}</content>
        </item>
        <item ClassName="BarcodeItem" Type="Object">
         <objectName Type="QString">Qr</objectName>
         <geometry Type="QRect" x="700" y="0" width="250" height="250"/>
         <barcodeType Type="QString">QRCODE</barcodeType>
         <content Type="QString">$D{Package.id_包ID}</content>
        </item>
        <item ClassName="BarcodeItem" Type="Object">
         <objectName Type="QString">Code</objectName>
         <geometry Type="QRect" x="0" y="320" width="900" height="150"/>
         <barcodeType Type="QString">CODE128</barcodeType>
         <content Type="QString">$D{Package.id_包ID}</content>
        </item>
%1
       </children>
      </item>
      <item ClassName="SubDetailBand" Type="Object">
       <objectName Type="QString">Lines</objectName>
       <geometry Type="QRect" x="0" y="500" width="960" height="60"/>
       <datasource Type="QString">Package_Panel</datasource>
       <children Type="Collection">
        <item ClassName="TextItem" Type="Object">
         <objectName Type="QString">Line</objectName>
         <geometry Type="QRect" x="0" y="0" width="900" height="60"/>
         <content Type="QString">$D{Package_Panel.name_板件名称} x$D{Package_Panel.count_数量}</content>
        </item>
       </children>
      </item>
     </children>
    </pageItem>
   </item>
  </pages>
 </object>
</Report>
)").arg(extraPageItem).toUtf8();
}

} // namespace fixture
