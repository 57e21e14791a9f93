// Thumbnail writers of cBoard. Pictures are QImages, so they can be written on the
// thumbnail thread as well as on the caller's thread.
#include "cBoard.h"

#include "LabelDataLog.h"
#include "ThumbnailPaths.h"

#include "common/AtomicFile.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

namespace labeldata {

// The picture is encoded into memory first, so a failed encoding leaves a file already at path as
// it was. Returns false when either encoding or writing fails.
bool saveImage(const QImage &image, const QString &path, const char *format, ImageUse use)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QString error;
    bool saved = image.save(&buffer, format);
    if (!saved) {
        error = QStringLiteral("cannot encode the picture as %1").arg(QLatin1String(format));
    } else {
        // Both go through a temp file so that a label never loads half a picture;
        // thumbnails are redrawn when lost, so they do not wait for the disk.
        saved = use == ImageUse::Cache ? velmor::writeCacheFileAtomically(path, bytes, &error)
                                       : velmor::writeFileAtomically(path, bytes, &error);
    }
    if (!saved)
        qCWarning(lcLabelData).noquote() << "picture not written:" << path << error;
    return saved;
}

} // namespace labeldata

namespace {

QImage whiteCanvas(int w, int h)
{
    // Sizes are raised to at least 1 because a QImage with a zero side is null and cannot be
    // painted on.
    QImage image(qMax(1, w), qMax(1, h), QImage::Format_ARGB32);
    image.fill(QColor(255, 255, 255, 255));
    return image;
}

QFileInfoList plainFiles(const QString &folder)
{
    return QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
}

// Guards the divisions by length and width in the board writers; a board with a side of zero or
// less is logged and skipped.
bool usableSize(const cBoard &board, const char *what)
{
    if (board.getLength() > 0 && board.getWidth() > 0)
        return true;
    qCWarning(lcLabelData).noquote() << what << "skipped: board" << const_cast<cBoard &>(board).getStrId()
                                     << "has size" << board.getLength() << "x" << board.getWidth();
    return false;
}

} // namespace

bool cBoard::removeFolderContent(const QString &folder)
{
    QDir().mkpath(folder);
    for (const QFileInfo &info : plainFiles(folder)) {
        // Names with a dash survive the clearing, because saveAllPanelsThumnailImage copies its
        // published pictures from them.
        if (!info.fileName().contains(QLatin1Char('-')))
            QFile::remove(info.absoluteFilePath());
    }
    return true;
}

void cBoard::clearThumnailImageDir(QString folder)
{
    // An empty folder stands for the two standard thumbnail folders; a given one is cleared alone.
    if (!folder.isEmpty()) {
        removeFolderContent(folder);
        return;
    }
    removeFolderContent(labeldata::thumbnailSubFolder("Panel"));
    removeFolderContent(labeldata::thumbnailSubFolder("Board"));
}

void cBoard::saveAllPanelsThumnailImage()
{
    const QString panelFolder = labeldata::thumbnailSubFolder("Panel");
    for (const QFileInfo &info : plainFiles(panelFolder)) {
        const QString name = info.fileName();
        if (!name.contains(QLatin1Char('-')))
            continue;
        // What follows the last dash becomes the file name: "A-12-P7.png" is copied to "P7.png".
        // QFile::copy does not overwrite, so an existing target stays.
        const QString published = name.split(QLatin1Char('-')).last();
        if (!published.isEmpty())
            QFile::copy(info.absoluteFilePath(), panelFolder + QLatin1Char('/') + published);
    }
    // Must follow the copying: savePanelImage skips names that already exist, so a copied picture
    // takes precedence over a drawn one.
    savePanelsImageFile();
}

void cBoard::savePanelsImageFile()
{
    for (auto it = m_panelViews.begin(); it != m_panelViews.end(); ++it) {
        savePanelImage(it, true);
        savePanelImage(it, false);
    }
}

