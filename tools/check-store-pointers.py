#!/usr/bin/env python3
"""Rejects a plain pointer or reference to a store object kept past the event that handed it over.

A save frees a deleted object that no ObjectHandle holds, so a class member, a container element
or a hash key typed as `TODOItem*` (or any other object type of the store) dangles as soon as its
object is deleted and saved. Above the model such a place holds an ObjectHandle, the object's URI
or its server id instead.

The store's object types are read from the model: ManagedObject and every class deriving from it,
directly or through another such class. The check reads the headers and source files of the given
folders and looks at every declaration made directly in a class or struct body, including type
aliases, and at every variable and alias declared at namespace scope. Function parameters and
return types, callback signatures and local variables are not members and pass.

Two kinds of members pass because of what holds them, read from the whole tree given:
- A value that lives within one call: a struct (or a type alias) with no base class that nothing
  keeps. It is kept when a member of a kept class, or a variable at namespace scope, names it, or
  when it is made on the heap (`new`, `make_shared`, `make_unique`, a smart pointer of it). A
  class with a base class (every QObject) is always kept: it may live anywhere.
- A job over a read-only snapshot: a class that holds its own `std::shared_ptr<const ObjectContext>`
  (or an alias of it) may keep `const` pointers; the objects of that snapshot live as long as it.
Lambdas run later are outside the check's reach.

Usage: check-store-pointers.py --model <model folder> [--model ...] <file or folder>...
Prints "file:line: ..." for each rejected place and exits with 1 when there is one.
"""

import argparse
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp")


def strip_comments_and_strings(text):
    """The text with comments and literals blanked (newlines kept)."""
    out = []
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            out.append(" " * (end - i))
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
        elif c == '"' or c == "'":
            raw = re.match(r'R"([^(]*)\(', text[i - 1:i + 20]) if i > 0 and text[i - 1] == "R" else None
            if raw:
                close = ")" + raw.group(1) + '"'
                end = text.find(close, i)
                end = n if end < 0 else end + len(close)
            else:
                end = i + 1
                while end < n and text[end] != c and text[end] != "\n":
                    end += 2 if text[end] == "\\" else 1
                end = min(end + 1, n)
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
        else:
            out.append(c)
            i += 1
    return "".join(out)


def entity_types(model_folders):
    """ManagedObject and every class of the model folders deriving from it, at any depth."""
    bases = {}
    declaration = re.compile(r"\b(?:class|struct)\s+(\w+)\s*(?:final\s*)?:\s*([^{;]*)\{")
    for folder in model_folders:
        for root, _, files in os.walk(folder):
            for name in files:
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                with open(os.path.join(root, name), encoding="utf-8") as f:
                    code = strip_comments_and_strings(f.read())
                for match in declaration.finditer(code):
                    parents = re.findall(r"(?:public|protected|private)?\s*([\w:]+)", match.group(2))
                    bases.setdefault(match.group(1), set()).update(p.split("::")[-1] for p in parents)
    types = {"ManagedObject"}
    grown = True
    while grown:
        grown = False
        for name, parents in bases.items():
            if name not in types and parents & types:
                types.add(name)
                grown = True
    return types


def depth0(text, opening, closing):
    """The text with everything inside the given brackets blanked."""
    out = []
    depth = 0
    for c in text:
        if c in opening:
            depth += 1
            out.append(c if depth == 1 else " ")
        elif c in closing:
            depth = max(0, depth - 1)
            out.append(c if depth == 0 else " ")
        else:
            out.append(c if depth == 0 else " ")
    return "".join(out)


def without_templates(text):
    """Blanks what angle brackets hold, roughly: enough to tell a function from a member."""
    return depth0(text, "<", ">")


def blank_callbacks(text):
    """Blanks the signature of each std::function: a callback's parameters and result are no member."""
    out = list(text)
    for match in re.finditer(r"\bstd::function\s*<", text):
        depth = 0
        for i in range(match.end() - 1, len(text)):
            depth += {"<": 1, ">": -1}.get(text[i], 0)
            if depth == 0:
                break
            if i >= match.end():
                out[i] = " " if text[i] != "\n" else "\n"
    return "".join(out)


HEAP_USE = re.compile(
    r"\bnew\s+(?:const\s+)?([\w:]+)"
    r"|\b(?:make_shared|make_unique|shared_ptr|unique_ptr|QSharedPointer|QScopedPointer)\s*<\s*(?:const\s+)?([\w:]+)")
SNAPSHOT = re.compile(r"\bshared_ptr\s*<\s*const\s+ObjectContext\s*>")


def names_in(text):
    """The names a declaration's type is written with, qualified as written ("PollingStream::Page")."""
    return re.findall(r"[A-Za-z_]\w*(?:\s*::\s*[A-Za-z_]\w*)*", text)


def enclosing(name):
    """"A::B::C", then "A::B", then "A"."""
    parts = name.split("::")
    return ["::".join(parts[:n]) for n in range(len(parts), 0, -1)]


