/*
 * Runs the mixed check in its own process with the SQLITECIPHER connection opened first.
 */
#include "MixedDrivers.h"

class TestMixed : public QObject
{
    Q_OBJECT
private slots:
    void bothDrivers() { mixed::check(true); }
};

QTEST_GUILESS_MAIN(TestMixed)
#include "tst_mixed_cipherfirst.moc"
