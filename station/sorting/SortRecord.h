#pragma once
// The content of sortRecord.json in memory: orders, their stacks and each stack's panels,
// the most recently sorted last. A scan changes it in place; the file is written whole
// only now and then, the journal carrying the scans in between.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

struct SortRecordPanel
{
    QString id;
    int num = 0;
    int sortedNum = 0;
};

struct SortRecordStack
{
    int stackNo = 0;
    QList<SortRecordPanel> panels;
};

struct SortRecordOrder
{
    QString orderNo;
    QList<SortRecordStack> stacks;
};

class SortRecord
{
public:
    int sortCmd = 0;
    bool hasFlags = false; // a record rebuilt from an empty file carries none
    bool isOutsourceSort = false;
    bool isOutsourceWithParent = false;
    bool isShowChildPanel = false;
    bool isShowParentPanel = false;
    QList<SortRecordOrder> orders;

    // Appends a stack with its panels (sorted 0) at creation; an order met again moves last.
    void addStack(const QString &orderNo, int stackNo, const QList<SortRecordPanel> &panels);
    // One sorted panel: its count set and moved last in its stack, the stack last in its
    // order and the order last in the record; missing order, stack or panel are added.
    void update(const QString &orderNo, int stackNo, const QString &id, int num, int sortedNum);

    QByteArray toJson() const;
    // The journal line of one update, and its replay: false, with what is wrong, for a line
    // that is no such update.
    static QJsonObject updateEntry(const QString &orderNo, int stackNo, const QString &id, int num, int sortedNum);
    bool applyEntry(const QJsonObject &entry, QString *error = nullptr);

    // Reads a record; false with the parser's or the format's error text. Keys are looked
    // up by name; members of the wrong type are refused, not guessed.
    static bool fromJson(const QByteArray &data, SortRecord *record, QString *error);
};
