// The QUIC packetiser's cost over the packet protection it ends in: 1-RTT
// datagrams of 1472 bytes generated for one stream with unlimited credit
// (frames planned and written, the packet committed to the dispatcher and
// the ACK manager, protected by the QTX, and a share of the acknowledgements
// that free the stream's buffer), beside the bare protection of a datagram
// of the same size by the QTX alone. AES-128-GCM. The ratio of the two rows
// is the packetiser's overhead; the comparison with a real peer comes with
// stream transfers over a connection.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "bench/quic_packets.h"
#include "bench/quic_txp_sender.h"

namespace {

using namespace qbench::quic;

void count(benchmark::State &state, size_t datagram_len) {
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(datagram_len));
}

void generate_txp(benchmark::State &state) {
  TxpSender tx(KRVN_QRL_SUITE_AES128GCM);
  const BIO_MSG *first = tx.ok() ? tx.send() : nullptr;
  // A STREAM frame without a length field may leave a byte or two unused.
  if (first == nullptr || first->data_len + 2 < TxpSender::kMdpl) return state.SkipWithError("set-up failed");
  const size_t len = first->data_len;
  state.counters["datagram"] = static_cast<double>(len);
  for (auto _ : state)
    if (tx.send() == nullptr) return state.SkipWithError("datagram refused");
  count(state, len);
}

void protect_qtx(benchmark::State &state) {
  Sender tx(KRVN_QRL_SUITE_AES128GCM, TxpSender::kMdpl);
  if (!tx.ok() || tx.send() == nullptr) return state.SkipWithError("set-up failed");
  for (auto _ : state)
    if (tx.send() == nullptr) return state.SkipWithError("packet refused");
  count(state, TxpSender::kMdpl);
}

void register_all() {
  benchmark::RegisterBenchmark("generate/txp/AES-128-GCM", generate_txp);
  benchmark::RegisterBenchmark("protect/qtx/AES-128-GCM", protect_qtx);
}

}  // namespace

int main(int argc, char **argv) { return qbench::run_interleaved(argc, argv, register_all); }
