// Decoding the sample document against simdjson's bare DOM parse of the same bytes.
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include "snapshot/Snapshot.hpp"

namespace {

const std::string& sampleDocument() {
    static const std::string text = orvax::encodeSnapshot(orvax::Snapshot::preview()).value();
    return text;
}

// The whole decoder: parse, strict mapping into a record, copies of every string and array.
void BM_DecodeSnapshot(benchmark::State& state) {
    const std::string& text = sampleDocument();
    for (auto _ : state) {
        auto s = orvax::decodeSnapshot(text);
        if (!s) state.SkipWithError(s.error().message().c_str());
        benchmark::DoNotOptimize(s);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DecodeSnapshot);

// What the decoder parses with: a new parser per document, as each decode builds one.
void BM_SimdjsonParseNewParser(benchmark::State& state) {
    const std::string& text = sampleDocument();
    for (auto _ : state) {
        simdjson::dom::parser parser;
        simdjson::dom::element root;
        if (parser.parse(text.data(), text.size()).get(root) != simdjson::SUCCESS) state.SkipWithError("parse");
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SimdjsonParseNewParser);

// simdjson's best case: one parser reused, its buffers already allocated.
void BM_SimdjsonParseReusedParser(benchmark::State& state) {
    const std::string& text = sampleDocument();
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element root;
        if (parser.parse(text.data(), text.size()).get(root) != simdjson::SUCCESS) state.SkipWithError("parse");
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SimdjsonParseReusedParser);

void BM_EncodeSnapshot(benchmark::State& state) {
    const orvax::Snapshot& s = orvax::Snapshot::preview();
    for (auto _ : state) {
        auto text = orvax::encodeSnapshot(s);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_EncodeSnapshot);

}  // namespace

BENCHMARK_MAIN();
