#!/usr/bin/env python3
"""Writes bench/RESULTS.md from the JSON files scripts/bench.sh collected in one run.

Usage: results.py <run folder> <RESULTS.md>. Each row pairs a reading with its peer from the
same run (medians of the repetitions, real time) and checks the ratio against its goal.
"""
import datetime
import glob
import json
import os
import platform
import re
import statistics
import subprocess
import sys

run_dir, target = sys.argv[1], sys.argv[2]

# What bounds a row that misses its goal, from profiles of these benchmarks (perf record),
# and what would move it. Shown only for rows marked short.
BOUNDS = {}
bounds_file = os.path.join(os.path.dirname(os.path.abspath(__file__)), "bounds.json")
if os.path.exists(bounds_file):
    with open(bounds_file, encoding="utf-8") as f:
        BOUNDS = json.load(f)

readings = {}  # run name -> median entry
# Runs whose own check failed in any repetition (bench/RunCheck.h: counter "failed", whose
# mean is above 0 then); their figures are left out like a skipped run's.
failed = set()
for path in glob.glob(os.path.join(run_dir, "*.json")):
    group = os.path.splitext(os.path.basename(path))[0]
    try:
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
    except (OSError, ValueError):
        continue
    for b in data.get("benchmarks", []):
        key = (group, b.get("run_name", b["name"]))
        if b.get("failed", 0) > 0:
            failed.add(key)
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        if b.get("error_occurred"):
            continue
        readings[key] = b
for key in failed:
    readings.pop(key, None)


def find(group, pattern):
    for (g, name), b in readings.items():
        if g == group and re.search(pattern, name):
            return b
    return None


UNIT = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def seconds(b, key="real_time"):
    return b[key] * UNIT[b.get("time_unit", "ns")]


def fmt_time(s):
    if s is None:
        return "-"
    if s >= 1:
        return f"{s:.2f} s"
    if s >= 1e-3:
        return f"{s * 1e3:.2f} ms"
    if s >= 1e-6:
        return f"{s * 1e6:.1f} µs"
    return f"{s * 1e9:.0f} ns"


rows = []


def add(row_id, hot_path, peer_text, figure, peer_figure, ratio_text, goal_text, passed):
    rows.append(dict(id=row_id, hot=hot_path, peer=peer_text, figure=figure, peer_figure=peer_figure,
                     ratio=ratio_text, goal=goal_text, passed=passed))


def time_row(row_id, hot_path, peer_text, group, mine, theirs, goal, extra_peer=0.0,
             peer_group=None, cpu=True):
    a = find(group, mine)
    b = find(peer_group or group, theirs)
    if a is None or b is None:
        add(row_id, hot_path, peer_text, "not run" if a is None else fmt_time(seconds(a)),
            "not run" if b is None else fmt_time(seconds(b)), "-", f"≤ {goal}×", None)
        return
    ta, tb = seconds(a), seconds(b) + extra_peer
    ratio = ta / tb
    text = f"{ratio:.2f}×"
    if cpu and extra_peer == 0:
        text += f" (CPU {seconds(a, 'cpu_time') / seconds(b, 'cpu_time'):.2f}×)"
    add(row_id, hot_path, peer_text, fmt_time(ta), fmt_time(tb), text, f"≤ {goal}×",
        ratio <= goal)


# 1. Code conversion, both ways.
for row_id, mine, iconv, label in (("convert_gb_big5", "BM_TableGBToBig5", "BM_IconvGBToBig5", "GB→Big5"),
                                   ("convert_big5_gb", "BM_TableBig5ToGB", "BM_IconvBig5ToGB", "Big5→GB")):
    a, m, i = find("convert", mine), find("convert", "BM_MemcpyGB"), find("convert", iconv)
    hot = f"{label} table conversion, 50 MiB mixed text"
    peer = "memcpy of the same buffer; iconv CP936→UTF-8→CP950 (and back)"
    if None in (a, m, i):
        add(row_id, hot, peer, "not run", "-", "-", "≥ 1,500 MB/s, ≥ 10% memcpy, ≥ 10× iconv", None)
        continue
    mb = a["bytes_per_second"] / 1e6
    of_memcpy = a["bytes_per_second"] / m["bytes_per_second"]
    of_iconv = a["bytes_per_second"] / i["bytes_per_second"]
    cpu_mb = a["bytes_per_second"] * seconds(a) / seconds(a, "cpu_time") / 1e6
    cpu_rate = lambda b: b["bytes_per_second"] * seconds(b) / seconds(b, "cpu_time")
    add(row_id, hot, peer, f"{mb:,.0f} MB/s (CPU {cpu_mb:,.0f} MB/s)",
        f"memcpy {m['bytes_per_second'] / 1e6:,.0f} MB/s (CPU {cpu_rate(m) / 1e6:,.0f}); "
        f"iconv {i['bytes_per_second'] / 1e6:,.0f} MB/s (CPU {cpu_rate(i) / 1e6:,.0f})",
        f"{of_memcpy * 100:.1f}% of memcpy; {of_iconv:.1f}× iconv (CPU: "
        f"{cpu_rate(a) / cpu_rate(m) * 100:.1f}%; {cpu_rate(a) / cpu_rate(i):.1f}×)",
        "≥ 1,500 MB/s, ≥ 10% memcpy, ≥ 10× iconv", mb >= 1500 and of_memcpy >= 0.1 and of_iconv >= 10)

