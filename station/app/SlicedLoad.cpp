/*
 * Runs the event loop from inside long work on the GUI thread. The outermost load installs
 * yieldIfDue as the yield handler, and its timer and counters decide when a slice ends; a nested
 * load only adds its own begin and end on the page guard. The destructor takes the handler out
 * before the guard ends.
 */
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
    if (!m_outer) {
        running = this;
        velmor::yieldHandler().store(&SlicedLoad::yieldIfDue, std::memory_order_release);
    }
    m_slice.start();
}

SlicedLoad::~SlicedLoad()
{
    if (!onGuiThread())
        return;
    if (running == this) {
        running = m_outer;
        velmor::yieldHandler().store(nullptr, std::memory_order_release);
    }
    PageRequestGuard::instance()->end();
}

void SlicedLoad::yieldIfDue()
{
    if (!onGuiThread())
        return;
    SlicedLoad *load = running;
    if (!load)
        return;
    ++load->m_points;
    // With pointsPerSlice at 3, two points return here and the third ends the slice, even within
    // SliceMs.
    if (load->m_slice.elapsed() < SliceMs && (pointsPerSlice == 0 || load->m_points < pointsPerSlice))
        return;
    ++load->m_slices;
    QCoreApplication::processEvents();
    // Restarted after the events, so their time is not charged to the next slice.
    load->m_points = 0;
    load->m_slice.start();
}
