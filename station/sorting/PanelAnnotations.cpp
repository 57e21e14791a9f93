/*
 * Adds the labels and dimension lines of a panel to its picture as primitives, without painting
 * them. Machinings of like kind, size and depth are grouped and each group gets one label, then
 * come the red dimension chains and the blue overall sizes. The chains read the marks, length and
 * width in the picture, so the machinings must have been added to it first. One list of taken
 * rectangles runs through the labelling: slots enter their areas, placed labels enter theirs, and
 * later labels try to keep clear of both. Panel coordinates have y pointing up and the picture has
 * it pointing down, hence the negated y values.
 */
#include "PanelAnnotations.h"

#include "common/FontSubstitutes.h"

#include "Machining.h"
#include "Panel.h"

#include <QFontMetrics>
#include <QVector2D>
#include <QtMath>

#include <algorithm>
#include <cmath>

using PRODENTITY::CLine;
using PRODENTITY::CMachining;
using PRODENTITY::CPanel;

namespace paneldraw {

namespace {

const QString SongTi = QStringLiteral("宋体");

QPen redPen()
{
    return QPen(QBrush(Qt::red), 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
}

QPen bluePen()
{
    return QPen(QBrush(Qt::blue), 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
}

QString general(double value)
{
    return QString::number(value, 'g', 6);
}

// The ends are cut to whole units by truncated(), which also turns NaN into 0 and limits huge
// values, so a line's ends are finite.
QLineF intLine(double x1, double y1, double x2, double y2)
{
    return QLineF(truncated(x1), truncated(y1), truncated(x2), truncated(y2));
}

Primitive textItem(const QRectF &rect, const QString &text, Primitive::Frame frame)
{
    Primitive item;
    item.shape = Primitive::Text;
    item.frame = frame;
    item.pen = redPen();
    item.rect = rect;
    item.text = text;
    return item;
}

Primitive linesItem(const QPen &pen, Primitive::Frame frame)
{
    Primitive item;
    item.shape = Primitive::Lines;
    item.frame = frame;
    item.pen = pen;
    return item;
}

// The set is sorted, so the marks come out ascending between the two panel edges: marks 37 and 500
// on an extent of 600 give 0, 37, 500, 600, which addAnnotations writes as the distances 37, 463
// and 100.
QVector<double> chain(const std::set<double> &marks, double extent)
{
    QVector<double> positions;
    positions.reserve(int(marks.size()) + 2);
    positions.append(0);
    for (double p : marks)
        positions.append(p);
    positions.append(extent);
    return positions;
}

// Gives the end of the first line in picture coordinates, y negated. On false the output is left
// untouched, so callers must test the result before using it.
bool firstSlotEnd(CMachining &m, QPointF *end)
{
    const QList<QSharedPointer<CLine>> lines = m.get_Lines();
    if (lines.isEmpty() || !lines.first())
        return false;
    *end = QPointF(lines.first()->get_EndX(), -lines.first()->get_EndY());
    return true;
}

bool isSlot(const CMachining &m)
{
    return m.get_Type() == QLatin1String("3") && m.get_Width() > 0;
}

} // namespace

// The fields are compared in turn, each only when the ones before it are equal. A NaN in a key
// would break this order, so labelGroups drops such machinings before they reach the map.
bool LabelGroupKey::operator<(const LabelGroupKey &other) const
{
    if (kind != other.kind)
        return kind < other.kind;
    if (size != other.size)
        return size < other.size;
    return depth < other.depth;
}

QFont annotationFont()
{
    velmor::installFontSubstitutes();
    QFont font(SongTi);
    font.setPointSize(10);
    font.setWeight(50);
    return font;
}

// Three type 2 holes of diameter 5 and depth 12 fall into one group with a count of 3. Null
// entries, other types and slots without a usable first line are passed over.
QMap<LabelGroupKey, LabelGroup> labelGroups(CPanel &panel, QVector<QRectF> &taken)
{
    QMap<LabelGroupKey, LabelGroup> groups;
    for (const QSharedPointer<CMachining> &entry : panel.get_Machines()) {
        if (!entry)
            continue;
        CMachining &m = *entry;
        const QString type = m.get_Type();
        LabelGroupKey key;
        key.depth = m.get_Depth();
        if (type == QLatin1String("1") || type == QLatin1String("2")) {
            key.kind = type.toDouble();
            key.size = m.get_Diameter();
        } else if (isSlot(m)) {
            QPointF a;
            if (!firstSlotEnd(m, &a))
                continue;
            const QPointF s(m.get_X(), -m.get_Y());
            const QVector2D along(float(a.x() - s.x()), float(a.y() - s.y()));
            key.kind = along.length();
            key.size = m.get_Width();
            const QVector2D n = along.normalized();
            // Half the slot's width at right angles to its run. A slot from (100,-50) to (300,-50)
            // of width 10 gives (0,5), so the area reaches from (100,-55) to (300,-45).
            // Normalizing puts the corners in order when the slot runs the other way.
            const QPointF q = QPointF(-n.y(), n.x()) * (m.get_Width() / 2);
            if (isFinite(q.x()) && isFinite(q.y()) && isFinite(a.x()) && isFinite(a.y()))
                taken.append(QRectF(s - q, a + q).normalized());
        } else {
            continue;
        }
        if (!isFinite(key.kind) || !isFinite(key.size) || !isFinite(key.depth) || !isFinite(m.get_X())
            || !isFinite(m.get_Y()))
            continue;
        LabelGroup &group = groups[key];
        group.machinings.append(entry);
        ++group.count;
    }
    return groups;
}

// Labels one machining on behalf of its group, with a text such as "3-5*12" for three holes of
// size 5 and depth 12. False means that nothing was added to the picture, so the caller may try
// the next machining. Forcing skips the overlap test alone; a machining that is neither slot nor
// hole is still refused.
bool placeLabel(PanelPicture &picture, const QFontMetrics &metrics, CMachining &m, int count, QVector<QRectF> &taken,
                bool forced)
{
    QPointF anchor(m.get_X(), -m.get_Y());
    double size = 0;
    if (isSlot(m)) {
        QPointF end;
        if (!firstSlotEnd(m, &end))
            return false;
        // The label of a slot starts from the middle of its run, that of a hole from its centre.
        anchor = (anchor + end) / 2;
        size = m.get_Width();
    } else if (m.get_Type() == QLatin1String("1") || m.get_Type() == QLatin1String("2")) {
        size = m.get_Diameter();
    } else {
        return false;
    }
    const QString text = QStringLiteral("%1-%2*%3").arg(count).arg(general(size), general(m.get_Depth()));
    const QRect bounds = metrics.boundingRect(text);
    const double w = bounds.width();
    const double half = w / 2;
    const double angle = qDegreesToRadians(40.0);
    // The leader runs away from the nearer edges.
    const double hs = anchor.x() < picture.length / 2 ? 1 : -1;
    // The anchor's y is negated, so this compares the panel's own y. In the upper half the leader
    // goes down the picture, in the lower half up, towards the middle in both cases.
    const bool upper = -anchor.y() > picture.width / 2;
    const double vs = upper ? 1 : -1;
    // The slanted part is half the text's width long, at 40 degrees: a text 60 wide gives an
    // offset of about 23 across and 19 up or down. The level part then runs the full 60.
    const QPointF p1 = anchor + QPointF(hs * std::cos(angle) * half, vs * std::sin(angle) * half);
    const QPointF p2 = p1 + QPointF(hs * w, 0);
    const double left = std::min(p1.x(), p2.x());
    // In the upper half the text hangs below the level line. In the lower half the bounds' y,
    // which is measured from the baseline and normally negative, lifts it above the line, with 4
    // units more as a gap.
    const QRectF textRect = upper ? QRectF(left, p1.y(), bounds.width(), bounds.height())
                                  : QRectF(left + bounds.x(), p1.y() + bounds.y() - 4, bounds.width(), bounds.height());
    if (!forced) {
        for (const QRectF &r : taken) {
            if (r.intersects(textRect))
                return false;
        }
    }
    Primitive lines = linesItem(redPen(), Primitive::PanelFrame);
    lines.lines.append(intLine(anchor.x(), anchor.y(), p1.x(), p1.y()));
    lines.lines.append(intLine(p1.x(), p1.y(), p2.x(), p2.y()));
    picture.items.append(lines);
    picture.items.append(textItem(textRect, text, Primitive::PanelFrame));
    // The leader is entered together with the text, so later labels also keep clear of it,
    // although the test above looks at the text's rectangle only.
    taken.append(QRectF(anchor, p2).normalized().united(textRect));
    return true;
}

void addAnnotations(PanelPicture &picture, CPanel &panel, int margin, const QPaintDevice *device)
{
    velmor::installFontSubstitutes();
    QFont font(SongTi);
    // These metrics are taken before size and weight are set and serve the blue overall sizes.
    // Labels and chains use the metrics of the finished font.
    const QFontMetrics initial = device ? QFontMetrics(font, device) : QFontMetrics(font);
    font.setPointSize(10);
    font.setWeight(50);
    picture.font = font;
    const QFontMetrics metrics = device ? QFontMetrics(font, device) : QFontMetrics(font);

    QVector<QRectF> taken;
    const QMap<LabelGroupKey, LabelGroup> groups = labelGroups(panel, taken);
    // The first machining of a group whose label finds room carries it. If none does, the first
    // one is labelled regardless of overlap, so that the group's size still shows. Groups come in
    // key order, and earlier ones have first choice of the space.
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        bool placed = false;
        for (const QSharedPointer<CMachining> &m : it->machinings) {
            if (placeLabel(picture, metrics, *m, it->count, taken, false)) {
                placed = true;
                break;
            }
        }
        if (!placed && !it->machinings.isEmpty())
            placeLabel(picture, metrics, *it->machinings.first(), it->count, taken, true);
    }

    const double length = picture.length;
    const double width = picture.width;
    const double halfMargin = margin / 2.0;
    const int fh = metrics.height();
    const SideMarks &marks = picture.marks;

    // Chain texts: each pair's distance, centred on the dimension line unless wider than
    // the margin, when the inner end lies on the panel's edge.
    auto chainOf = [&](const std::set<double> &side, double extent, Primitive::Frame frame, const QLineF &axis,
                       auto tick, auto place) {
        // A side without marks gets no chain at all, since the overall size already states the
        // undivided length.
        if (side.empty())
            return;
        const QVector<double> positions = chain(side, extent);
        Primitive lines = linesItem(redPen(), frame);
        lines.lines.append(axis);
        for (double p : positions)
            lines.lines.append(tick(p));
        picture.items.append(lines);
        for (int i = 1; i < positions.size(); ++i) {
            const double p1 = positions.at(i - 1);
            const double p2 = positions.at(i);
            const QString text = general(std::fabs(p2 - p1));
            const int tw = metrics.horizontalAdvance(text);
            picture.items.append(textItem(place(p1, p2, tw), text, frame));
        }
    };

    chainOf(
        marks.left, width, Primitive::PanelFrame, intLine(-halfMargin, 0, -halfMargin, -width),
        [&](double p) { return intLine(-halfMargin - 5, -p, -halfMargin + 5, -p); },
        [&](double p1, double p2, int tw) {
            // With a margin of 50, a text 30 wide is centred on the line at -25. One of 60 takes
            // the offset 35 and spans -60 to 0, so it ends at the panel's edge instead of running
            // into it.
            const double o = tw <= margin ? tw / 2.0 : tw - halfMargin;
            return QRectF(QRect(truncated(-halfMargin - o), truncated(-(p1 + p2) / 2 - fh / 2.0), tw, fh));
        });

    // Overall width.
    {
        // The overall line stands a full margin out, beyond the chain at half the margin.
        Primitive lines = linesItem(bluePen(), Primitive::PanelFrame);
        lines.lines.append(intLine(-margin, 0, -margin, -width));
        lines.lines.append(intLine(-margin - 5, 0, -margin + 5, 0));
        lines.lines.append(intLine(-margin - 5, -width, -margin + 5, -width));
        picture.items.append(lines);
        const QString text = QString::number(std::fabs(width), 'f', 1);
        const QRect b = initial.boundingRect(text);
        Primitive t = textItem(QRectF(-10 - b.width(), -width / 2, b.width(), b.height()), text, Primitive::PanelFrame);
        t.pen = bluePen();
        picture.items.append(t);
    }

    chainOf(
        marks.right, width, Primitive::PanelFrame, intLine(length + halfMargin, 0, length + halfMargin, -width),
        [&](double p) { return intLine(length + halfMargin - 5, -p, length + halfMargin + 5, -p); },
        [&](double p1, double p2, int tw) {
            // The mirror of the left side: a long text starts at the panel's edge and grows
            // outwards.
            return QRectF(QRect(truncated(length + halfMargin - std::min(halfMargin, tw / 2.0)),
                                truncated(-(p1 + p2) / 2 - fh / 2.0), tw, fh));
        });

    // Bottom and top, in the frame turned a quarter counter-clockwise.
    auto tickAlong = [&](double p) { return intLine(-5, p, 5, p); };
    chainOf(marks.bottom, length, Primitive::BottomFrame, intLine(0, 0, 0, length), tickAlong,
            [&](double p1, double p2, int tw) {
                // In this frame x points up the picture. With half the margin at 25, a text 30
                // wide spans -15 to 15, and one of 60 spans -35 to 25, so the excess goes
                // downwards, away from the panel.
                const double o = std::max(tw - halfMargin, tw / 2.0);
                return QRectF(-o, (p1 + p2) / 2 - fh / 2.0, tw, fh);
            });
    chainOf(marks.top, length, Primitive::TopFrame, intLine(0, 0, 0, length), tickAlong,
            [&](double p1, double p2, int tw) {
                // Above the panel the excess has to go upwards, so the start is limited instead: a
                // text 60 wide spans -25 to 35.
                return QRectF(-std::min(halfMargin, tw / 2.0), (p1 + p2) / 2 - fh / 2.0, tw, fh);
            });

    // Overall length.
    {
        Primitive lines = linesItem(bluePen(), Primitive::TopFrame);
        // Lies half a margin further up than the top chain, whose axis is at 0 in the same frame.
        lines.lines.append(intLine(halfMargin, 0, halfMargin, length));
        lines.lines.append(intLine(halfMargin - 5, 0, halfMargin + 5, 0));
        lines.lines.append(intLine(halfMargin - 5, length, halfMargin + 5, length));
        picture.items.append(lines);
        const QString text = QString::number(std::fabs(length), 'f', 1);
        const QRect b = initial.boundingRect(text);
        Primitive t = textItem(QRectF(halfMargin - b.height(), length / 2, b.width(), b.height()), text,
                               Primitive::TopFrame);
        t.pen = bluePen();
        picture.items.append(t);
    }
}

} // namespace paneldraw
