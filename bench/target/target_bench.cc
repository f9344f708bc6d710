// The PowerPC program the instruction-count benchmark runs under qemu:
//   target_bench OPERATION N   sets the operation up, then does it N times
//   target_bench --list        names every operation, one a line
// scripts/target_bench counts each run's instructions and divides the
// difference of two counts by the difference of their repeats.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/target/target_bench.h"
#include "include/korvane/init.h"

namespace tbench {

const uint8_t *bulk_input() {
  static uint8_t in[kBulkLen];
  static bool filled = false;
  if (!filled) {
    for (size_t i = 0; i < kBulkLen; ++i) in[i] = static_cast<uint8_t>(i * 0x9D + 0x5A);
    filled = true;
  }
  return in;
}

}  // namespace tbench

namespace {

template <class F>
void each_operation(F f) {
  for (auto family : {tbench::symmetric_operations, tbench::curve_operations, tbench::number_operations,
                      tbench::x509_operations, tbench::ocsp_operations, tbench::cms_operations,
                      tbench::ssl_operations})
    for (const tbench::Operation &op : family()) f(op);
}

int usage() {
  std::fprintf(stderr, "usage: target_bench OPERATION REPEATS | --list\n");
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
    each_operation([](const tbench::Operation &op) { std::printf("%s\n", op.name); });
    return 0;
  }
  if (argc != 3) return usage();
  char *end = nullptr;
  const unsigned long repeats = std::strtoul(argv[2], &end, 10);
  if (end == argv[2] || *end != '\0') return usage();
  const tbench::Operation *found = nullptr;
  each_operation([&](const tbench::Operation &op) {
    if (std::strcmp(op.name, argv[1]) == 0) found = &op;
  });
  if (found == nullptr) {
    std::fprintf(stderr, "target_bench: no operation %s (--list names them)\n", argv[1]);
    return 2;
  }
  // The start an application's first call brings about: it reads the
  // processor's capabilities, which choose the code paths.
  if (KORVANE_init_crypto(0, nullptr) != 1) {
    std::fprintf(stderr, "target_bench: the toolkit did not start\n");
    return 1;
  }
  bool ok = true;
  const uint32_t result = found->run(repeats, ok);
  if (!ok) {
    std::fprintf(stderr, "target_bench: %s failed\n", found->name);
    return 1;
  }
  std::printf("%s %lu result %08x\n", found->name, repeats, static_cast<unsigned>(result));
  return 0;
}
