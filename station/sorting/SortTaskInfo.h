#pragma once
// The records of a sort task: one entry per panel of a stack, one per stack, one per
// order. An entry is shared by its stack, its order and the order's stack table, so a
// change of its sorted count is seen by all three.

#include <QList>
#include <QSharedPointer>
#include <QString>

struct SortPanelInfo
{
    QString ID;
    QString name;
    QString stackNo; // decimal text
    QString cabinetName;
    QString orderNo;
    QString orderName;
    QString material;
    QString size;
    QString roomName;
    int num = 0;
    int sortedNum = 0;
};

using SortPanelPtr = QSharedPointer<SortPanelInfo>;

struct SortStackInfo
{
    QString orderNo;
    int stackNo = 0;
    QString name;
    int sortedNum = 0;
    int num = 0;
    QList<SortPanelPtr> panels;
};

struct SortOrderInfo
{
    int lastStackNo = 0;
    int sortedNum = 0;
    int num = 0;
    QString orderNo;
    QString roomName;
    QString orderName;
    QList<SortPanelPtr> panels;
};
