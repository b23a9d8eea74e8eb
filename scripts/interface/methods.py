"""The bindings' instrument methods: one per function of the header's
"Instrument functions" section, written from its prototype by rule and from
its row in methods.json (the documentation, and the few exceptions).

A prototype takes the handle, then the arguments the method takes, then
what it fills, which gives the method's result:

  nothing             OK only: the method returns nothing
  int32_t*            the integer (a bool where the row says so)
  a record pointer    the record
  char*               the reply text
  float*, float*      the TecReading of the two readings

A row of methods.json, by the C name:

  "python", "csharp"  the documentation, its lines separated by "\\n"
                      (C#: the lines after "/// ")
  "name"              the method's name in snake case where the C name's
                      words do not give it ("system_open" for TARNO_Open;
                      C# joins the same words: SystemOpen)
  "python_bool",      true: the integer argument, or the integer filled,
  "csharp_bool"       is a bool in that binding (1 true, 0 false)
"""

from __future__ import annotations

import re
from typing import Dict, List, NamedTuple, Tuple

from model import Function, Parameter, snake

TEXT_QUERY = "char*"
TEC_PAIR = ("float*", "float*")


class Method(NamedTuple):
    function: Function
    words: Tuple[str, ...]  # lower case: "get", "ip", "address"
    arguments: Tuple[Parameter, ...]  # after the handle, before what it fills
    result: str  # "ok", "int", "record", "text", "tec"
    filled: Tuple[Parameter, ...]
    row: Dict[str, object]

    @property
    def python_name(self) -> str:
        return "_".join(self.words)

    @property
    def csharp_name(self) -> str:
        return "".join(w.capitalize() for w in self.words)

    def bool_in(self, binding: str) -> bool:
        return bool(self.row.get(binding + "_bool"))

    def doc(self, binding: str) -> List[str]:
        text = self.row.get(binding)
        if not isinstance(text, str) or not text:
            raise SystemExit("methods.json: %s has no %s documentation" % (self.function.name, binding))
        return text.split("\n")


def name_words(c_name: str) -> Tuple[str, ...]:
    """TARNO_GetIPAddress -> get ip address, TARNO_TEC_Laser -> tec laser."""
    bare = c_name[len("TARNO_"):] if c_name.startswith("TARNO_") else c_name
    parts = [re.split(r"(?<=[a-z0-9])(?=[A-Z])|(?<=[A-Z])(?=[A-Z][a-z])", p) for p in bare.split("_")]
    return tuple(w.lower() for part in parts for w in part if w)


def read_methods(functions: List[Function], table: Dict[str, Dict[str, object]]) -> List[Method]:
    """The methods of the functions, in the header's order; stops at a
    function without a row, a row without a function, or a prototype that
    fits no rule."""
    names = [f.name for f in functions]
    missing = [n for n in names if n not in table]
    if missing:
        raise SystemExit("methods.json has no row for %s" % ", ".join(missing))
    unknown = sorted(set(table) - set(names))
    if unknown:
        raise SystemExit("methods.json: %s is not in the header's instrument functions" % ", ".join(unknown))
    methods = []
    for f in functions:
        row = table[f.name]
        if f.result != "int32_t" or not f.parameters or f.parameters[0].c_type != "TARNO_HANDLE":
            raise SystemExit("%s: an instrument function takes the handle first and returns int32_t" % f.name)
        rest = f.parameters[1:]
        types = tuple(p.c_type for p in rest)
        if types[-2:] == TEC_PAIR:
            result, count = "tec", 2
        elif types[-1:] == ("int32_t*",):
            result, count = "int", 1
        elif types[-1:] == (TEXT_QUERY,):
            result, count = "text", 1
        elif types and re.fullmatch(r"\w+Record\*", types[-1]):
            result, count = "record", 1
        else:
            result, count = "ok", 0
        arguments, filled = rest[: len(rest) - count], rest[len(rest) - count:]
        for p in arguments:
            if p.c_type.endswith("*") and not re.fullmatch(r"const (char|\w+Params)\*", p.c_type):
                raise SystemExit("%s: no rule for the parameter %s %s" % (f.name, p.c_type, p.name))
        name = row.get("name")
        words = tuple(str(name).split("_")) if name else name_words(f.name)
        method = Method(f, words, arguments, result, filled, row)
        for binding in ("python", "csharp"):
            if method.bool_in(binding):
                ints = [p for p in arguments if p.c_type == "int32_t"]
                if not (result == "int" and not ints) and not (result == "ok" and len(ints) == 1):
                    raise SystemExit("%s: %s_bool needs one integer argument or an integer result" % (
                        f.name, binding))
        methods.append(method)
    return methods


def record_of(parameter: Parameter) -> str:
    return re.sub(r"^const |\*$", "", parameter.c_type)


# Python ------------------------------------------------------------------

PY_ANNOTATION = {"int32_t": "int", "uint32_t": "int", "float": "float", "const char*": "str"}


def py_annotation(parameter: Parameter) -> str:
    return PY_ANNOTATION.get(parameter.c_type) or record_of(parameter)


def py_argument(method: Method, parameter: Parameter) -> str:
    """The expression that checks the argument and passes it to the library."""
    name = snake(parameter.name)
    if parameter.c_type == "int32_t":
        return '_int(%s, "%s")' % (name, name)
    if parameter.c_type == "uint32_t":
        return '_int(%s, "%s", 0, (1 << 32) - 1)' % (name, name)
    if parameter.c_type == "float":
        return '_float(%s, "%s")' % (name, name)
    if parameter.c_type == "const char*":
        # A query's refusal does not hold the text; a setting's does.
        check = "text_argument" if method.result == "text" else "_command_text"
        return '%s(%s, "%s")' % (check, name, name)
    return "ctypes.byref(_params(%s, %s))" % (name, record_of(parameter))


