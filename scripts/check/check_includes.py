#!/usr/bin/env python3
"""Every #include in the tree must name a standard header, one of ours, or,
by folder, a header the folder may use: the stand-ins are built over POSIX;
tests and benchmarks may use the test frameworks (Valgrind's client
requests among them) and the independent reference libraries. Quoted
includes run only down the layers (LAYERS, MAY_INCLUDE): an include
against an arrow of the table fails. Public
headers (include/korvane/, include/quorix/), the interface headers and
the system's SDK (platform/sdk/) are what a program gets, so they reach
nothing outside the table. A header under crypto/<module>/ is that
module's own (module_private_reach): what other modules need of it lives
in include/internal/.

usage: check_includes.py [TREE]   (default: this repository)"""
import re
import sys
from pathlib import Path

STD_CXX = set("""algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv chrono
cinttypes climits clocale cmath codecvt compare complex concepts condition_variable coroutine csetjmp csignal
cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque exception execution filesystem
format forward_list fstream functional future initializer_list iomanip ios iosfwd iostream istream iterator latch
limits list locale map memory memory_resource mutex new numbers numeric optional ostream queue random ranges ratio
regex scoped_allocator semaphore set shared_mutex source_location span sstream stack stdexcept stop_token streambuf
string string_view syncstream system_error thread tuple type_traits typeindex typeinfo unordered_map unordered_set
utility valarray variant vector version""".split())
STD_C = set("""assert.h ctype.h errno.h fenv.h float.h inttypes.h iso646.h limits.h locale.h math.h setjmp.h
signal.h stdalign.h stdarg.h stdatomic.h stdbool.h stddef.h stdint.h stdio.h stdlib.h string.h tgmath.h time.h
uchar.h wchar.h wctype.h""".split())
POSIX = set("""dlfcn.h link.h elf.h pthread.h unistd.h fcntl.h sys/types.h sys/stat.h sys/time.h sys/socket.h
sys/select.h netinet/in.h netinet/tcp.h arpa/inet.h netdb.h poll.h dirent.h time.h sched.h
sanitizer/asan_interface.h sanitizer/lsan_interface.h sys/random.h sys/ioctl.h sys/auxv.h""".split())
# The compiler's own x86 intrinsics, for the toolkit's host vector code in
# its x86_64/ folders, which only that host compiles.
COMPILER_X86 = {"immintrin.h"}
TEST_LIBS = re.compile(r"^(gtest/|gmock/|benchmark/|nettle/|gmp\.h|sodium\.h|sodium/|gnutls/(gnutls|abstract|x509|x509-ext|crypto)\.h|valgrind/memcheck\.h)")

ROOT = Path(__file__).resolve().parent.parent.parent
SDK = "platform/sdk"

# The layers, from the bottom, by folder: the platform stand-ins (the SDK a
# program includes is a layer of its own), the runtime layer (the only code
# that talks to the platform), the toolkit with its public headers, the
# providers, TLS and QUIC, and the library's shell. The library's own public
# numbers (tags, slots) and the interface headers are layers of their own.
# A folder matches the first layer that names it.
LAYERS = {
    "sdk": (SDK,),
    "platform": ("platform",),
    "runtime": ("runtime",),
    "toolkit": ("crypto", "include/internal"),
    "public": ("include/korvane",),
    "numbers": ("include/quorix",),
    "interfaces": ("include/interfaces", "include/inline4", "include/proto"),
    "providers": ("providers",),
    "ssl": ("ssl",),
    "frame": ("frame",),
}
# Which layer may include which. Public headers include only public headers;
# folders not named here (tests, benchmarks, fuzz targets, examples,
# scripts) may include anything of ours.
BELOW_PROVIDERS = ("providers", "toolkit", "public", "runtime")
PLATFORM = ("platform", "sdk")
MAY_INCLUDE = {
    "sdk": PLATFORM,
    "platform": PLATFORM,
    "runtime": ("runtime", "numbers") + PLATFORM,
    "toolkit": ("toolkit", "public", "runtime"),
    "public": ("public",),
    "numbers": ("numbers", "public"),
    "interfaces": ("interfaces", "numbers", "public", "sdk"),
    "providers": BELOW_PROVIDERS,
    "ssl": ("ssl",) + BELOW_PROVIDERS,
    "frame": ("frame", "ssl", "numbers") + PLATFORM + BELOW_PROVIDERS,
}
# What a program gets: these layers reach nothing outside the table either.
CLOSED = ("sdk", "public", "numbers", "interfaces")
# The layers above the runtime that reach it only through its one header;
# the shell also uses the registry and the bases directly.
RUNTIME_HEADER = "runtime/runtime.h"
THROUGH_RUNTIME_HEADER = ("toolkit", "providers", "ssl")
INC = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def allowed_system(path, name):
    parts = path.relative_to(ROOT).parts
    top = parts[0]
    if name in STD_CXX or name in STD_C:
        return True
    if top == "platform" and name in POSIX:
        return True
    if top == "crypto" and "x86_64" in parts[:-1] and name in COMPILER_X86:
        return True
    if top in ("tests", "bench") and (TEST_LIBS.match(name) or name in POSIX):
        return True
    return False


