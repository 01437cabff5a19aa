#!/usr/bin/env bash
# Builds the benchmarks in Release, runs every pair the performance table names side by side
# (pinned with taskset where the table asks), with a PostgreSQL cluster of its own for the
# PostgreSQL rows and pgbench as the throughput peer, and writes bench/RESULTS.md.
#   KORMEL_BENCH_BUILD_DIR  build folder (default <repo>/build-bench)
#   KORMEL_BENCH_REPS       repetitions of each benchmark (default 3; medians are reported)
#   KORMEL_BENCH_CONFIGURE=0  use the build folder as it is configured (its own build type)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KORMEL_BENCH_BUILD_DIR:-$root/build-bench}
reps=${KORMEL_BENCH_REPS:-3}
jobs=${KORMEL_JOBS:-2}
out=$(mktemp -d "${TMPDIR:-/tmp}/kormel-bench-XXXXXX")
pg_pid_dir=""

cleanup() {
    if [[ -n $pg_pid_dir && -f $pg_pid_dir/data/postmaster.pid ]]; then
        pg_ctl_run -D "$pg_pid_dir/data" -m immediate stop >/dev/null 2>&1 || true
    fi
    [[ -n $pg_pid_dir ]] && rm -rf "$pg_pid_dir"
    return 0
}
trap cleanup EXIT
trap "exit 1" INT TERM

if [[ ${KORMEL_BENCH_CONFIGURE:-1} != 0 ]]; then
echo "== configure (Release) in $build"
# Release at -O2: GCC 12's -O3 raises a false -Werror=restrict inside std::string.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DKORMEL_BUILD_TESTS=OFF -DKORMEL_HEADER_CHECKS=OFF \
    -DKORMEL_BUILD_BENCH=ON >"$out/configure.log"
fi
grep -m1 '^CMAKE_BUILD_TYPE' "$build/CMakeCache.txt" | cut -d= -f2 >"$out/build-type.txt"
echo "== build in $build ($(cat "$out/build-type.txt"))"
cmake --build "$build" -j "$jobs" --target kormelc_lang_convert_bench automation_bench \
    server_packets_bench server_services_bench client_dataset_bench >"$out/build.log" || {
    tail -30 "$out/build.log"
    exit 1
}
bin=$build/bin

echo "== PostgreSQL cluster"
pg_bin=$(pg_config --bindir 2>/dev/null || true)
if [[ -z $pg_bin || ! -x $pg_bin/initdb ]]; then
    pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
fi
pg_pid_dir=$(mktemp -d "${TMPDIR:-/tmp}/kormel-bench-pg-XXXXXX")
# PostgreSQL refuses to run as root: the cluster then belongs to the postgres user.
as_pg=()
if [[ $(id -u) == 0 ]]; then
    chown postgres: "$pg_pid_dir"
    as_pg=(runuser -u postgres --)
fi
pg_ctl_run() { (cd "$pg_pid_dir" && "${as_pg[@]}" "$pg_bin/pg_ctl" "$@"); }
(cd "$pg_pid_dir" && "${as_pg[@]}" "$pg_bin/initdb" -D "$pg_pid_dir/data" -A trust -U kormel \
    --encoding=UTF8 --locale=C --no-sync) >"$out/initdb.log"
pg_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
pg_ctl_run -D "$pg_pid_dir/data" -l "$pg_pid_dir/server.log" -w -t 60 \
    -o "-c listen_addresses=127.0.0.1 -p $pg_port -k $pg_pid_dir -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=100" \
    start >"$out/pg_ctl.log"
pg_conn="host=127.0.0.1 port=$pg_port user=kormel"
psql_cmd() { "$pg_bin/psql" -q -X -h 127.0.0.1 -p "$pg_port" -U kormel "$@"; }
psql_cmd -d postgres -c "CREATE DATABASE bench" -c "CREATE DATABASE pgbench"
export KORMEL_BENCH_PG="$pg_conn dbname=bench"

run() { # name, taskset cpu list ("" = not pinned), binary, filter
    local name=$1 cpus=$2 binary=$3 filter=$4
    shift 4
    echo "== $name"
    local pin=()
    [[ -n $cpus ]] && pin=(taskset -c "$cpus")
    "${pin[@]}" "$bin/$binary" --benchmark_filter="$filter" --benchmark_repetitions="$reps" \
        --benchmark_report_aggregates_only=true --benchmark_out="$out/$name.json" \
        --benchmark_out_format=json "$@" >"$out/$name.txt" 2>&1 || {
        echo "   $binary failed (see $out/$name.txt)"
        tail -5 "$out/$name.txt"
    }
}

uptime >"$out/load-before.txt"
run convert "" kormelc_lang_convert_bench 'BM_(Table|Memcpy|Iconv)' --benchmark_min_time=0.5
run wire 0 automation_bench 'BM_(Packet40x40_Loopback|BareEcho_Loopback)' --benchmark_min_time=0.5
# Building the synthetic company happens on first use; a first quick pass keeps it out of
# the timed runs.
"$bin/server_packets_bench" --benchmark_filter='PlainKeyset.*rows:10000' \
    --benchmark_min_time=0.01 >"$out/warmup.txt" 2>&1 || true
run packets_inprocess "" server_packets_bench \
    '(InProcess|PlainKeysetQuery)/(Sqlite|Postgres)/rows:(40|100)/' --benchmark_min_time=0.01
run packets_tcp 0 server_packets_bench 'BM_(ProviderPackets|PlainKeysetQuery)/Sqlite/rows:(40|100)/' \
    --benchmark_min_time=0.01
run echo_pinned 0 automation_bench 'BM_BareEcho_Loopback' --benchmark_min_time=0.5
run checkvalue_sqlite "" server_services_bench 'BM_(CheckValueInProcess|PreparedPointSelect)' \
    --benchmark_min_time=0.5
run checkvalue_pg 0 server_services_bench 'BM_(CheckValueTcp/Postgres|LibpqPreparedPointSelect)' \
    --benchmark_min_time=0.5
run throughput "" server_services_bench 'BM_CheckValueThroughput' --benchmark_min_time=3
run apply "" server_services_bench 'BM_(ApplyInserts|RawInserts)' --benchmark_min_time=0.5
run dataset "" client_dataset_bench 'ByKey'

echo "== pgbench -S, 8 clients"
pgbench_secs=${KORMEL_BENCH_PGBENCH_SECONDS:-10}
"$pg_bin/pgbench" -q -i -s 1 -h 127.0.0.1 -p "$pg_port" -U kormel pgbench >"$out/pgbench-init.txt" 2>&1
: >"$out/pgbench.txt"
for ((i = 0; i < reps; i++)); do
    "$pg_bin/pgbench" -S -c 8 -j 2 -T "$pgbench_secs" -h 127.0.0.1 -p "$pg_port" -U kormel \
        pgbench >>"$out/pgbench.txt" 2>&1
done
uptime >"$out/load-after.txt"

python3 "$root/bench/results.py" "$out" "$root/bench/RESULTS.md"
echo "== wrote bench/RESULTS.md (raw output in $out)"
