"""Finding and loading the shared library."""

from __future__ import annotations

import ctypes
import ctypes.util
import os
import sys
from pathlib import Path
from typing import Any, Callable, List, Optional, Sequence, Tuple

from . import _cdefs
from .errors import TarnoError

LIBRARY_NAME = "TARNO.CommandLibrary"
ENVIRONMENT_VARIABLE = "TARNO_LIBRARY"

PACKAGE_DIR = Path(__file__).resolve().parent
# A source checkout: python/tarno/ inside the repository.
REPOSITORY_DIR = PACKAGE_DIR.parent.parent


class LibraryNotFoundError(TarnoError, OSError):
    """The shared library could not be found or loaded: a TarnoError (code
    -1, function "load_library") and an OSError alike."""

    def __init__(self, message: str) -> None:
        TarnoError.__init__(self, -1, "load_library", (message,))
        self.message = message

    def __reduce__(self) -> Tuple[Any, ...]:
        return (type(self), (self.message,))


def file_names(platform: str = sys.platform) -> List[str]:
    """The library's file names on a platform, in the order they are tried."""
    if platform.startswith("win") or platform == "cygwin":
        return [LIBRARY_NAME + ".dll", "lib" + LIBRARY_NAME + ".dll"]
    if platform == "darwin":
        return ["lib" + LIBRARY_NAME + ".dylib"]
    return ["lib" + LIBRARY_NAME + ".so"]


def _sanitized(build_dir: Path) -> bool:
    """True for a build with sanitizers, whose library needs its runtime preloaded."""
    try:
        cache = (build_dir / "CMakeCache.txt").read_text(errors="replace")
    except OSError:
        return False
    for line in cache.splitlines():
        if line.startswith("TARNO_SANITIZE:"):
            return line.partition("=")[2].strip() != ""
    return False


def build_tree_libraries(repository: Path, names: Sequence[str]) -> List[Path]:
    """Libraries in build/*/ (and one level below, for multi-config builds),
    newest first, leaving out sanitizer builds."""
    build = repository / "build"
    if not build.is_dir():
        return []
    found: List[Path] = []
    for build_dir in sorted(p for p in build.iterdir() if p.is_dir()):
        if _sanitized(build_dir):
            continue
        for name in names:
            found.extend(p for p in [build_dir / name] + sorted(build_dir.glob("*/" + name)) if p.is_file())
    return sorted(found, key=lambda p: p.stat().st_mtime, reverse=True)


def candidates(
    explicit: Optional[str] = None,
    environment: Optional[str] = None,
    repository: Path = REPOSITORY_DIR,
    package_dir: Path = PACKAGE_DIR,
    platform: str = sys.platform,
    find_library: Callable[[str], Optional[str]] = ctypes.util.find_library,
) -> List[str]:
    """Where to look, in order: an explicit path, the environment variable,
    a copy beside the package (a wheel installs one), the build tree, the
    system's library path, then the places beside the package anyway, so
    that a failure names them.

    An explicit path or the environment variable is the only candidate when
    given: asking for one library and silently getting another would hide
    the mistake."""
    if explicit:
        return [explicit]
    if environment:
        return [environment]
    names = file_names(platform)
    beside = [package_dir / name for name in names]
    found = [str(p) for p in beside if p.is_file()]
    found.extend(str(p) for p in build_tree_libraries(repository, names))
    system = find_library(LIBRARY_NAME)
    if system:
        found.append(system)
    found.extend(str(p) for p in beside if not p.is_file())
    return found


def load(path: Optional[str] = None) -> ctypes.CDLL:
    """Loads the library and declares every function's signature."""
    tried = []
    for candidate in candidates(path, os.environ.get(ENVIRONMENT_VARIABLE) or None):
        try:
            library = ctypes.CDLL(candidate)
        except OSError as error:
            tried.append("%s (%s)" % (candidate, error))
            continue
        _cdefs.declare(library)
        return library
    raise LibraryNotFoundError(
        "cannot load the %s library; set %s to its path. Tried: %s"
        % (LIBRARY_NAME, ENVIRONMENT_VARIABLE, "; ".join(tried) or "nothing")
    )
