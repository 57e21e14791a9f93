#pragma once
// The annotation pass of the panel drawing: grouped machining labels with leader lines,
// chain dimensions of the hole positions on each side, and the overall width and length.

#include "PanelDrawing.h"

#include <QList>
#include <QMap>
#include <QSharedPointer>

class QFontMetrics;

namespace paneldraw {

// Holes group by type (1 or 2), slots by their length; then size, then depth.
struct LabelGroupKey
{
    double kind = 0;
    double size = 0;
    double depth = 0;
    bool operator<(const LabelGroupKey &other) const;
};

struct LabelGroup
{
    QList<QSharedPointer<PRODENTITY::CMachining>> machinings;
    int count = 0;
};

// "宋体" at point size 10 and weight 50, the family mapped to an installed one.
QFont annotationFont();

// Groups of the labelled machinings (all faces); slot areas join `taken`.
QMap<LabelGroupKey, LabelGroup> labelGroups(PRODENTITY::CPanel &panel, QVector<QRectF> &taken);

// The label rule: places the label of `m` for a group of `count`, unless it would overlap
// a taken rectangle and it is not forced.
bool placeLabel(PanelPicture &picture, const QFontMetrics &metrics, PRODENTITY::CMachining &m, int count,
                QVector<QRectF> &taken, bool forced);

// Labels, then the dimension chains and overall sizes.
void addAnnotations(PanelPicture &picture, PRODENTITY::CPanel &panel, int margin, const QPaintDevice *device);

} // namespace paneldraw