def layer_of(path):
    rel = path.relative_to(ROOT).as_posix()
    for layer, folders in LAYERS.items():
        if any(rel == f or rel.startswith(f + "/") for f in folders):
            return layer
    return None


def resolve(p, name):
    """The file a quoted include names: beside the including file, then on
    the include path (the tree, include/, the SDK, tests/)."""
    for base in (p.parent, ROOT, ROOT / "include", ROOT / SDK, ROOT / "tests"):
        if (base / name).exists():
            return (base / name).resolve()
    return None


# A module's own headers: those under crypto/<module>/ (the core's are the
# headers directly under crypto/). The module's files include them, and
# the tests and benchmarks, which look inside the modules they measure.
PRIVATE_ROOT = "crypto"
MAY_LOOK_INSIDE = ("tests", "bench")


def module_of(rel):
    parts = rel.split("/")
    if parts[0] != PRIVATE_ROOT:
        return None
    return PRIVATE_ROOT + "/" + parts[1] if len(parts) > 2 else PRIVATE_ROOT


def module_private_reach(p, target):
    """The report for a module's own header included from outside it, else
    None."""
    if not target.is_relative_to(ROOT):
        return None
    rel = p.relative_to(ROOT).as_posix()
    owner = module_of(target.relative_to(ROOT).as_posix())
    if owner is None or rel.split("/")[0] in MAY_LOOK_INSIDE or module_of(rel) == owner:
        return None
    return f"{rel}: \"{target.relative_to(ROOT).as_posix()}\" is {owner}/'s own header"


def main():
    global ROOT
    if len(sys.argv) > 1:
        ROOT = Path(sys.argv[1]).resolve()
    bad = []
    files = sorted(p for ext in ("*.h", "*.hh", "*.c", "*.cc", "*.inc") for p in ROOT.rglob(ext))
    files = [p for p in files if not any(part.startswith("build") or part.startswith(".") for part in p.relative_to(ROOT).parts)]
    if ROOT == Path(__file__).resolve().parent.parent.parent:
        # fixtures are trees of their own (a trees/ folder in the tests),
        # checked by their own tests
        files = [p for p in files if not (p.relative_to(ROOT).parts[0] == "tests"
                                          and "trees" in p.relative_to(ROOT).parts[1:-1])]
    for p in files:
        layer = layer_of(p)
        for kind, name in INC.findall(p.read_text(errors="replace")):
            if kind == '"':
                target = resolve(p, name)
                if target is None:
                    bad.append(f"{p.relative_to(ROOT)}: \"{name}\" is not one of ours")
                    continue
                # An arrow against the layers is the more telling report.
                reached = layer_of(target) if target.is_relative_to(ROOT) else None
                if layer is not None and reached is not None and reached not in MAY_INCLUDE[layer]:
                    bad.append(f"{p.relative_to(ROOT)}: \"{name}\": {layer} may not include {reached}")
                elif (layer in THROUGH_RUNTIME_HEADER and reached == "runtime"
                      and target != (ROOT / RUNTIME_HEADER).resolve()):
                    bad.append(f"{p.relative_to(ROOT)}: \"{name}\": {layer} reaches the runtime only through {RUNTIME_HEADER}")
                elif layer in CLOSED and reached is None:
                    bad.append(f"{p.relative_to(ROOT)}: \"{name}\" is not a header a program gets")
                elif (private := module_private_reach(p, target)) is not None:
                    bad.append(private)
            elif not allowed_system(p, name):
                bad.append(f"{p.relative_to(ROOT)}: <{name}> is not allowed here")
    for b in bad:
        print(b)
    print(f"{len(files)} files checked, {len(bad)} bad includes")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
