// Micro-benchmarks of the engine: the ZIP test, line indexing and the scan per mode.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/CorpusGenerator.h"
#include "engine/ProcedureTags.h"
#include "engine/Scan.h"
#include "engine/Zip.h"

namespace {

using namespace tarnwell;

const std::string& Corpus() {
    static const std::string corpus = bench::GenerateCorpus(16u << 20);
    return corpus;
}

class NullSink : public RowSink, public Yielder, public ErrorReporter {
  public:
    void AppendRow(std::string_view row) override { bytes += row.size(); }
    void Yield() override {}
    void Report(const ErrorReportEntry&) override {}
    std::size_t bytes = 0;
};

void BM_HasZipCode(benchmark::State& state) {
    const FileLines lines(Corpus());
    for (auto _ : state) {
        std::size_t found = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) found += Zip::hasZipCode(lines[i]);
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(Corpus().size()));
}
BENCHMARK(BM_HasZipCode)->Unit(benchmark::kMillisecond);

void BM_IndexLines(benchmark::State& state) {
    for (auto _ : state) {
        FileLines lines(Corpus());
        benchmark::DoNotOptimize(lines.size());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(Corpus().size()));
}
BENCHMARK(BM_IndexLines)->Unit(benchmark::kMillisecond);

void BM_Scan(benchmark::State& state) {
    const int option = static_cast<int>(state.range(0));
    const FileLines lines(Corpus());
    NullSink sink;
    FixedModeSource mode(option, "5", "5");
    for (auto _ : state) {
        Trap trap(sink, tags::kPushButton2);
        ScanContext context{mode, sink, sink, trap};
        ExtractAddressLines(lines, option == kParagraphOption, context);
    }
    benchmark::DoNotOptimize(sink.bytes);
    state.SetBytesProcessed(state.iterations() * std::int64_t(Corpus().size()));
}
BENCHMARK(BM_Scan)->Arg(1)->Arg(3)->Arg(4)->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
