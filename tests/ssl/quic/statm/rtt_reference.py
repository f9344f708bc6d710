#!/usr/bin/env python3
"""RFC 9002 appendix A.7 (UpdateRtt) over the sample sequence of
tests/vectors/ssl/quic/rtt_samples.txt, as an independent reference for the
round-trip estimates.

Each case of the file is one step: Sample (latest_rtt, nanoseconds; 0 takes
the previous one again) and AckDelay, already limited by the caller, then
the state after the step. The reference differs from the appendix only
where 64-bit nanoseconds force it: sums and products stop at 2^64 - 1, and
the fractions 3/4, 1/4, 7/8 and 1/8 are taken as one floor division of the
weighted sum.

  rtt_reference.py FILE           check every expected value; exit 1 on a difference
  rtt_reference.py --write FILE   rewrite the expected values from the reference
"""
import sys

MAX = 2**64 - 1
KEYS = ("Smoothed", "Variance", "Min", "Latest")


def sat(v):
    return MAX if v > MAX else v


class Rtt:
    def __init__(self):
        # A.4: kInitialRtt = 333 ms
        self.smoothed_rtt = 333_000_000
        self.rttvar = 333_000_000 // 2
        self.min_rtt = MAX
        self.latest_rtt = 0
        self.first_rtt_sample = False

    def update_rtt(self, ack_delay):
        if not self.first_rtt_sample:
            self.min_rtt = self.latest_rtt
            self.smoothed_rtt = self.latest_rtt
            self.rttvar = self.latest_rtt // 2
            self.first_rtt_sample = True
            return
        # min_rtt ignores acknowledgment delay.
        self.min_rtt = min(self.min_rtt, self.latest_rtt)
        # Adjust for acknowledgment delay if plausible.
        adjusted_rtt = self.latest_rtt
        if self.latest_rtt >= sat(self.min_rtt + ack_delay):
            adjusted_rtt = self.latest_rtt - ack_delay
        self.rttvar = sat(sat(3 * self.rttvar) + abs(self.smoothed_rtt - adjusted_rtt)) // 4
        self.smoothed_rtt = sat(sat(7 * self.smoothed_rtt) + adjusted_rtt) // 8


def read_blocks(path):
    blocks, cur = [], []
    for line in open(path):
        s = line.strip()
        if not s:
            if cur:
                blocks.append(cur)
            cur = []
            continue
        cur.append(line.rstrip("\n"))
    if cur:
        blocks.append(cur)
    return blocks


def fields(block):
    out = {}
    for line in block:
        if line.lstrip().startswith("#") or "=" not in line:
            continue
        k, v = line.split("=", 1)
        out[k.strip()] = int(v.strip(), 0)
    return out


def main(argv):
    write = argv[1:2] == ["--write"]
    path = argv[-1]
    rtt = Rtt()
    out, bad, steps = [], 0, 0
    for block in read_blocks(path):
        f = fields(block)
        if "Sample" not in f:
            out.append("\n".join(block))
            continue
        steps += 1
        if f["Sample"] != 0:
            rtt.latest_rtt = f["Sample"]
        rtt.update_rtt(f["AckDelay"])
        got = {"Smoothed": rtt.smoothed_rtt, "Variance": rtt.rttvar, "Min": rtt.min_rtt, "Latest": rtt.latest_rtt}
        for k in KEYS:
            if not write and f.get(k) != got[k]:
                print(f"step {steps}: {k} = {f.get(k)}, reference {got[k]}")
                bad += 1
        kept = [l for l in block if l.split("=", 1)[0].strip() not in KEYS]
        out.append("\n".join(kept + [f"{k} = {got[k]}" for k in KEYS]))
    if steps == 0:
        print("no step read from " + path)
        return 1
    if write:
        open(path, "w").write("\n\n".join(out) + "\n")
        return 0
    print(f"{bad} values differ" if bad else f"{steps} steps agree")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