void cBoard::savePanelImage(QList<cPanelView>::iterator it, bool edge)
{
    const QString path = labeldata::thumbnailSubFolder("Panel") + QLatin1Char('/')
        + labeldata::thumbnailStem(it->getStrID()) + (edge ? QStringLiteral("Edge") : QString())
        + QStringLiteral(".png");
    if (QFileInfo::exists(path))
        return;

    const double length = it->getActualLength(), width = it->getActualWidth();
    double L = length, W = width;
    // Each full quarter turn swaps the sides: 800 x 400 at 90 becomes 400 x 800, at 180 it is
    // unchanged. The view carries the turned size while it draws and gets its own back at the end,
    // so a return added in between would leave it changed.
    for (int k = 0; k < it->getRollAngle() / 90; ++k)
        std::swap(L, W);
    it->setActualSize(L, W);

    const double m = qMax(L, W);
    double M = 60;
    // In edge pictures the margin grows with the longer side: the turned 400 x 800 panel gets 260
    // and a canvas of 660 x 1060, while its plain picture keeps 60 and gets 460 x 860.
    if (edge)
        M = m < 200 ? 60 : m < 700 ? 200 : m < 1500 ? 260 : m < 2200 ? 300 : 380;
    QImage image = whiteCanvas(int(M + L), int(M + W));
    {
        // The painter has its own block so that it has finished before the image is converted.
        QPainter painter(&image);
        painter.translate(M / 2, M / 2 + W);
        QPen pen(QBrush(Qt::black, Qt::SolidPattern), 8, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        if (edge)
            it->drawPanelEdgeContour(painter, pen, 1);
        else
            it->drawPanelContour(painter, pen, 1);
    }
    labeldata::saveImage(image.convertToFormat(QImage::Format_Mono), path, "PNG");
    it->setActualSize(length, width);
}

void cBoard::saveBoardThumnailImage()
{
    if (!usableSize(*this, "board thumbnails"))
        return;
    const double Lb = m_length, Wb = m_width;
    for (const cPanelView &view : qAsConst(m_panelViews)) {
        int w, h;
        // Wide boards get a fixed height, others a fixed width, and the second side follows the
        // ratio: 2440 x 1220 gives 120 x 60, 1220 x 2440 gives 90 x 180. saveImageFile multiplies
        // both by 4.
        if (Lb > Wb) {
            h = Lb > 2500 ? 45 : 60;
            w = int((Lb / Wb) * h);
        } else {
            w = 90;
            h = int((Wb / Lb) * 90);
        }
        saveImageFile(w, h, view.getStrID());
    }
}

// Draws every view of the board, with the flag to drawContour true for those whose id equals
// panelId.
void cBoard::saveImageFile(int w, int h, QString panelId)
{
    if (w < 10 || h < 10 || !usableSize(*this, "board image"))
        return;
    QImage image = whiteCanvas(4 * w, 4 * h);
    {
        QPainter painter(&image);
        QPen pen(QBrush(Qt::black, Qt::SolidPattern), 8);
        painter.setPen(pen);
        painter.drawRect(0, 0, 4 * w, 4 * h);
        painter.translate(2, 4 * h - 2);
        painter.scale((4 * w - 5) / m_length, (4 * h - 5) / m_width);
        pen.setWidth(17);
        for (cPanelView &view : m_panelViews)
            view.drawContour(painter, pen, view.getStrID() == panelId, false);
    }
    labeldata::saveImage(image.convertToFormat(QImage::Format_Mono),
                         labeldata::thumbnailSubFolder("Board") + QLatin1Char('/') + labeldata::thumbnailStem(panelId)
                             + QStringLiteral(".png"),
                         "PNG");
}

bool cBoard::saveBoardComposeThumnail(QString folder, QString suffix, bool turn)
{
    if (folder.isEmpty() || !usableSize(*this, "board picture"))
        return false;
    if (!QFileInfo::exists(folder))
        QDir().mkdir(folder);
    // The suffix is both the file extension and the format name given to the encoder, so it must
    // be one that Qt can write.
    const QString path = velmor::joinInside(folder, QStringLiteral("%1.%2").arg(labeldata::thumbnailStem(m_boardId), suffix));
    if (path.isEmpty()) {
        qCWarning(lcLabelData).noquote() << "board picture: unusable suffix" << suffix;
        return false;
    }
    QImage image = whiteCanvas(480, 240);
    {
        QPainter painter(&image);
        QPen pen(QBrush(Qt::black, Qt::SolidPattern), 2);
        painter.setPen(pen);
        painter.drawRect(0, 0, 480, 240);
        painter.translate(2, 238);
        // Each axis is scaled on its own to the fixed canvas, so proportions hold only for boards
        // about twice as long as wide.
        painter.scale(475 / m_length, 235 / m_width);
        pen.setWidth(17);
        for (cPanelView &view : m_panelViews)
            view.drawContour(painter, pen, false, true);
    }
    // A negative angle turns counterclockwise in Qt; the 480 x 240 picture becomes 240 x 480.
    if (turn)
        image = image.transformed(QTransform().rotate(-90));
    return labeldata::saveImage(image, path, suffix.toLatin1().constData(), labeldata::ImageUse::Kept);
}
