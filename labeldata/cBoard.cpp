/*
 * Holds one raw board with its size, order texts and placed panels, and derives display texts and
 * NC contours from them. Building a board also creates the thumbnail folders on disk. The setters
 * store their value and answer 0; only a negative task board index is refused. The contours are a
 * snapshot of the panel views, so createNcPath has to run again after views are added or changed.
 */
#include "cBoard.h"

#include "common/BaseFolder.h"

#include <QDir>

cBoard::cBoard(float thickness, float length, float width)
    : m_length(length), m_width(width), m_thickness(thickness)
{
    // mkpath creates missing parent folders too and accepts folders that already exist, so
    // building many boards is fine.
    const QString root = velmor::baseFolder() + getThumbnailImageDirPath();
    QDir().mkpath(root + QStringLiteral("/Board"));
    QDir().mkpath(root + QStringLiteral("/Panel"));
}

QString cBoard::getThumbnailImageDirPath()
{
    return QStringLiteral("/temp/thumbnail");
}

int cBoard::setStrId(QString id)
{
    m_strId = id;
    return 0;
}

int cBoard::setTaskBoardIndex(int index)
{
    if (index < 0)
        return -1;
    m_taskBoardIndex = index;
    return 0;
}

QString cBoard::getBoardSize() const
{
    // Length comes first here, while the constructor takes the thickness first.
    return labelNumber(m_length) + QLatin1Char('*') + labelNumber(m_width) + QLatin1Char('*') + labelNumber(m_thickness);
}

int cBoard::setPartDistance(float distance)
{
    m_partDistance = distance;
    return 0;
}

int cBoard::setStatus(int status)
{
    m_status = status;
    return 0;
}

int cBoard::addPanelView(cPanelView view)
{
    m_panelViews.append(view);
    return 0;
}

QString cBoard::getPanelsCounts() const
{
    return QString::number(m_panelViews.size());
}

void cBoard::createNcPath()
{
    // Starting from an empty list keeps a second call from doubling the contours.
    m_ncContours.clear();
    for (const cPanelView &view : qAsConst(m_panelViews)) {
        m_ncContours.append(view.getContour4NcPath());
        m_ncContours.append(view.getPath4NcPath());
    }
}

QString cBoard::getMaterial() const
{
    return m_material + QLatin1Char('-') + m_color;
}

int cBoard::setMaterial(QString material)
{
    m_material = material;
    return 0;
}

int cBoard::setBasicMaterial(QString material)
{
    m_basicMaterial = material;
    return 0;
}

int cBoard::setColor(QString color)
{
    m_color = color;
    return 0;
}

int cBoard::setUseRate(QString rate)
{
    m_useRate = rate;
    return 0;
}

int cBoard::setOrderNo(QString orderNo)
{
    m_orderNo = orderNo;
    return 0;
}

int cBoard::setBatchNo(QString batchNo)
{
    m_batchNo = batchNo;
    return 0;
}

int cBoard::setBoardId(QString id)
{
    m_boardId = id;
    return 0;
}

int cBoard::setBoardName(QString name)
{
    m_boardName = name;
    return 0;
}

int cBoardMetaTypeId()
{
    static const int id = qRegisterMetaType<cBoard>("cBoard");
    return id;
}
