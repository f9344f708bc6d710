// Registers one throughput benchmark per implementation and input size.
#ifndef QUORIX_BENCH_BENCH_SUPPORT_H
#define QUORIX_BENCH_BENCH_SUPPORT_H

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace qbench {

// Input sizes every primitive is measured at.
inline constexpr size_t kSizes[] = {64, 1024, 16 * 1024};

// One whole computation over `len` bytes: set-up, absorb, output.
using Run = std::function<void(const uint8_t *in, size_t len, uint8_t *out)>;

inline void add(const std::string &algorithm, const std::string &who, Run run,
                const std::vector<size_t> &sizes = {std::begin(kSizes), std::end(kSizes)}) {
  for (size_t len : sizes) {
    benchmark::RegisterBenchmark((algorithm + "/" + who + "/" + std::to_string(len)).c_str(),
                                 [run, len](benchmark::State &state) {
                                   std::vector<uint8_t> in(len, 0x5A);
                                   uint8_t out[64];
                                   for (auto _ : state) {
                                     run(in.data(), len, out);
                                     benchmark::DoNotOptimize(out);
                                   }
                                   state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                                                           static_cast<int64_t>(len));
                                 });
  }
}

// A digest with init / update / final functions of the usual shapes.
template <class Ctx, class Init, class Update, class Final>
Run digest(Init init, Update update, Final final) {
  return [=](const uint8_t *in, size_t len, uint8_t *out) {
    Ctx c;
    init(&c);
    update(&c, in, len);
    final(&c, out);
  };
}

// A whole input file, empty when it cannot be read (the benchmark then
// skips with an error rather than timing a failure path).
inline std::vector<unsigned char> read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Times once() while it succeeds: a call that fails before the timing or
// during it skips the benchmark with the text, so that no failure path is
// timed. ready: whether the set-up succeeded.
template <class F>
void run_while_ok(benchmark::State &state, bool ready, F once, const char *failure) {
  if (!ready || !once()) {
    state.SkipWithError(failure);
    return;
  }
  for (auto _ : state) {
    if (!once()) {
      state.SkipWithError(failure);
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

// A benchmark registered at run time, reported in microseconds.
inline void add_micro(const std::string &name, std::function<void(benchmark::State &)> f) {
  benchmark::RegisterBenchmark(name.c_str(), [f](benchmark::State &s) { f(s); })->Unit(benchmark::kMicrosecond);
}

// The main of a program whose benchmarks are registered at run time.
inline int run_registered(int argc, char **argv, void (*register_all)()) {
  register_all();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// Which GnuTLS this run measures, as its environment asks. The override
// pair turns off GnuTLS's AES-NI, PCLMUL, SHA-NI and SSSE3 code and
// Nettle's fat dispatch; Nettle's and GMP's other assembly stays, so the
// mode is called what it turns off, not "portable".
inline std::string gnutls_mode() {
  const char *cpuid = std::getenv("GNUTLS_CPUID_OVERRIDE");
  const char *fat = std::getenv("NETTLE_FAT_OVERRIDE");
  const std::string vars = std::string("GNUTLS_CPUID_OVERRIDE=") + (cpuid ? cpuid : "(unset)") +
                           " NETTLE_FAT_OVERRIDE=" + (fat ? fat : "(unset)");
  const bool off = cpuid != nullptr && std::string(cpuid) == "0x1" && fat != nullptr && std::string(fat) == "none";
  return (off ? "GnuTLS without AES-NI, PCLMUL, SHA-NI and SSSE3 (" : "GnuTLS as it loads (") + vars + ")";
}

// The programs' main: rows in random order unless the command line says
// otherwise, so that neither side gains from running first, each timed in
// CPU time (the library's default).
inline int run_interleaved(int argc, char **argv, void (*register_all)()) {
  std::vector<char *> args(argv, argv + argc);
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + (argc > 0 ? 1 : 0), interleave);
  int n = static_cast<int>(args.size());
  args.push_back(nullptr);
  return qbench::run_registered(n, args.data(), register_all);
}

}  // namespace qbench

#endif
