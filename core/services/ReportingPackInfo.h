#pragma once

#include <QList>
#include <QString>

namespace dbg {

// One part of a reported pack.
struct ReportingPackDetail
{
    double length = 0.0;
    int num = 0;
    QString partNumber;
    double thickness = 0.0;
    double width = 0.0;
};

// One pack of a report to the work-reporting assistant.
struct ReportingPackInfo
{
    double area = 0.0; // square metres; packing report only
    QString bizCode;
    int num = 0;
    QString operationTime;
    QString operationType; // "入库", "出库", "板件" or "五金"
    QString operationUserName;
    QList<ReportingPackDetail> packDetailList; // packing report only
};

} // namespace dbg
