#include "SlicedLoad.h"
#include "SlicedLoad_p.h"

#include "PageRequestGuard.h"

#include <QCoreApplication>
#include <QThread>

namespace {

SlicedLoad *running = nullptr; // the outermost load of the GUI thread
int pointsPerSlice = 0;

bool onGuiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

void slicedload::setPointsPerSlice(int points)
{
    pointsPerSlice = qMax(0, points);
}

SlicedLoad::SlicedLoad()
{
    if (!onGuiThread())
        return;
    PageRequestGuard::instance()->begin();
    m_outer = running;
    if (!m_outer)
        running = this;
    m_slice.start();
}

SlicedLoad::~SlicedLoad()
{
    if (!onGuiThread())
        return;
    if (running == this)
        running = m_outer;
    PageRequestGuard::instance()->end();
}

void SlicedLoad::yieldPoint()
{
    if (running && onGuiThread())
        running->yieldIfDue();
}

void SlicedLoad::yieldIfDue()
{
    ++m_points;
    if (m_slice.elapsed() < SliceMs && (pointsPerSlice == 0 || m_points < pointsPerSlice))
        return;
    ++m_slices;
    QCoreApplication::processEvents();
    m_points = 0;
    m_slice.start();
}