def py_method(method: Method) -> List[str]:
    f = method.function
    signature = ["self"] + ["%s: %s" % (snake(p.name), py_annotation(p)) for p in method.arguments]
    passed = ['"%s"' % f.name] + [py_argument(method, p) for p in method.arguments]
    if method.result == "int":
        returns, call = ("bool", "self._int32(%s) == 1") if method.bool_in("python") else ("int", "self._int32(%s)")
    elif method.result == "record":
        record = record_of(method.filled[0])
        passed[1:1] = ["_cdefs.%s" % record, "%s.from_c" % record]
        returns, call = record, "self._record(%s)"
    elif method.result == "text":
        returns, call = "str", "self._text(%s)"
    elif method.result == "tec":
        returns, call = "TecReading", "self._tec(%s)"
    else:
        returns, call = "None", "self._call(%s)"
    doc = method.doc("python")
    doc = ['"""' + doc[0]] + ["        " + line for line in doc[1:]]
    doc[-1] += '"""'
    body = call % ", ".join(passed)
    return [
        "",
        "    def %s(%s) -> %s:" % (method.python_name, ", ".join(signature), returns),
        *["        " + line if i == 0 else line for i, line in enumerate(doc)],
        "        " + (body if returns == "None" else "return " + body),
    ]


def python_methods(methods: List[Method]) -> List[str]:
    lines: List[str] = []
    for method in methods:
        lines += py_method(method)
    return lines


# C# ----------------------------------------------------------------------

CS_TYPE = {"int32_t": "int", "uint32_t": "uint", "float": "float", "const char*": "string"}
CS_KEYWORDS = {"params": "parameters"}


def cs_name(parameter: Parameter) -> str:
    return CS_KEYWORDS.get(parameter.name, parameter.name)


def cs_type(method: Method, parameter: Parameter) -> str:
    if parameter.c_type == "int32_t" and method.bool_in("csharp"):
        return "bool"
    return CS_TYPE.get(parameter.c_type) or record_of(parameter)


def cs_returns(method: Method) -> str:
    if method.result == "int":
        return "bool" if method.bool_in("csharp") else "int"
    return {"ok": "void", "text": "string", "tec": "TecReading"}.get(method.result) or record_of(method.filled[0])


def cs_signature(method: Method) -> List[str]:
    return ["%s %s" % (cs_type(method, p), cs_name(p)) for p in method.arguments]


def cs_method(method: Method) -> List[str]:
    f = method.function
    prepare: List[str] = []
    passed = ["Handle"]
    for p in method.arguments:
        name = cs_name(p)
        if p.c_type == "const char*":
            prepare.append("AnsiText.CheckArgument(%s, nameof(%s));" % (name, name))
            passed.append(name)
        elif p.c_type.endswith("*"):
            prepare.append("var native = NotNull(%s).ToNative();" % name)
            passed.append("ref native")
        elif cs_type(method, p) == "bool":
            passed.append("%s ? 1 : 0" % name)
        else:
            passed.append(name)
    names = [p.name for p in method.filled]
    finish: List[str] = []
    if method.result == "int":
        prepare.append("int %s;" % names[0])
        finish.append("return %s;" % (names[0] + " == 1" if method.bool_in("csharp") else names[0]))
    elif method.result == "record":
        record = record_of(method.filled[0])
        prepare.append("NativeMethods.%s %s;" % (record, names[0]))
        finish.append("return new %s(%s);" % (record, names[0]))
    elif method.result == "text":
        prepare.append("var %s = new byte[NativeMethods.TextCapacity];" % names[0])
        finish.append("return AnsiText.FromBytes(%s);" % names[0])
    elif method.result == "tec":
        prepare.append("float %s;" % ", ".join(names))
        finish.append("return new TecReading(%s);" % ", ".join(names))
    passed += [n if method.result == "text" else "out " + n for n in names]
    call = 'Check(NativeMethods.%s(%s), "%s");' % (f.name, ", ".join(passed), f.name)
    return [
        *["        /// " + line for line in method.doc("csharp")],
        "        public %s %s(%s)" % (cs_returns(method), method.csharp_name, ", ".join(cs_signature(method))),
        "        {",
        *["            " + line for line in prepare + [call] + finish],
        "        }",
    ]


def cs_async_method(method: Method) -> List[str]:
    returns = cs_returns(method)
    task = "Task" if returns == "void" else "Task<%s>" % returns
    token = "CancellationToken cancellationToken = default(CancellationToken)"
    name = method.csharp_name
    return [
        '        /// <summary><see cref="%s"/> on the thread pool; the token cancels it '
        '(see <see cref="Instrument"/>).</summary>' % name,
        "        public %s %sAsync(%s) =>" % (task, name, ", ".join(cs_signature(method) + [token])),
        "            RunAsync(() => %s(%s), cancellationToken);" % (name, ", ".join(cs_name(p) for p in method.arguments)),
    ]


def cs_methods(methods: List[Method], form: str) -> List[str]:
    write = cs_async_method if form == "async" else cs_method
    body = ["    public sealed partial class Instrument", "    {"]
    for i, method in enumerate(methods):
        body += ([""] if i else []) + write(method)
    return body + ["    }"]
