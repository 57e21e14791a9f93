// Encoding 10,000 label texts of 20 to 300 bytes at each error-correction level
// with QR_CreateCode, against libqrencode's QRcode_encodeString on the same texts.
#include "QrImage.h"

#include <qrencode.h>

#include <benchmark/benchmark.h>
#include <random>
#include <string>
#include <vector>

namespace {

// Texts like the ones on panel labels: order numbers, part codes, names, a few Chinese words.
const std::vector<std::string> &texts()
{
    static const std::vector<std::string> all = [] {
        static const char *pieces[] = {"DD20240615", "-", "0042", "PANEL ", "CAB/7:", "door left ", "oak 18mm ",
                                       "柜体", "侧板", " 600x400", "edge 2mm;", "W", "H", "1234567890", "shelf "};
        std::mt19937 random(20240615);
        std::uniform_int_distribution<int> length(20, 300);
        std::uniform_int_distribution<int> piece(0, int(std::size(pieces)) - 1);
        std::vector<std::string> result;
        result.reserve(10000);
        for (int i = 0; i < 10000; ++i) {
            const size_t target = size_t(length(random));
            std::string text;
            while (text.size() < target)
                text += pieces[piece(random)];
            text.resize(target); // may cut a Chinese character: the bytes are still valid input
            result.push_back(std::move(text));
        }
        return result;
    }();
    return all;
}

void BM_QrCreateCode(benchmark::State &state)
{
    const int level = int(state.range(0));
    for (auto _ : state) {
        for (const std::string &text : texts()) {
            void *code = QR_CreateCode(text.data(), int(text.size()), level, 0);
            benchmark::DoNotOptimize(code);
            QR_Destroy(code);
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(texts().size()));
}

void BM_Libqrencode(benchmark::State &state)
{
    const auto level = QRecLevel(state.range(0));
    for (auto _ : state) {
        for (const std::string &text : texts()) {
            QRcode *code = QRcode_encodeString(text.c_str(), 0, level, QR_MODE_8, 1);
            benchmark::DoNotOptimize(code);
            QRcode_free(code);
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(texts().size()));
}

} // namespace

BENCHMARK(BM_QrCreateCode)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libqrencode)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
