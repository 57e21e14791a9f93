#pragma once
// The part source of a local packing folder, made from cutting-list files: the order's
// cabinets with stable part IDs in files/KeltraData.xml, the packs made so far in
// packages.json, so that an interrupted packing run can be resumed.

#include "DataInterface.h"

#include "Metal.h"
#include "Panel.h"

#include <QCoreApplication>
#include <QMap>

class LocalDataProxy : public DataInterface
{
    Q_DECLARE_TR_FUNCTIONS(LocalDataProxy)
public:
    // Loads the folder; on failure `errorText` holds the reason (the caller tests it).
    LocalDataProxy(const QString &folder, QString &errorText);

    bool loadLocalPackages();
    bool saveLocalPackages();

    bool loadParts(QString &query, bool &isOrderNo, QString &orderFolder, QList<QSharedPointer<PartModel>> &parts,
                   QList<QSharedPointer<PackModel>> &packs,
                   QList<QSharedPointer<PRODENTITY::CCabinet>> &cabinets) override;
    bool packParts(QList<QSharedPointer<PackPartModel>> packs) override;
    bool deletePacks(QStringList &packIds) override;
    bool updatePackSeq(QMap<QString, int> packSeqs) override;

    // The packing folder, under its name after the first load; empty after a failed load.
    QString folder() const { return m_folder; }

private:
    bool readPackages(const QString &path);
    // Saves the packs; on failure the packs go back to `packs` and `partIds`, so memory
    // stays what the file holds.
    bool saveOrRestore(const QMap<QString, QSharedPointer<PackModel>> &packs,
                       const QMap<QString, QStringList> &partIds);

    QList<QSharedPointer<PRODENTITY::CCabinet>> m_cabinets;
    QMap<QString, QSharedPointer<PRODENTITY::CCabinet>> m_cabinetByPartId;
    QMap<QString, QSharedPointer<PRODENTITY::CPanel>> m_panelByPartId;
    QMap<QString, QSharedPointer<PRODENTITY::CMetal>> m_metalByPartId;
    QMap<QString, QStringList> m_packPartIds;
    QMap<QString, QSharedPointer<PackModel>> m_packs;
    QString m_folder;
    QString m_loadError;
};
