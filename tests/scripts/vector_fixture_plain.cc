// An ordinary file of the vector-code fixtures. Built for the baseline
// processor it holds no vector instruction; built with the unit (as the
// whole library once was) its local function uses it, and the check must
// refuse that although the vector file has a function of the same name.
typedef unsigned int fixture_v4 __attribute__((vector_size(16)));

namespace {
__attribute__((noinline)) fixture_v4 twice(fixture_v4 v) { return v + v + v - v; }
}  // namespace

extern "C" void fixture_plain_sum(fixture_v4 *v) { *v = twice(*v); }
