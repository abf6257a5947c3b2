#!/usr/bin/env python3
# Writes the seed corpus of fuzz/joypad_mapping_fuzzer.cpp from the built-in
# joypad mapping rows (core/os/default_controller_mappings.cpp): each row alone,
# all rows as one environment value (one per line), and rows reshaped the
# ways the parser must tolerate (spaces, empty lines, rejected entries).
#
# Usage: tools/gen_joypad_mapping_corpus.py  (from anywhere; rewrites the folder)

import os
import re
import shutil

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
source = os.path.join(root, "core", "os", "default_controller_mappings.cpp")
out = os.path.join(root, "fuzz", "corpus", "joypad_mapping_fuzzer")

rows = re.findall(r'^\t"([^"]*)",$', open(source).read(), re.M)
assert rows, "no mapping rows found"

seeds = {}
for i, row in enumerate(rows):
    seeds["row_%02d" % i] = row
seeds["all_rows"] = "\n".join(rows)
seeds["all_rows_blank_lines"] = "\n\n".join(rows) + "\n\n"
seeds["spaced"] = rows[0].replace(",", " , ").replace(":", " : ")
seeds["rejected_entries"] = rows[1] + "dpup:h0.10,-:h0.2,nosuch:b1,a:x1,a:b,back,+:a1,x:b1:b2,,"
seeds["two_fields"] = rows[0].split(",")[0] + ",Bare Name"
seeds["no_comma"] = rows[0].split(",")[0]
seeds["bad_hat_mask"] = rows[0].split(",")[0] + ",Hat,dpup:h0.3,dpdown:h0.0,dpleft:h9.8,"
seeds["huge_numbers"] = rows[0].split(",")[0] + ",Big,a:b99999999999,leftx:a-7,guide:b161,"

shutil.rmtree(out, ignore_errors=True)
os.makedirs(out)
for name, text in sorted(seeds.items()):
    with open(os.path.join(out, name), "w", newline="") as f:
        f.write(text)
print("wrote %d seeds to %s" % (len(seeds), os.path.relpath(out, root)))
