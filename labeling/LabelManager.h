#pragma once
// Decides which machine's cutting data and template the report engine holds, loads them
// only when they changed, and forwards preview, print, image, PDF and design requests.
// Also orders a board's panels for labelling.

#include "velmor_labeling_export.h"

#include "labeldata/cBoard.h"
#include "labeldata/cPanel.h"
#include "labeldata/cPanelView.h"

#include <QImage>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QRectF>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

class VELMOR_LABELING_EXPORT LabelManager
{
public:
    struct LabelInfo
    {
        QString machineType;
        QString machineName;
        QString templatePath;
        QString dataPath;
        bool mergeWasteLabel = false;
    };

    // Copies share the loaded lists and keep them alive.
    LabelManager(const LabelManager &) = default;
    LabelManager &operator=(const LabelManager &) = default;
    ~LabelManager();

    // Selects (creating when new) the label of machineName and machineType; empty paths
    // keep the label's known paths.
    static LabelManager *getInstance(const QString &machineName, const QString &machineType,
                                     const QString &dataPath, const QString &templatePath);

    // Makes the engine hold the selected label's data and template; loads only when needed.
    bool ChangeLabel(bool force);
    void CheckLabel();

    bool LabelAPI_Design(const QString &templatePath);
    void LabelAPI_Preview(QStringList &ids, const QString &extra);
    void LabelAPI_PrintByPanelID(const QString &id);
    void LabelAPI_PrintByPanelID(const QStringList &ids);
    void LabelAPI_ResetCurLabel();
    // False when nothing or not every image was written (the user is told why).
    bool LabelAPI_SaveImage(const QString &dir, const QString &imageSuffix, int resolution, QImage::Format format);
    bool LabelAPI_SaveImageByPanelID(const QString &id, const QString &dir);
    bool LabelAPI_SavePDF(QMap<QString, QStringList> &pages);
    void LabelAPI_Setlanguage(const QString &language);
    // Panel ids of the last data load in labelling order; empty before the first load.
    QStringList LabelAPI_SortPanelIDs(int order, int corner);
    bool SaveBoardComposeThumnail(const QString &a, const QString &b, bool c);
    static QStringList getAllPrinterName();

    // Orders and renumbers the copies from 0 and appends them to `out`.
    void sortPanelByX(QList<cPanelView> panels, QList<cPanelView> &out, double boardWidth, double boardLength,
                      int order, int corner);
    void calculatePanelInRect_order(QList<cPanelView> &panels, QList<cPanelView> &out, QRectF region,
                                    double boardWidth, double boardLength, int &counter, int order, int corner);
    void get_panel_metrics(QList<cPanelView> &panels, cPanelView &picked, const QRectF &region, double &limit,
                           int order, int corner);
    bool panelInRect(QPointF point, QRectF region, int corner);

    static QMap<QString, QSharedPointer<LabelInfo>> _mapLabels;
    static QString m_curLabel;

private:
    LabelManager();

    bool LoadBakXmlData(const QString &path);
    bool LoadQuentaData(const QString &path);
    bool LoadTemplate(const QString &path);
    void replaceLists();

    QSharedPointer<QList<QSharedPointer<cPanel>>> m_panels;
    QSharedPointer<QList<QSharedPointer<cBoard>>> m_boards;
    QSharedPointer<LabelInfo> m_curInfo;
};
