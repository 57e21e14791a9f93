// A design of 50 cabinets (each the small cabinet with doors, a drawer, a connector, a unit
// group and free dimensions): SceneDocument::save and ::load against a bare tinyxml2 print
// and parse of the same file, and SceneDocument::loadqzt against its bare parts (reading the
// file, hex decoding, Crypto++'s AES-256 CFB and a tinyxml2 parse).

#include "design3d/io/SceneDocument.h"
#include "design3d/tests/DesignFixture.h"

#include "common/DefaultsFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cryptopp/aes.h>
#include <cryptopp/modes.h>
#include <osg/Notify>
#include <tinyxml2.h>

#include <benchmark/benchmark.h>

#include "bench/BenchMain.h"

namespace {

// One set of design files, written on first use and shared by the six benchmarks, lives in a
// temporary folder until the program ends. The constructor saves the same scene once as plain XML
// and once as qzt, and the load benchmarks read these two. Both save benchmarks write to a third
// path, so the inputs stay unchanged whatever order the benchmarks run in. Each SceneDocument call
// has a peer that does the file and parsing work without a scene.
struct Files
{
    // Declared first because the path members below are initialised from it.
    QTemporaryDir dir;
    osg::ref_ptr<osg::Group> design = velmor::test::fixtureDesign(50);
    std::string xml = dir.filePath("design.xml").toStdString();
    std::string qzt = dir.filePath("design.qzt").toStdString();
    std::string copy = dir.filePath("copy.xml").toStdString();

    Files()
    {
        SceneDocument::save(design.get(), xml.c_str());
        SceneDocument::saveqzt(design.get(), qzt.c_str());
    }
};

Files &files()
{
    // Built at the first call, which the benchmarks make before their loops, so creating the
    // design is not timed.
    static Files f;
    return f;
}

void BM_SceneDocumentSave(benchmark::State &state)
{
    Files &f = files();
    for (auto _ : state)
        benchmark::DoNotOptimize(SceneDocument::save(f.design.get(), f.copy.c_str()));
}

void BM_Tinyxml2PrintFile(benchmark::State &state)
{
    Files &f = files();
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    // Parsed once up front; the loop then times printing alone.
    document.LoadFile(f.xml.c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(document.SaveFile(f.copy.c_str()));
}

void BM_SceneDocumentLoad(benchmark::State &state)
{
    Files &f = files();
    for (auto _ : state) {
        // The reference is dropped at the end of the pass, so releasing the loaded scene counts as
        // well.
        osg::ref_ptr<osg::Node> node = SceneDocument::load(f.xml.c_str());
        benchmark::DoNotOptimize(node.get());
    }
}

void BM_Tinyxml2ParseFile(benchmark::State &state)
{
    Files &f = files();
    for (auto _ : state) {
        // A new document per pass puts building and freeing the tree into the time.
        tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
        benchmark::DoNotOptimize(document.LoadFile(f.xml.c_str()));
    }
}

void BM_SceneDocumentLoadqzt(benchmark::State &state)
{
    Files &f = files();
    for (auto _ : state) {
        osg::ref_ptr<osg::Node> node = SceneDocument::loadqzt(f.qzt.c_str());
        benchmark::DoNotOptimize(node.get());
    }
}

// Expects a digit or an uppercase letter from A to F: '7' gives 7 and 'C' gives 67 - 65 + 10 = 12.
// Other characters are not checked for.
int hexValue(char c)
{
    return c <= '9' ? c - '0' : c - 'A' + 10;
}

// What any reader of such a file must do, without building the scene.
void BM_BareHexCfbParse(benchmark::State &state)
{
    Files &f = files();
    // The cipher below reads 32 bytes of this text and 16 of the next, whatever their lengths, so
    // they must be at least that long.
    const QByteArray key = velmor::defaultsValue("Crypto", "DesignKeyText").value.toUtf8();
    const QByteArray iv = velmor::defaultsValue("Crypto", "DesignIVText").value.toUtf8();
    for (auto _ : state) {
        QFile file(QString::fromStdString(f.qzt));
        file.open(QIODevice::ReadOnly);
        const QByteArray hex = file.readAll();
        std::string cipher(size_t(hex.size() / 2), '\0');
        // Two digits make one byte: "4B" becomes 4 * 16 + 11 = 75. A single digit left over at the
        // end is ignored.
        for (int i = 0; i + 1 < hex.size(); i += 2)
            cipher[size_t(i / 2)] = char(hexValue(hex[i]) * 16 + hexValue(hex[i + 1]));
        // Created anew in each pass because CFB carries state from the bytes already processed;
        // decryption must start from the initial vector.
        CryptoPP::CFB_Mode<CryptoPP::AES>::Decryption cfb(reinterpret_cast<const CryptoPP::byte *>(key.constData()), 32,
                                                          reinterpret_cast<const CryptoPP::byte *>(iv.constData()), 16);
        // CFB adds no padding, so the plain text has the length of the cipher text.
        std::string plain(cipher.size(), '\0');
        cfb.ProcessData(reinterpret_cast<CryptoPP::byte *>(&plain[0]),
                        reinterpret_cast<const CryptoPP::byte *>(cipher.data()), cipher.size());
        tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
        benchmark::DoNotOptimize(document.Parse(plain.data(), plain.size()));
    }
}

} // namespace

BENCHMARK(BM_SceneDocumentSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tinyxml2PrintFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneDocumentLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tinyxml2ParseFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneDocumentLoadqzt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareHexCfbParse)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // The cipher keys come from the defaults file beside the program.
    int qtArgc = 1;
    // Qt gets an argument list of its own, leaving the real one untouched for the benchmark flags.
    // This array and the count must outlive the application object.
    char name[] = "bench_designfiles";
    char *qtArgv[] = {name, nullptr};
    QCoreApplication app(qtArgc, qtArgv);
    osg::setNotifyLevel(osg::FATAL);
    return bench::runBenchmarks(argc, argv);
}