# 2. Wire: a 40 x 40 packet against an echo of the same bytes, pinned.
echo_sizes = sorted(((int(re.search(r"/(\d+)", name).group(1)), b) for (g, name), b in readings.items()
                     if g == "wire" and name.startswith("BM_BareEcho_Loopback/")), key=lambda x: x[0])
if echo_sizes:
    big = echo_sizes[-1][0]
    time_row("wire_packet", "40-row × 40-column packet: encode + decode over loopback (pinned)",
             f"bare echo of the same {big:,} bytes over loopback", "wire", r"^BM_Packet40x40_Loopback",
             rf"^BM_BareEcho_Loopback/{big}$", 2)
else:
    add("wire_packet", "40-row × 40-column packet: encode + decode", "bare echo", "not run", "-", "-", "≤ 2×", None)

# 3-4. Packet fetch in process.
time_row("fetch_sqlite", "Packet fetch in process, SQLite, 100,000 rows in packets of 40",
         "the same keyset pages read from the store", "packets_inprocess",
         r"InProcess/Sqlite/rows:40/", r"PlainKeysetQuery/Sqlite/rows:40/", 1.2)
time_row("fetch_sqlite_100", "(same, packets of 100)", "the same keyset pages",
         "packets_inprocess", r"InProcess/Sqlite/rows:100/", r"PlainKeysetQuery/Sqlite/rows:100/", 1.2)
time_row("fetch_pg", "Packet fetch in process, PostgreSQL, 100,000 rows in packets of 100",
         "the same keyset pages through the store's libpq connection", "packets_inprocess",
         r"InProcess/Postgres/rows:100/", r"PlainKeysetQuery/Postgres/rows:100/", 1.3)

# 5. Fetch over loopback TCP, pinned: keyset pages plus one bare round trip per packet.
tcp = find("packets_tcp", r"^BM_ProviderPackets/Sqlite/rows:100/")
small_echo = None
for (g, name), b in readings.items():
    if g == "echo_pinned" and name.startswith("BM_BareEcho_Loopback/"):
        size = int(re.search(r"/(\d+)", name).group(1))
        if small_echo is None or size < small_echo[0]:
            small_echo = (size, b)
if tcp is not None and small_echo is not None:
    packets = tcp.get("packets", 0)
    time_row("fetch_tcp", "Packet fetch over loopback TCP, SQLite, packets of 100, one core",
             f"keyset pages + {packets:,.0f} bare round trips ({fmt_time(seconds(small_echo[1]))} each)",
             "packets_tcp", r"^BM_ProviderPackets/Sqlite/rows:100/", r"^BM_PlainKeysetQuery/Sqlite/rows:100/",
             1.5, extra_peer=packets * seconds(small_echo[1]))
else:
    add("fetch_tcp", "Packet fetch over loopback TCP", "keyset + round trip", "not run", "-", "-", "≤ 1.5×", None)

# 6-7. CheckValue.
time_row("checkvalue_sqlite", "`CheckValue` in process, SQLite",
         "a prepared primary-key SELECT on the same file (sqlite3)", "checkvalue_sqlite",
         r"^BM_CheckValueInProcess", r"^BM_PreparedPointSelect", 2)
time_row("checkvalue_pg", "`CheckValue` over TCP on PostgreSQL, pinned",
         "libpq prepared point SELECT on the same table", "checkvalue_pg",
         r"^BM_CheckValueTcp/Postgres", r"^BM_LibpqPreparedPointSelect", 1.5)

# 8. Throughput against pgbench -S.
one = find("throughput", r"servers:1/")
two = find("throughput", r"servers:2/")
tps = []
try:
    with open(os.path.join(run_dir, "pgbench.txt"), encoding="utf-8") as f:
        tps = [float(x) for x in re.findall(r"tps = ([\d.]+)", f.read())]
except OSError:
    pass
hot = "Server throughput, 8 clients calling `CheckValue`, PostgreSQL"
if one is not None and tps:
    mine, theirs = one["items_per_second"], statistics.median(tps)
    add("throughput", hot, "`pgbench -S`, 8 clients, same cluster", f"{mine:,.0f} calls/s",
        f"{theirs:,.0f} tps", f"{mine / theirs:.2f}×", "≥ 0.5×", mine / theirs >= 0.5)
