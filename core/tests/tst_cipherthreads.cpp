// The ciphers from eight threads at once, the first use of their key material included:
// every thread gets what one thread alone gets. Run under ThreadSanitizer as well.
#include "AESText.h"
#include "PayloadScrambler.h"
#include "StringCipher.h"

#include "PlatformFake.h"

#include <QTest>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Holds what one run produced. Each thread fills its own object and checks nothing itself, so the
// test compares them on the main thread after the join.
struct Results
{
    QString aesText;
    QString aesPlain;
    std::string cfb;
    std::string cfbModule;
    std::string cfbPlain;
    QString md5;
    bool scrambleUndone = true;

    bool operator==(const Results &o) const
    {
        return aesText == o.aesText && aesPlain == o.aesPlain && cfb == o.cfb && cfbModule == o.cfbModule
            && cfbPlain == o.cfbPlain && md5 == o.md5 && scrambleUndone == o.scrambleUndone;
    }
};

const QString loginText = QStringLiteral("{\"userId\":\"王小明\",\"ticket\":\"a1\"}");

// Each round overwrites the strings, so only the last round's remain, while scrambleUndone is
// carried along with && and one bad round keeps it false. Twenty rounds can equal a single one
// only if the ciphers give the same output for the same input.
Results run(int rounds)
{
    Results r;
    for (int i = 0; i < rounds; ++i) {
        r.aesText = encryptAESText(loginText);
        r.aesPlain = decryptAESText(r.aesText);
        r.cfb = CFB_AESEncryptStr("key", "iv", "Velmor 板件");
        r.cfbModule = CFB_AESEncryptStr("Velmor 板件");
        r.cfbPlain = CFB_AESDecryptStr("key", "iv", r.cfb.c_str());
        r.md5 = md5Hex(loginText);
        bool ok = false;
        r.scrambleUndone = r.scrambleUndone && velmor::test::unscramblePayload(scramblePayload(loginText), &ok) == loginText.toUtf8() && ok;
    }
    return r;
}

} // namespace

class TestCipherThreads : public QObject
{
    Q_OBJECT
private slots:
    void eightThreadsAsOne();
};

void TestCipherThreads::eightThreadsAsOne()
{
    constexpr int threadCount = 8;
    // Sized before any thread starts, so the vector never reallocates and each thread writes its
    // own element without a lock.
    std::vector<Results> results(threadCount);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        // The index t is captured by value because the loop goes on changing it; the rest is
        // shared by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            // All start together, so the key material is first read by several at once.
            ++ready;
            while (ready.load() < threadCount)
                std::this_thread::yield();
            results[t] = run(20);
        });
    }
    for (std::thread &thread : threads)
        thread.join();

    // The single-threaded reference runs last on purpose. Run earlier, it would have used the key
    // material before the threads could meet it for the first time.
    const Results alone = run(1);
    QVERIFY(!alone.aesText.isEmpty());
    QCOMPARE(alone.aesPlain, loginText);
    QCOMPARE(alone.cfbPlain, std::string("Velmor 板件"));
    QVERIFY(alone.scrambleUndone);
    for (int t = 0; t < threadCount; ++t)
        QVERIFY2(results[t] == alone, qPrintable(QStringLiteral("thread %1").arg(t)));
}

QTEST_GUILESS_MAIN(TestCipherThreads)
#include "tst_cipherthreads.moc"
