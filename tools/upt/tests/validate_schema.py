#!/usr/bin/env python3
"""Validates what upt writes against the JSON Schemas it ships.

Dumps every seed configuration (both image forms for the sample) and
checks each dump, the sample's configuration and host JSON, and the
schemas printed by "upt schema" against the files in tools/upt/schema/.
Uses an independent validator (python3-jsonschema), not upt's reader.

usage: validate_schema.py UPT SCHEMA_DIR SEED_DIR SAMPLE_DIR WORK_DIR
"""
import json
import pathlib
import subprocess
import sys

import jsonschema


def main():
    upt, schema_dir, seed_dir, sample_dir, work = (pathlib.Path(a) for a in sys.argv[1:6])
    work.mkdir(parents=True, exist_ok=True)
    failures = []

    def validator(kind):
        shipped = json.loads((schema_dir / f"{kind}.schema.json").read_text(encoding="utf-8"))
        printed = json.loads(subprocess.run([str(upt), "schema", kind], check=True, capture_output=True).stdout)
        if printed != shipped:
            failures.append(f"upt schema {kind} differs from {kind}.schema.json")
        jsonschema.Draft202012Validator.check_schema(shipped)
        return jsonschema.Draft202012Validator(shipped)

    config, host = validator("config"), validator("host")

    def check(v, path, label):
        errors = sorted(v.iter_errors(json.loads(path.read_text(encoding="utf-8"))), key=lambda e: list(e.path))
        for e in errors[:5]:
            failures.append(f"{label}: $.{'.'.join(str(p) for p in e.path)}: {e.message[:300]}")
        return not errors

    def dump(source, name, *extra):
        out = work / f"{name}.json"
        out.unlink(missing_ok=True)
        run = subprocess.run([str(upt), "dump", str(source), "-o", str(out), *extra], capture_output=True, text=True)
        # 2: a damaged file, dumped as far as it reads.
        if run.returncode not in (0, 2) or not out.exists():
            failures.append(f"dump {source}: exit {run.returncode}: {run.stderr.strip()}")
            return
        check(config, out, f"dump of {source.name}")

    seeds = sorted(seed_dir.glob("*"))
    if not seeds:
        failures.append(f"no seeds in {seed_dir}")
    for seed in seeds:
        dump(seed, seed.name)

    check(config, sample_dir / "config.json", "sample config.json")
    check(host, sample_dir / "host.json", "sample host.json")
    built = work / "sample.upt"
    subprocess.run([str(upt), "build", str(sample_dir / "config.json"), "-o", str(built)], check=True)
    dump(built, "sample-data")
    dump(built, "sample-files", "--images", str(work / "images"))
    # A damaged file is dumped as far as it reads, with its "damage" member.
    cut = work / "sample-cut.upt"
    cut.write_bytes(built.read_bytes()[:-5])
    dump(cut, "sample-cut")
    if "damage" not in json.loads((work / "sample-cut.json").read_text(encoding="utf-8")):
        failures.append("the dump of a shortened file has no \"damage\" member")

    for line in failures:
        print(line)
    print(f"{len(seeds)} seeds and the sample checked, {len(failures)} problems")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
