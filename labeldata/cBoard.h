#pragma once
// One raw board of a cutting result with the panels placed on it.

#include "cPanelView.h"
#include "velmor_label_data_export.h"

#include <QList>
#include <QMetaType>
#include <QString>

class VELMOR_LABEL_DATA_EXPORT cBoard
{
public:
    // Also makes sure the thumbnail folders exist under the base folder.
    explicit cBoard(float thickness = 18, float length = 2440, float width = 1220);

    QString &getStrId() { return m_strId; }
    int setStrId(QString id);
    int getTaskBoardIndex() const { return m_taskBoardIndex; }
    // A negative index is refused with -1.
    int setTaskBoardIndex(int index);
    float getLength() const { return m_length; }
    float getWidth() const { return m_width; }
    QString getBoardSize() const;
    float getPartDistance() const { return m_partDistance; }
    int setPartDistance(float distance);
    int getStatus() const { return m_status; }
    int setStatus(int status);

    QList<cPanelView> &getPanelViewList() { return m_panelViews; }
    int addPanelView(cPanelView view);
    QString getPanelsCounts() const;
    QString getPanelCounts() const { return getPanelsCounts(); }
    // Rebuilds the board's NC contours: every panel's outline, then its parts.
    void createNcPath();

    QString getMaterial() const;
    int setMaterial(QString material);
    QString getBasicMaterial() const { return m_basicMaterial; }
    int setBasicMaterial(QString material);
    QString getColor() const { return m_color; }
    int setColor(QString color);
    QString getUseRate() const { return m_useRate; }
    int setUseRate(QString rate);
    QString getOrderNo() const { return m_orderNo; }
    int setOrderNo(QString orderNo);
    QString getBatchNo() const { return m_batchNo; }
    int setBatchNo(QString batchNo);
    QString getBoardId() const { return m_boardId; }
    int setBoardId(QString id);
    QString getBoardName() const { return m_boardName; }
    int setBoardName(QString name);

    // Relative to the base folder.
    static QString getThumbnailImageDirPath();

    // Thumbnails under <base folder>/temp/thumbnail/{Board,Panel}.
    // Empty folder: clears Panel, then Board; files named with "-" are kept.
    void clearThumnailImageDir(QString folder);
    // Publishes supplied images ("prefix-name") under their name, then writes the
    // banding and panel images of every placed panel that has none yet.
    void saveAllPanelsThumnailImage();
    void savePanelsImageFile();
    void savePanelImage(QList<cPanelView>::iterator it, bool edge);
    // One board image per placed panel, that panel filled.
    void saveBoardThumnailImage();
    void saveImageFile(int w, int h, QString panelId);
    // 480 x 240 picture of the board (240 x 480 turned) named after the board id.
    bool saveBoardComposeThumnail(QString folder, QString suffix, bool turn);

private:
    bool removeFolderContent(const QString &folder);
    friend struct cBoardProbe;
    const QList<sContour> &lstParts() const { return m_ncContours; }

    QString m_strId;
    int m_taskBoardIndex = 0;
    float m_length;
    float m_width;
    float m_thickness;
    float m_partDistance = 0;
    int m_status = 0;
    QList<cPanelView> m_panelViews;
    QList<sContour> m_ncContours;
    QString m_material;
    QString m_basicMaterial;
    QString m_color;
    QString m_useRate;
    QString m_orderNo;
    QString m_batchNo;
    QString m_boardId;
    QString m_boardName;
};

Q_DECLARE_METATYPE(cBoard)

// Registers cBoard once under the name "cBoard" and answers its meta-type id.
VELMOR_LABEL_DATA_EXPORT int cBoardMetaTypeId();
