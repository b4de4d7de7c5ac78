#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets into fuzz/corpus/.

    fuzz/make_seeds.py [path/to/compile]

compile_bytes/: every source of the end-to-end cases and examples, and the
inputs at each table's capacity and one past it (limit-*.c). t3run_bytes/
and icoderun_bytes/: the assembly texts and object files that the given
compiler binary writes for those sources, and the run tools' own test
inputs. compile_program/: a few byte strings for the generator. Seeds are
named by their content, so running this again adds nothing twice.
"""
import hashlib
import os
import random
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
CORPUS = os.path.join(HERE, "corpus")


def save(target, data, name=None):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    if name is None:
        name = hashlib.sha1(data).hexdigest()[:16]
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def names(prefix, n):
    return [f"{prefix}{i}" for i in range(1, n + 1)]


def limit_seeds():
    """Inputs at each capacity and one past it."""
    s = {}
    # 498 user globals fit beside main; the 499th is refused.
    for n in (498, 499):
        s[f"limit-globals-{n}.c"] = ",".join(names("g", n)) + ";\nmain(){g1=1;}\n"
    # 99 locals fit in one function; the 100th is refused.
    for n in (99, 100):
        body = "".join(f"v{i}=0;" for i in range(1, n + 1))
        s[f"limit-locals-{n}.c"] = f"main(){{{body}}}\n"
    # Products held in registers until the sums close: 28 registers fit, the
    # 29th makes the counter start again.
    for n in (28, 29):
        expr = "(a*2)"
        for _ in range(n - 1):
            expr = f"(a*2)+({expr})"
        s[f"limit-registers-{n}.c"] = f"main(){{x={expr};}}\n"
    # Pending operands: the target, one more literal, 99 arguments.
    args = ",".join(str(i) for i in range(1, 100))
    params = ",".join(names("p", 99))
    s["limit-operands-100.c"] = f"f({params}){{}}\nmain(){{x=f({args});}}\n"
    s["limit-operands-101.c"] = f"f({params}){{return 1;}}\nmain(){{x=1+f({args});}}\n"
    # Tokens of 255 characters are read, 256 are refused.
    for n in (255, 256):
        s[f"limit-identifier-{n}.c"] = "main(){" + "x" * n + "=1;}\n"
        s[f"limit-number-{n}.c"] = "main(){x=" + "9" * n + ";}\n"
        s[f"limit-string-{n}.c"] = 'main(){print("' + "s" * n + '");}\n'
    # 499 functions fill the function table (main and 498 more); a 500th
    # Func (main defined twice) overflows it.
    funcs = "".join(f"f{i}(){{}}\n" for i in range(1, 499))
    s["limit-functions-499.c"] = funcs + "main(){}\n"
    s["limit-functions-500.c"] = funcs + "main(){}\nmain(){}\n"
    # 10000 bytes are read whole, the 10001st is never seen.
    s["limit-bytes-10000.c"] = "a;" + " " * 9996 + "b;"
    s["limit-bytes-10001.c"] = "a;" + " " * 9997 + "b;"
    s["limit-lines-10001.c"] = "\n" * 10000
    s["limit-lines-10002.c"] = "\n" * 10000 + "x"
    # The deepest nesting that 10000 bytes allow, over many lines and on one.
    n = (10000 - 12) // 2
    s["limit-parentheses.c"] = "main(){x=" + "(" * n + "1" + ")" * n + ";}"
    n = (10000 - 9) // 5
    s["limit-if.c"] = "main(){" + "if(1)" * n + ";}"
    n = (10000 - 9) // 11
    s["limit-while-blocks.c"] = "main(){\n" + "while(1){\n" * n + "}" * n + "}"
    n = (10000 - 12) // 3
    s["limit-negations.c"] = "main(){x=" + "-(" * n + "1" + ")" * n + ";}"
    # A 10000-byte line with a store, so its comment repeats the whole line.
    n = (10000 - 12) // 2
    s["limit-long-line.c"] = "main(){x=" + "1+" * n + "1;}"
    # The most code per byte of text: long print strings, 4 bytes each.
    s["limit-code.c"] = "main(){" + "".join(f'print("{"z" * 250}");' for _ in range(38)) + "}"
    return s


def compile_outputs(compiler, sources):
    """The .t3 and .out files that the compiler writes for each source."""
    results = []
    with tempfile.TemporaryDirectory() as work:
        for data in sources:
            path = os.path.join(work, "prog.c")
            with open(path, "wb") as f:
                f.write(data)
            for ext in (".t3", ".out", ".lst"):
                try:
                    os.remove(os.path.join(work, "prog" + ext))
                except FileNotFoundError:
                    pass
            subprocess.run([compiler, "prog.c"], cwd=work, stdout=subprocess.DEVNULL, check=False)
            got = {}
            for ext in (".t3", ".out"):
                p = os.path.join(work, "prog" + ext)
                if os.path.exists(p):
                    with open(p, "rb") as f:
                        got[ext] = f.read()
            results.append(got)
    return results


def main():
    compiler = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else None
    sources = []
    for base in (os.path.join(ROOT, "tests", "e2e", "cases"), os.path.join(ROOT, "examples")):
        for dirpath, _, files in os.walk(base):
            if os.sep + "expected" in dirpath:
                continue
            for name in sorted(files):
                if name.endswith(".c"):
                    with open(os.path.join(dirpath, name), "rb") as f:
                        sources.append(f.read())
    for data in sources:
        save("compile_bytes", data)
    limits = limit_seeds()
    for name, text in limits.items():
        data = text.encode("latin-1")
        save("compile_bytes", data, name)
        sources.append(data)

    rng = random.Random(20240501)
    for length in (0, 1, 8, 32, 64, 128, 256, 512, 1024, 4096):
        save("compile_program", bytes(rng.randrange(256) for _ in range(length)))
    save("compile_program", b"\xff" * 256)
    save("compile_program", b"\x07" * 512)

    cases = os.path.join(ROOT, "tests", "machines", "cases")
    if os.path.isdir(cases):
        for dirpath, _, files in os.walk(cases):
            for name in files:
                p = os.path.join(dirpath, name)
                if name.endswith(".t3"):
                    with open(p, "rb") as f:
                        save("t3run_bytes", f.read())
                elif name.endswith(".out.hex"):
                    text = open(p).read()
                    hexes = "".join(line.split("#")[0] for line in text.splitlines())
                    save("icoderun_bytes", bytes.fromhex("".join(hexes.split())))
    if compiler:
        for got in compile_outputs(compiler, sources):
            if ".t3" in got and len(got[".t3"]) <= 200000:
                save("t3run_bytes", got[".t3"])
            if ".out" in got:
                save("icoderun_bytes", got[".out"])


if __name__ == "__main__":
    main()