else:
    add("throughput", hot, "`pgbench -S`", "not run" if one is None else f"{one['items_per_second']:,.0f}",
        f"{statistics.median(tps):,.0f} tps" if tps else "not run", "-", "≥ 0.5×", None)

# 9. Apply 1,000 inserts.
time_row("apply", "Apply a change set of 1,000 inserted rows, SQLite",
         "1,000 prepared INSERTs in one transaction, same file", "apply",
         r"^BM_ApplyInserts", r"^BM_RawInserts", 2)

# 10. Scale-out.
hot = "Scale-out: 2 servers over one cluster, 8 clients spread, `CheckValue`"
if one is not None and two is not None:
    ratio = two["items_per_second"] / one["items_per_second"]
    ticket = two.get("ticket_ok_on_other", -1)
    conflict = two.get("conflict_refused_on_other", -1)
    conflict_text = {1: "refused", 0: "NOT refused"}.get(conflict, "not measured")
    add("scale_out", hot, "one server, same clients", f"{two['items_per_second']:,.0f} calls/s",
        f"{one['items_per_second']:,.0f} calls/s",
        f"{ratio:.2f}×; ticket of server 1 accepted by server 2: {'yes' if ticket == 1 else 'no'}; "
        f"conflicting edit through the other server: {conflict_text}",
        "ticket accepted, conflict refused, ≥ 1×",
        False if ticket != 1 or conflict != 1 else None if ratio >= 1 else False)
else:
    add("scale_out", hot, "one server", "not run", "-", "-", "≥ 1×", None)

# 11. Client dataset.
a = find("dataset", r"^BM_OpenAndIndexByKey")
b = find("dataset", r"^BM_VectorOfStructsSortedByKey")
hot = "Client dataset: open and index 100,000 rows × 40 fields"
if a is not None and b is not None:
    ratio = seconds(a) / seconds(b)
    cpu = seconds(a, "cpu_time") / seconds(b, "cpu_time")
    mem = a.get("mem_x_text", 0)
    add("dataset", hot, "the same rows in a `std::vector` of structs sorted by key",
        f"{fmt_time(seconds(a))}, heap {a.get('mem_MiB', 0):.1f} MiB",
        f"{fmt_time(seconds(b))}, heap {b.get('mem_MiB', 0):.1f} MiB (text {a.get('text_MiB', 0):.1f} MiB)",
        f"{ratio:.2f}× (CPU {cpu:.2f}×); memory {mem:.2f}× the text", "≤ 3×, memory ≤ 2× the text",
        ratio <= 3 and mem <= 2)
else:
    add("dataset", hot, "std::vector of structs", "not run", "-", "-", "≤ 3×", None)


def read(name):
    try:
        with open(os.path.join(run_dir, name), encoding="utf-8") as f:
            return f.read().strip()
    except OSError:
        return "?"


cpu_model = "?"
try:
    with open("/proc/cpuinfo", encoding="utf-8") as f:
        m = re.search(r"model name\s*:\s*(.*)", f.read())
        cpu_model = m.group(1) if m else "?"
except OSError:
    pass
commit = subprocess.run(["git", "-C", os.path.dirname(os.path.abspath(__file__)), "rev-parse", "--short", "HEAD"],
                        capture_output=True, text=True).stdout.strip() or "?"

lines = [
    "# Benchmark results",
    "",
    "Written by `scripts/bench.sh` (medians of the repetitions, real time; the",
    "ratio is this path's time over its peer's from the same run; pass or short is judged on",
    "real time, CPU-time ratios beside it). On a loaded machine real time is mostly waiting",
    "for a core, so the CPU ratios are the steadier reading. Do not edit by hand.",
    "",
    f"- Date: {datetime.datetime.now(datetime.timezone.utc):%Y-%m-%d %H:%M} UTC, commit {commit}",
    f"- Build: {read('build-type.txt')}",
    f"- Machine: {platform.node()}, {os.cpu_count()} × {cpu_model}, {platform.platform()}",
    f"- Load before: `{read('load-before.txt')}`",
    f"- Load after: `{read('load-after.txt')}`",
    "",
    "| Hot path | Peer in the same run | Figure | Peer's figure | Ratio | Goal | Result |",
    "|---|---|---|---|---|---|---|",
]
for r in rows:
    result = "not run" if r["passed"] is None and r["figure"] == "not run" else (
        "pass" if r["passed"] else "short" if r["passed"] is False else "see note")
    lines.append(f"| {r['hot']} | {r['peer']} | {r['figure']} | {r['peer_figure']} | {r['ratio']} | "
                 f"{r['goal']} | {result} |")
lines += ["", "## Rows short of their goal", ""]
for r in rows:
    if r["passed"] is True:
        continue
    note = BOUNDS.get(r["id"], "no profile recorded yet")
    lines.append(f"- {r['hot']}: {note}")
lines.append("")
with open(target, "w", encoding="utf-8") as f:
    f.write("\n".join(lines))
