// The vector file of the vector-code fixtures: its functions may use the
// unit, as the capability word guards their callers.
typedef unsigned int fixture_v4 __attribute__((vector_size(16)));

namespace {
// A local function of the vector file: it counts as the file's own.
__attribute__((noinline)) fixture_v4 twice(fixture_v4 v) { return v + v; }
}  // namespace

extern "C" void fixture_vector_double(fixture_v4 *v) { *v = twice(*v); }
