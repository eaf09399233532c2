// Micro-benchmarks of the engine: the ZIP test, splitting text into lines, and the
// streaming scan the programs run, per mode, over text in memory.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/CorpusGenerator.h"
#include "engine/LineReader.h"
#include "engine/LineSource.h"
#include "engine/MemoryBudget.h"
#include "engine/ProcedureTags.h"
#include "engine/Scan.h"
#include "engine/Zip.h"

namespace {

using namespace tarnwell;

const std::string& Corpus() {
    // 16 MiB (16,777,216 bytes) from the default seed, built on first use and shared by every
    // benchmark.
    static const std::string corpus = bench::GenerateCorpus(16u << 20);
    return corpus;
}

// One object serves as row sink, yielder and error reporter; it only counts row bytes, and that
// count goes to DoNotOptimize so the scan's output is not optimized away.
class NullSink : public RowSink, public Yielder, public ErrorReporter {
  public:
    void AppendRow(std::string_view row) override { bytes += row.size(); }
    void Yield() override {}
    bool DoesNothing() const override { return true; }  // as on the command line
    void Report(const ErrorReportEntry&) override {}
    std::size_t bytes = 0;
};

// Every line of the corpus, as the reader splits it.
const std::vector<std::string_view>& CorpusLines() {
    // Splits on LF, CR or CRLF, with CRLF taken as one line end; text that ends in a line end
    // gives no trailing empty line, e.g. "a\n" splits to just "a".
    static const std::vector<std::string_view> lines = [] {
        std::vector<std::string_view> split;
        std::string_view rest = Corpus();
        while (!rest.empty()) {
            const std::size_t end = rest.find_first_of("\r\n");
            split.push_back(rest.substr(0, end));
            if (end == std::string_view::npos) break;
            rest.remove_prefix(end + (rest.compare(end, 2, "\r\n") == 0 ? 2 : 1));
        }
        return split;
    }();
    return lines;
}

void BM_HasZipCode(benchmark::State& state) {
    const std::vector<std::string_view>& lines = CorpusLines();
    for (auto _ : state) {
        std::size_t found = 0;
        for (std::string_view line : lines) found += Zip::hasZipCode(line);
        benchmark::DoNotOptimize(found);
    }
    // Throughput is counted over the whole corpus, line ends included, though only line contents
    // are tested.
    state.SetBytesProcessed(state.iterations() * std::int64_t(Corpus().size()));
}
BENCHMARK(BM_HasZipCode)->Unit(benchmark::kMillisecond);

// The line reader alone: every line of the text read once, as the scan reads them.
void BM_ReadLines(benchmark::State& state) {
    for (auto _ : state) {
        // A fresh source each pass, so every iteration reads from the first byte.
        const auto source = MemorySource::Viewing(Corpus());
        LineReader reader(*source, ProcessMemory());
        std::size_t lines = 0;
        while (reader.ReadLine()) {
            ++lines;
            reader.DropBefore(reader.LastRead() + 1);
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(Corpus().size()));
}
BENCHMARK(BM_ReadLines)->Unit(benchmark::kMillisecond);

void BM_Scan(benchmark::State& state) {
    // The argument is the mode option; kParagraphOption also turns on the scan's paragraph flag.
    const int option = static_cast<int>(state.range(0));
    // The sink outlives the loop, so its byte count adds up over all iterations.
    NullSink sink;
    FixedModeSource mode(option, "5", "5");
    for (auto _ : state) {
        const auto source = MemorySource::Viewing(Corpus());
        // The trap and context are rebuilt each pass over the same sink and mode.
        Trap trap(sink, tags::kPushButton2);
        ScanContext context{mode, sink, sink, trap};
        ExtractAddressLines(*source, option == kParagraphOption, context);
    }
    benchmark::DoNotOptimize(sink.bytes);
    state.SetBytesProcessed(state.iterations() * std::int64_t(Corpus().size()));
}
BENCHMARK(BM_Scan)->Arg(1)->Arg(3)->Arg(4)->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
