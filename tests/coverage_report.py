#!/usr/bin/env python3
"""The coverage of src/ from gcovr's reports, for tests/coverage.sh.

  pick PROGRAM.json EMULATED.json
      A file compiled both into the program's objects and into the tests'
      emulated AVX-512 build (src/scan_avx512.cpp and the headers it
      includes) counts from whichever of the two ran any of its lines: the
      tests run the emulated kernel only where the CPU cannot run the real
      one, and the copy that never ran would only add zeros (and lines that
      only one copy has code for). Rewrites both reports in place.

  check MERGED.json SUMMARY.json SRC_DIR [KERNEL...]
      Prints lines, functions and branches per file and in all, then every
      line of src/ never run. Fails on any such line, and on an exclusion
      marker without its reason, except where the CPU cannot run a vector
      kernel that was built (the KERNELs): then it says so, and what it
      could not check.
"""
import json
import os
import re
import sys


def load(path):
    with open(path) as f:
        return json.load(f)


def code_lines(entry):
    return [l for l in entry["lines"] if not l["gcovr/noncode"]]


def ran(entry):
    return any(l["count"] > 0 for l in code_lines(entry))


def pick(program_path, emulated_path):
    program, emulated = load(program_path), load(emulated_path)
    in_program = {e["file"]: e for e in program["files"]}
    in_emulated = {e["file"]: e for e in emulated["files"]}
    drop_program, drop_emulated = set(), set()
    for name in in_program.keys() & in_emulated.keys():
        p, e = ran(in_program[name]), ran(in_emulated[name])
        if p and not e:
            drop_emulated.add(name)
        elif e and not p:
            drop_program.add(name)
    for report, drop, path in ((program, drop_program, program_path),
                               (emulated, drop_emulated, emulated_path)):
        report["files"] = [e for e in report["files"] if e["file"] not in drop]
        with open(path, "w") as f:
            json.dump(report, f)
    for name in sorted(drop_emulated):
        print(f"{name}: counted from the program's objects (the emulated build never ran it)")
    for name in sorted(drop_program):
        print(f"{name}: counted from the emulated build (the program's own never ran it)")


def percent(covered, total):
    return f"{100.0 * covered / total:5.1f}%" if total else "    - "


def ranges(numbers):
    out, start = [], None
    for i, n in enumerate(numbers):
        if start is None:
            start = n
        if i + 1 == len(numbers) or numbers[i + 1] != n + 1:
            out.append(str(start) if start == n else f"{start}-{n}")
            start = None
    return ",".join(out)


# A marker, and for one that starts an exclusion, its reason after a colon.
MARKER = re.compile(r"([A-Z]*)_EXCL_(BR_)?(LINE|START|STOP)(\s*:\s*(\S.*))?")


def unexplained_markers(src_dir):
    bad = []
    for name in sorted(os.listdir(src_dir)):
        path = os.path.join(src_dir, name)
        with open(path, errors="replace") as f:
            for number, text in enumerate(f, 1):
                for m in MARKER.finditer(text):
                    prefix, kind, reason = m.group(1), m.group(3), m.group(5)
                    if prefix != "GCOVR" or (kind != "STOP" and not reason):
                        bad.append(f"{path}:{number}: {text.strip()}")
    return bad


def check(merged_path, summary_path, src_dir, missing_kernels):
    merged, summary = load(merged_path), load(summary_path)
    never_run = {}
    for entry in merged["files"]:
        lines = sorted(l["line_number"] for l in code_lines(entry) if l["count"] == 0)
        if lines:
            never_run[entry["file"]] = lines

    rows = [("File", "Lines", "", "Functions", "", "Branches", "", "Never run")]
    for f in sorted(summary["files"], key=lambda f: f["filename"]):
        rows.append((f["filename"],
                     f"{f['line_covered']}/{f['line_total']}",
                     percent(f["line_covered"], f["line_total"]),
                     f"{f['function_covered']}/{f['function_total']}",
                     percent(f["function_covered"], f["function_total"]),
                     f"{f['branch_covered']}/{f['branch_total']}",
                     percent(f["branch_covered"], f["branch_total"]),
                     ranges(never_run.get(f["filename"], []))))
    s = summary
    rows.append(("all of src/", f"{s['line_covered']}/{s['line_total']}",
                 percent(s["line_covered"], s["line_total"]),
                 f"{s['function_covered']}/{s['function_total']}",
                 percent(s["function_covered"], s["function_total"]),
                 f"{s['branch_covered']}/{s['branch_total']}",
                 percent(s["branch_covered"], s["branch_total"]), ""))
    widths = [max(len(r[i]) for r in rows) for i in range(len(rows[0]))]
    for i, r in enumerate(rows):
        if i == len(rows) - 1:
            print("-" * (sum(widths) + 2 * len(widths)))
        print("  ".join(c.ljust(w) if j in (0, 7) else c.rjust(w)
                        for j, (c, w) in enumerate(zip(r, widths))).rstrip())
        if i == 0:
            print("-" * (sum(widths) + 2 * len(widths)))
    print()
    print(f"lines: {percent(s['line_covered'], s['line_total']).strip()} "
          f"({s['line_covered']} of {s['line_total']})")
    print(f"functions: {percent(s['function_covered'], s['function_total']).strip()} "
          f"({s['function_covered']} of {s['function_total']})")
    print(f"branches: {percent(s['branch_covered'], s['branch_total']).strip()} "
          f"({s['branch_covered']} of {s['branch_total']})")

    failed = False
    bad = unexplained_markers(src_dir)
    if bad:
        failed = True
        print("\nFAILED: an exclusion marker must be GCOVR_EXCL_LINE: <why the line cannot "
              "run> (or GCOVR_EXCL_START: <why> ... GCOVR_EXCL_STOP):")
        for b in bad:
            print("  " + b)

    # Without AVX-512 the tests run the emulated build of its kernel (which
    # needs AVX2), but the CPU probe never chooses the kernel itself; without
    # AVX2, neither vector kernel runs at all.
    def excused(name):
        return "avx2" in missing_kernels or ("avx512" in missing_kernels and
                                             name == os.path.join(src_dir, "select.cpp"))

    if never_run:
        print("\nLines of src/ that no test ran:")
        for name in sorted(never_run):
            with open(name, errors="replace") as f:
                text = f.read().split("\n")
            for n in never_run[name]:
                print(f"  {name}:{n}: {text[n - 1].strip() if n <= len(text) else ''}")
    if missing_kernels:
        print("\n!! This CPU cannot run the " + " and ".join(missing_kernels) + " kernel built "
              "here: lines that only it runs are NOT checked here" +
              (" (none of the vector kernels' lines)" if "avx2" in missing_kernels else
               " (select.cpp's)"))
    if any(not excused(name) for name in never_run):
        failed = True
        print("\nFAILED: a test should run each of them; a line no input can reach gets "
              "GCOVR_EXCL_LINE: <why> (GCOVR_EXCL_START/STOP around several)")
    return 1 if failed else 0


def main(argv):
    if len(argv) == 3 and argv[0] == "pick":
        pick(argv[1], argv[2])
        return 0
    if len(argv) >= 4 and argv[0] == "check":
        return check(argv[1], argv[2], argv[3], argv[4:])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
