"""What the generators share: their files are made in memory first, so that
--check can compare them with the tree and leave it untouched."""
import contextlib
import io
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent.parent


class Outputs:
    def __init__(self, generator):
        self.generator = generator
        self.files = {}

    def add(self, path, text):
        self.files[Path(path).resolve()] = text

    @contextlib.contextmanager
    def open(self, path):
        buf = io.StringIO()
        yield buf
        self.add(path, buf.getvalue())

    def finish(self, check):
        """Writes every file, or with check names each one the tree has
        otherwise and returns 1 if there is any."""
        if not check:
            for path, text in self.files.items():
                with open(path, "w") as f:
                    f.write(text)
            return 0
        stale = []
        for path, text in self.files.items():
            try:
                with open(path) as f:
                    same = f.read() == text
            except FileNotFoundError:
                same = False
            if not same:
                stale.append(path)
        for path in stale:
            try:
                shown = path.relative_to(ROOT)
            except ValueError:
                shown = path
            print(f"{shown} is not what {self.generator} makes", file=sys.stderr)
        return 1 if stale else 0


def take_check(argv):
    """Removes --check from argv, so the positional arguments stay where they were."""
    if "--check" in argv:
        argv.remove("--check")
        return True
    return False
