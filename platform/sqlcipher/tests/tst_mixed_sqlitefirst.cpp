/*
 * Runs the mixed check in its own process with the QSQLITE connection opened first.
 */
#include "MixedDrivers.h"

class TestMixed : public QObject
{
    Q_OBJECT
private slots:
    void bothDrivers() { mixed::check(false); }
};

QTEST_GUILESS_MAIN(TestMixed)
#include "tst_mixed_sqlitefirst.moc"
