"""What the generator reads from include/tarno.h: its prototypes, the
sections they stand in, its records; and the rules that make binding names
from C names."""

from __future__ import annotations

import re
from pathlib import Path
from typing import List, NamedTuple, Tuple

HEADER = Path("include/tarno.h")

# Sections of the header, by their banner.
INSTRUMENT_SECTION = "Instrument functions"
EXTENSION_SECTION = "Extensions"


class Parameter(NamedTuple):
    c_type: str  # blanks folded, "*" to the type: "const char*"
    name: str


class Function(NamedTuple):
    name: str
    result: str
    parameters: Tuple[Parameter, ...]
    section: str


class Field(NamedTuple):
    c_type: str  # int32_t, int64_t, float, char
    name: str
    length: int  # array length, 0 for a scalar


class Record(NamedTuple):
    name: str
    fields: Tuple[Field, ...]
    formats: Tuple[str, ...]  # parameter records: each field's format in the command text


# ---------------------------------------------------------------- reading


def c_type(text: str) -> str:
    return re.sub(r"\s*\*", "*", " ".join(text.split()))


def read_header(text: str) -> Tuple[List[Function], List[Record]]:
    banners = [(m.start(), m.group(1)) for m in re.finditer(r"/\* -+ \*/\n/\* (\S.*?)\s*\*/\n/\* -+ \*/", text)]

    def section_at(offset: int) -> str:
        titles = [title for start, title in banners if start < offset]
        return titles[-1] if titles else ""

    functions = []
    for m in re.finditer(r"^TARNO_API\s+([^;()]+?)\s*TARNO_CALL\s+(\w+)\s*\(([^)]*)\)\s*;", text, re.M):
        parameters = []
        for declaration in m.group(3).split(","):
            declaration = " ".join(declaration.split())
            if declaration in ("", "void"):
                continue
            found = re.fullmatch(r"(.+?)\s*(\w+)", declaration)
            if not found:
                raise SystemExit("cannot read the parameter %r of %s" % (declaration, m.group(2)))
            parameters.append(Parameter(c_type(found.group(1)), found.group(2)))
        functions.append(Function(m.group(2), c_type(m.group(1)), tuple(parameters), section_at(m.start())))
    if len(functions) != len(re.findall(r"^TARNO_API\b", text, re.M)):
        raise SystemExit("%s: a line starting with TARNO_API is not a prototype this script reads" % HEADER)

    records = []
    for m in re.finditer(r"(/\*(?:(?!\*/).)*\*/)\s*typedef struct (\w+) \{(.*?)\} \2;", text, re.S):
        comment, name, body = m.groups()
        fields = []
        for declaration in re.sub(r"/\*.*?\*/", "", body, flags=re.S).split(";")[:-1]:
            kind, names = declaration.split(None, 1)
            for declarator in names.split(","):
                found = re.fullmatch(r"\s*(\w+)\s*(?:\[(\d+)\])?\s*", declarator)
                if not found:
                    raise SystemExit("cannot read the field %r of %s" % (declarator, name))
                fields.append(Field(kind, found.group(1), int(found.group(2) or 0)))
        formats: Tuple[str, ...] = ()
        if name.endswith("Params"):
            # The comment above the record gives its command: "MEASure:QTFScan %.3f,...,%d".
            command = re.search(r'"[\w:]+ ([^"]+)"', comment)
            if not command:
                raise SystemExit("%s: no command text in the comment above it" % name)
            formats = tuple(command.group(1).split(","))
            if len(formats) != len(fields):
                raise SystemExit("%s: %d fields, %d formats in its command" % (name, len(fields), len(formats)))
        records.append(Record(name, tuple(fields), formats))
    if len(records) != len(re.findall(r"\btypedef struct \w+\s*\{", text)):
        raise SystemExit("%s: a record without a comment above it, or one this script cannot read" % HEADER)
    return functions, records


# ---------------------------------------------------------------- names


def words(c_name: str) -> List[str]:
    """auxStatus -> aux Status, P_Pr_CTL -> P Pr CTL, counter_sweep -> counter sweep."""
    return [w for part in c_name.split("_") for w in re.split(r"(?<=[a-z0-9])(?=[A-Z])", part) if w]


def snake(c_name: str) -> str:
    return "_".join(w.lower() for w in words(c_name))


def pascal(c_name: str) -> str:
    return "".join(w[0].upper() + w[1:].lower() for w in words(c_name))


def is_text(field: Field) -> bool:
    return field.c_type == "char"