class Checker:
    def __init__(self, types):
        self.types = types
        alternatives = "|".join(sorted(types, key=len, reverse=True))
        self.pointer = re.compile(r"(\bconst\s+)?\b(?:%s)\b\s*(?:const\s*)?[*&]" % alternatives)
        # Places found, judged once the whole tree is read: (message, owning class, alias, const).
        # Classes and aliases go by their names qualified with the classes around them.
        self.found = []
        # Member types: (owning class, "" when unnamed, None at namespace scope; the names the type
        # is written with; the type).
        self.member_uses = []
        self.aliases = {}  # alias: (the class it is declared in, the names its type is written with)
        self.snapshot_aliases = set()
        self.classes = set()
        self.with_base = set()
        self.heap_names = set()  # types made on the heap or held by a smart pointer: (name, context)
        self.problems = []

    def check_statement(self, path, text, start, line_of, owner):
        """`text` is one declaration made directly in a class body (owner: the class's name, "" for an
        unnamed one) or at namespace scope (owner None), starting at offset `start`."""
        statement = re.sub(r"\bQ_[A-Z_]+\s*\([^()]*(?:\([^()]*\)[^()]*)*\)", lambda m: " " * len(m.group(0)), text)
        statement = re.sub(r"\b(?:Q_OBJECT|Q_GADGET)\b", lambda m: " " * len(m.group(0)), statement)
        statement = re.sub(r"\b(?:public|protected|private)\s*(?:Q_SLOTS|slots)?\s*:|\b(?:Q_SIGNALS|signals)\s*:",
                           lambda m: " " * len(m.group(0)), statement)
        if re.match(r"\s*(?:friend|static_assert|template)\b", statement):
            return
        if owner is None and re.match(r"\s*(?:using\s+namespace|namespace|extern\s+\"|class|struct|union|enum)\b",
                                      statement):
            return
        is_alias = re.match(r"\s*using\s+(\w+)\s*=", statement)
        # The type of a member: what comes before its initializer (`= ...` or `{...}`).
        cut = len(statement)
        for mark in ("=", "{"):
            position = depth0(without_templates(statement), "(", ")").find(mark)
            if position >= 0 and not is_alias:
                cut = min(cut, position)
        declared = statement[:cut]
        if statement.lstrip().startswith("using"):
            if not is_alias:
                return
            equals = statement.find("=")
            declared = " " * (equals + 1) + statement[equals + 1:]
        # A function declaration: parentheses outside any template argument list.
        elif "(" in without_templates(declared):
            return
        visible = depth0(blank_callbacks(declared), "(", ")")
        alias = None
        if is_alias:
            alias = owner + "::" + is_alias.group(1) if owner else is_alias.group(1)
            self.aliases[alias] = (owner, names_in(visible))
            if SNAPSHOT.search(visible):
                self.snapshot_aliases.add(alias)
        else:
            self.member_uses.append((owner, names_in(visible), visible))
        lines = set()
        for match in self.pointer.finditer(visible):
            line = line_of(start + match.start())
            if line in lines:
                continue
            lines.add(line)
            where = "a type alias" if is_alias else "a member" if owner is not None else "a variable at namespace scope"
            message = ("%s:%d: plain pointer or reference to a store object kept in %s (%s); hold an "
                       "ObjectHandle, its URI or its server id" % (path, line, where, " ".join(declared.split())))
            is_const = bool(match.group(1)) or bool(re.search(r"\bconst\s*[*&]", match.group(0)))
            self.found.append((message, owner, alias, is_const))

    def check_file(self, path):
        with open(path, encoding="utf-8") as f:
            source = f.read()
        code = strip_comments_and_strings(source)
        # Preprocessor lines (with their continuations) are no statements.
        code = re.sub(r"(?m)^[ \t]*#(?:[^\n]*\\\n)*[^\n]*", lambda m: re.sub(r"[^\n]", " ", m.group(0)), code)
        # Where a type is made on the heap, read with the class whose code makes it.
        heap_at = {match.start(): match.group(1) or match.group(2) for match in HEAP_USE.finditer(code)}
        newlines = [i for i, c in enumerate(code) if c == "\n"]

        def line_of(offset):
            low, high = 0, len(newlines)
            while low < high:
                middle = (low + high) // 2
                if newlines[middle] < offset:
                    low = middle + 1
                else:
                    high = middle
            return low + 1

        # Scopes: ("class", name) (members are checked), "enum", ("block", the class whose code it is)
        # (function bodies, initializers), "namespace" (variables are checked). A statement gathers
        # the text since the last `;`, `{` or `}` of its scope.
        scopes = [("namespace", None)]
        statement_start = 0
        kept = []  # statements that opened a brace initializer, waiting for their `;`
        i = 0
        while i < len(code):
            c = code[i]
            kind = scopes[-1][0]
            if i in heap_at:
                self.heap_names.add((heap_at[i], scopes[-1][1] if kind in ("class", "block") else None))
            if c == "{":
                header = code[statement_start:i]
                plain = depth0(without_templates(header), "(", ")")
                if kind in ("class", "namespace") and "(" not in plain and "=" not in plain \
                        and not re.search(r"\b(?:class|struct|union|enum|namespace|extern)\b", header):
                    # A member or variable with a brace initializer: its statement ends at the `;` after it.
                    kept.append((statement_start, len(scopes)))
                    scopes.append(("block", scopes[-1][1]))
                elif re.search(r"\benum\b", header) and "(" not in plain:
                    scopes.append(("enum", None))
                elif re.search(r"\b(?:class|struct|union)\b", plain) and "(" not in plain and "=" not in plain:
                    named = re.search(r"\b(?:class|struct|union)\s+(?:alignas\s*\([^)]*\)\s*)?([\w:]+)"
                                      r"\s*(?:final\s*)?(:(?!:))?", plain)
                    name = ""
                    if named:
                        outer = scopes[-1][1] if kind == "class" else None
                        name = outer + "::" + named.group(1) if outer else named.group(1)
                        self.classes.add(name)
                        if named.group(2):
                            self.with_base.add(name)
                    scopes.append(("class", name))
                elif re.search(r"\bnamespace\b|\bextern\s*(?:\"C\"\s*)?$", header):
                    scopes.append(("namespace", None))
                elif kind in ("class", "block"):
                    scopes.append(("block", scopes[-1][1]))
                else:
                    # A function defined at namespace scope: the code of the class it is qualified with.
                    method = re.search(r"([A-Za-z_][\w:]*)::~?\w+\s*\(\s*\)", plain)
                    scopes.append(("block", method.group(1) if method else None))
                statement_start = i + 1
            elif c == "}":
                if len(scopes) > 1:
                    scopes.pop()
                if kept and kept[-1][1] == len(scopes):
                    statement_start = kept.pop()[0]
                else:
                    statement_start = i + 1
            elif c == ";":
                if kind in ("class", "namespace"):
                    self.check_statement(path, code[statement_start:i], statement_start, line_of, scopes[-1][1])
                statement_start = i + 1
            elif c == ":" and kind == "class":
                # An access label ends what came before it.
                before = code[statement_start:i]
                if re.search(r"\b(?:public|protected|private|Q_SIGNALS|signals|Q_SLOTS|slots)\s*$", before) \
                        and not code.startswith("::", i) and code[i - 1] != ":":
                    statement_start = i + 1
            i += 1

    def resolve(self, name, context):
        """The classes and aliases a name written inside `context` may stand for."""
        name = re.sub(r"\s+", "", name)
        known = self.classes | set(self.aliases)
        for scope in enclosing(context) if context else []:
            if scope + "::" + name in known:
                return {scope + "::" + name}
        for written in (name, name.split("::")[-1]):
            found = {n for n in known if n == written or n.endswith("::" + written)}
            if found:
                return found
        return set()

    def judge(self):
        """The places found that nothing makes safe, after reading every file."""
        kept = set()
        for name, context in self.heap_names:
            kept |= self.resolve(name, context)
        grown = True
        while grown:
            grown = False
            for owner, names, _ in self.member_uses:
                if owner is None or owner == "" or owner in self.with_base or owner in kept:
                    for name in names:
                        more = self.resolve(name, owner) - kept
                        if more:
                            kept |= more
                            grown = True
            for alias, (context, names) in self.aliases.items():
                if alias in kept:
                    for name in names:
                        more = self.resolve(name, context) - kept
                        if more:
                            kept |= more
                            grown = True
        owns_snapshot = set()
        for owner, names, declared in self.member_uses:
            if owner and (SNAPSHOT.search(declared)
                          or any(self.resolve(name, owner) & self.snapshot_aliases for name in names)):
                owns_snapshot.add(owner)
        for message, owner, alias, is_const in self.found:
            if alias is not None:
                if alias not in kept:
                    continue
            elif owner and owner not in self.with_base:
                if owner not in kept:
                    continue
                if is_const and owner in owns_snapshot:
                    continue
            self.problems.append(message)


def source_files(paths):
    for path in paths:
        if os.path.isfile(path):
            yield path
            continue
        for root, _, files in os.walk(path):
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.join(root, name)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--model", action="append", required=True, help="folder declaring the store's types")
    parser.add_argument("paths", nargs="+", help="files or folders to check")
    arguments = parser.parse_args()
    types = entity_types(arguments.model)
    checker = Checker(types)
    files = sorted(set(source_files(arguments.paths)))
    for path in files:
        checker.check_file(path)
    checker.judge()
    for problem in checker.problems:
        print(problem)
    if checker.problems:
        print("%d place(s) keep a plain pointer to a store object (types: %s)"
              % (len(checker.problems), ", ".join(sorted(types))))
        return 1
    print("%d files hold no plain pointer to a store object (types: %s)" % (len(files), ", ".join(sorted(types))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
