#pragma once
// The fake cloud's one store of orders, parts and packs: every route that reads or books
// packs works on it, so the packing, warehouse and order pages see the same packs. Parts
// come from the order's XML, so the part list and the order file never disagree. Packs
// are keyed by their number: a pack sent again replaces itself.

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace velmor::test {

struct FakePart
{
    QString orderNo;
    QString partID;
    QString id; // the bar code
    QString partName;
    QString cabinetName;
    QString cabinetUid;
    QString roomName;
    QString material;
    double length = 0;
    double width = 0;
    double thickness = 0;
    double num = 1;
    int partType = 0; // 0 panel, 1 hardware
};

struct FakePack
{
    QString orderNo;
    QString packID;
    QString packNo;
    int packSeq = 0;
    int packType = 0;
    int packState = 1; // 0 open, 1 packed, 2 in storage, 3 shipped
    int packQty = 0;
    int packConfirm = 0;
    QString packDate;
    QString packUserName;
    QString pkgCategory;
    QList<QPair<QString, double>> partItems; // part id, units
    QJsonObject toJson() const;
};

class FakeOrderStore
{
public:
    // Adds an order: its header (the platform's orderInfo members) and its parts read from
    // the order XML (Cabinet elements, also inside GroupCabinet; Panel and Metal children).
    bool addOrder(const QJsonObject &orderInfo, const QByteArray &xml, QString *error);

    // The order a query names: its number, or a part's bar code or part id; empty when none.
    QString orderOf(const QString &query) const;
    // {"partList", "packList", "orderInfo"} of an order, with each part's packed units.
    QJsonObject partQuery(const QString &orderNo) const;

    QString newPackBarCode();
    // Books packs of the platform's packPart body; false with `error` and nothing booked
    // when a pack is unusable.
    bool bookPacks(const QJsonArray &packList, const QString &userName, QString *error);
    bool deletePacks(const QStringList &packIds, QString *error);
    bool renumberPacks(const QMap<QString, int> &packSeqs, QString *error);
    void putPack(const FakePack &pack);

    // The order's packs in ascending packSeq.
    QList<FakePack> packs(const QString &orderNo) const;
    QList<FakePart> parts(const QString &orderNo) const;

private:
    const FakePart *findPart(const QString &partID) const;

    QMap<QString, QJsonObject> m_orders;   // order number -> header
    QList<FakePart> m_parts;
    QMap<QString, FakePack> m_packs;       // pack number -> pack
    int m_lastBarCode = 0;
    int m_lastPackId = 0;
};

} // namespace velmor::test
