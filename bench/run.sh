#!/usr/bin/env bash
# Benchmark tabsift and tabsift_stream against mawk, DuckDB and one-pass lower
# bounds on generated files, run the text layer's micro-benchmarks, and end
# with the targets: each measured figure as a ratio next to its bound.
#
#   bash bench/run.sh BUILD_DIR [--quick]
#
# BUILD_DIR is a Release build configured with -DTABSIFT_BUILD_BENCH=ON.
# Environment:
#   TABSIFT_BENCH_DIR   where the data files live (default /tmp/tabsift-bench)
#   TABSIFT_DUCKDB_DIR  where DuckDB is installed (default TABSIFT_BENCH_DIR/duckdb)
#   BENCH_QUICK=1       the 1M-row file only (same as --quick)
#   BENCH_SIZES         row counts to run, e.g. "1M 10M" (the default)
#   BENCH_RUNS          runs per measurement on the 1M file (default 5)
#   BENCH_RUNS_10M      runs per measurement on the 10M file (default 5)
#   BENCH_SESSION_RUNS  queries of each kind in the repeated session (default 5)
#   BENCH_DUCKDB=0      leave DuckDB out
#   BENCH_DUCKDB_RUNS   DuckDB's timed runs of each query on its table (default 5)
#   BENCH_MICRO=0       skip the micro-benchmarks
# Figures only: nothing here fails on a time. A count that differs from
# mawk's is printed as a WARNING line.
set -euo pipefail
export LC_ALL=C

usage() { echo "usage: bash bench/run.sh BUILD_DIR [--quick]" >&2; exit 2; }
[ $# -ge 1 ] || usage
build=$(cd "$1" && pwd) || usage
shift
quick=${BENCH_QUICK:-0}
for arg in "$@"; do
  case $arg in
    --quick) quick=1 ;;
    *) usage ;;
  esac
done

here=$(cd "$(dirname "$0")" && pwd)
bash "$here/../scripts/install-packages.sh" $(cat "$here/packages.txt")

tabsift=$build/tabsift
tabsift_stream=$build/tabsift_stream
generate=$build/bench/generate_data
bound=$build/bench/bound
measure=$build/bench/measure
micro=$build/bench/text_benchmarks
for program in "$tabsift" "$tabsift_stream" "$generate" "$bound" "$measure" "$micro"; do
  [ -x "$program" ] || { echo "missing $program: build with -DTABSIFT_BUILD_BENCH=ON" >&2; exit 1; }
done
mawk=$(command -v mawk)

data_dir=${TABSIFT_BENCH_DIR:-/tmp/tabsift-bench}
mkdir -p "$data_dir"
duckdb_dir=${TABSIFT_DUCKDB_DIR:-$data_dir/duckdb}
# Pinned, so that every run compares with the same DuckDB.
duckdb_package=@duckdb/node-api@1.5.6-r.1
work=$(mktemp -d "${TMPDIR:-/tmp}/tabsift-bench-run.XXXXXX")
trap 'rm -rf "$work"' EXIT

if [ "$quick" = 1 ]; then
  sizes=1M
else
  sizes=${BENCH_SIZES:-"1M 10M"}
fi

rows_of() { # 1M -> 1000000
  case $1 in
    *M) echo $(( ${1%M} * 1000000 )) ;;
    *K|*k) echo $(( ${1%[Kk]} * 1000 )) ;;
    *) echo "$1" ;;
  esac
}

runs_of() {
  case $1 in
    1M) echo "${BENCH_RUNS:-5}" ;;
    10M) echo "${BENCH_RUNS_10M:-5}" ;;
    *) echo "${BENCH_RUNS:-5}" ;;
  esac
}

# The file for a row count, made only when missing. Rows are drawn in order
# from one seeded sequence, so a small table is a prefix of any larger one:
# a file that does not start with it was written by another generator and
# is made anew.
data_file() {
  local label=$1 rows file probe
  rows=$(rows_of "$label")
  file=$data_dir/rows_$label.txt
  probe=$work/probe.txt
  "$generate" 1000 "$probe"
  if [ -f "$file" ] && ! cmp -s -n "$(stat -c %s "$probe")" "$probe" "$file"; then
    echo "  $file was made by another generator: making it again" >&2
    rm -f "$file"
  fi
  if [ ! -f "$file" ]; then
    local need_kb=$(( rows * 80 / 1000 + 100000 ))
    local free_kb
    free_kb=$(df -Pk "$data_dir" | awk 'NR==2 {print $4}')
    if [ "$free_kb" -lt "$need_kb" ]; then
      echo "  not enough space in $data_dir for $label rows (${free_kb} KiB free, ${need_kb} KiB needed)" >&2
      return 1
    fi
    echo "  generating $file ($rows rows)" >&2
    "$generate" "$rows" "$file"
  fi
  echo "$file"
}

median() { # of the numbers on standard input, one per line
  sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

med() { # median of a sample file, "-" when there is none
  if [ -s "$1" ]; then median < "$1"; else echo -; fi
}

ms_of() { # median of a file of seconds, in ms
  local m
  m=$(med "$1")
  if [ "$m" = - ]; then echo -; else awk -v s="$m" 'BEGIN { print s * 1000 }'; fi
}

# The sessions and the mawk programs of the jobs. mawk prints its count on
# standard error so that its rows can go to /dev/null as tabsift's do.
repeats=${BENCH_SESSION_RUNS:-5}
q1="count | price > 500"
q2="count | city == 'Paris' and qty < 10"
jobs="load q1 q2 q3 q4 session"
declare -A title session awk_program rows_out
title[load]="load only"
title[q1]="Q1 count price>500"
title[q2]="Q2 count Paris,qty<10"
title[q3]="Q3 select id,name >null"
title[q4]="Q4 whole rows >null"
title[session]="$repeats x Q1 + $repeats x Q2 session"
session[load]="exit"
session[q1]="$q1"$'\n'"exit"
session[q2]="$q2"$'\n'"exit"
session[q3]="select id,name | price < 10"$'\n'"exit"
session[q4]="price > 500"$'\n'"exit"
# Whole rows once their column is built: the rate of output alone.
session[q4built]="$q1"$'\n'"price > 500"$'\n'"exit"
session[session]="$(for (( i = 0; i < repeats; i++ )); do echo "$q1"; done
                    for (( i = 0; i < repeats; i++ )); do echo "$q2"; done)"$'\n'"exit"
count_to_stderr='END { print n + 0 > "/dev/stderr" }'
awk_program[load]="NR > 1 { n++ } $count_to_stderr"
awk_program[q1]="NR > 1 && \$2 > 500 { n++ } $count_to_stderr"
awk_program[q2]="NR > 1 && \$5 == \"Paris\" && \$3 < 10 { n++ } $count_to_stderr"
awk_program[q3]="NR > 1 && \$2 < 10 { n++; print \$1 \"|\" \$6 } $count_to_stderr"
awk_program[q4]="NR > 1 && \$2 > 500 { n++; print } $count_to_stderr"
rows_out[q3]=1
rows_out[q4]=1
for job in $jobs q4built; do
  printf '%s\n' "${session[$job]}" > "$work/$job.session"
done

warnings=()
warn() { warnings+=("WARNING: $*"); echo "WARNING: $*" >&2; }

# The repeated session's "Time:" lines in order: Q1's first run and its
# repeats, then Q2's, to KEY.q1_first.time, KEY.q1.time, KEY.q2_first.time
# and KEY.q2.time; its counts to KEY.q1.count and KEY.q2.count.
split_session() {
  local key=$1 tail=$2 what=$3
  local found
  found=$(grep -c '^Time: ' "$tail" || true)
  [ "$found" = $(( 2 * repeats )) ] || warn "$what printed $found query times, not $(( 2 * repeats ))"
  sed -n 's/^Time: *\([0-9.]*\)ms$/\1/p' "$tail" | awk -v key="$key" -v n="$repeats" '
    { query = NR <= n ? "q1" : "q2"; print >> (key "." query ((NR - 1) % n ? "" : "_first") ".time") }'
  sed -n 's/^Number of results: //p' "$tail" | awk -v key="$key" -v n="$repeats" '
    { print >> (key "." (NR <= n ? "q1" : "q2") ".count") }'
}

# One run of PROGRAM (tabsift or tabsift_stream) on JOB. Samples go to
# $work/LABEL.JOB.PROGRAM.{wall,rss,time,count}. A job whose rows go to
# /dev/null has no readable summary: its "Time:" and counts come from a
# second run whose output is counted through a pipe (capture_run).
tabsift_run() {
  local label=$1 job=$2 name=$3 program=$4 file=$5
  local key=$work/$label.$job.$name report=$work/report tail=$work/tail wall rss status
  if [ -n "${rows_out[$job]:-}" ]; then
    "$measure" "$report" - "$program" "$file" < "$work/$job.session" > /dev/null
  else
    "$measure" "$report" "$tail" "$program" "$file" < "$work/$job.session"
    if [ "$job" = session ]; then
      split_session "$key" "$tail" "$name on the session ($label)"
    else
      sed -n 's/^Time: *\([0-9.]*\)ms$/\1/p' "$tail" >> "$key.time"
      sed -n 's/^Number of results: //p' "$tail" >> "$key.count"
    fi
  fi
  read -r wall rss status _ < "$report"
  [ "$status" = 0 ] || warn "$name on $job ($label) exited with status $status"
  echo "$wall" >> "$key.wall"
  echo "$rss" >> "$key.rss"
}

capture_run() {
  local label=$1 job=$2 name=$3 program=$4 file=$5
  local key=$work/$label.$job.$name report=$work/report tail=$work/tail bytes
  "$measure" "$report" "$tail" "$program" "$file" < "$work/$job.session"
  sed -n 's/^Time: *\([0-9.]*\)ms$/\1/p' "$tail" >> "$key.time"
  sed -n 's/^Number of results: //p' "$tail" >> "$key.count"
  read -r _ _ _ bytes < "$report"
  echo "$bytes" >> "$key.bytes"
}

mawk_run() {
  local label=$1 job=$2 file=$3
  local key=$work/$label.$job.mawk report=$work/report wall rss status
  "$measure" "$report" - "$mawk" -F'|' "${awk_program[$job]}" "$file" > /dev/null 2> "$work/mawk.err"
  read -r wall rss status _ < "$report"
  [ "$status" = 0 ] || warn "mawk on $job ($label) exited with status $status: $(head -c 200 "$work/mawk.err")"
  echo "$wall" >> "$key.wall"
  echo "$rss" >> "$key.rss"
  tail -n 1 "$work/mawk.err" >> "$key.count"
}

# One run of bound in one mode: samples to $work/LABEL.WHAT.{wall,rss,time},
# its last output to $work/LABEL.WHAT.out.
bound_run() {
  local label=$1 what=$2
  shift 2
  local key=$work/$label.$what report=$work/report tail=$work/tail wall rss
  "$measure" "$report" "$tail" "$bound" "$@"
  read -r wall rss _ _ < "$report"
  echo "$wall" >> "$key.wall"
  echo "$rss" >> "$key.rss"
  sed -n 's/^Time: *\([0-9.]*\)ms$/\1/p' "$tail" >> "$key.time"
  cp "$tail" "$key.out"
}

# DuckDB, installed with npm into a folder of its own outside the repository
# on the first run. duckdb_skip says why it is left out, empty when it runs.
duckdb_skip=""
setup_duckdb() {
  if [ "${BENCH_DUCKDB:-1}" = 0 ]; then
    duckdb_skip="BENCH_DUCKDB=0"
    return
  fi
  command -v node > /dev/null || { duckdb_skip="node is not installed"; return; }
  command -v npm > /dev/null || { duckdb_skip="npm is not installed"; return; }
  local manifest=$duckdb_dir/node_modules/@duckdb/node-api/package.json
  if ! grep -qs "\"version\": \"${duckdb_package##*@}\"" "$manifest"; then
    echo "  installing $duckdb_package into $duckdb_dir" >&2
    mkdir -p "$duckdb_dir"
    if ! npm install --prefix "$duckdb_dir" --no-audit --no-fund --fetch-retries=1 "$duckdb_package" \
         > "$work/npm.log" 2>&1; then
      duckdb_skip="npm could not install $duckdb_package into $duckdb_dir: $(grep -m 1 -E '^npm (error|ERR!)' "$work/npm.log" || tail -n 1 "$work/npm.log")"
    fi
  fi
}

# DuckDB's samples go to $work/LABEL.duckdb.THREADS.SOURCE.QUERY.{time,count},
# THREADS being 1 or all; its whole output to $work/LABEL.duckdb.
duckdb_run() {
  local label=$1 file=$2 out=$work/$label.duckdb
  if ! node "$here/duckdb_peer.mjs" "$duckdb_dir" "$file" 1 "${BENCH_DUCKDB_RUNS:-5}" > "$out" 2> "$work/duckdb.err"; then
    warn "DuckDB failed on the $label file: $(tail -n 1 "$work/duckdb.err")"
    rm -f "$out"
    return
  fi
  awk -v base="$work/$label.duckdb" '
    $1 == "run" {
      key = base "." ($2 == 1 ? "1" : "all") "." $3 "." $4
      print $6 >> (key ".time"); print $5 >> (key ".count")
    }' "$out"
}

# Medians of one program's samples on one job: "wall_s rss_kib time_ms",
# "-" where there are none.
medians() {
  local key=$1
  echo "$(med "$key.wall") $(med "$key.rss") $(med "$key.time")"
}

check_counts() { # every count in COUNTS against mawk's in REFERENCE
  local name=$1 what=$2 counts=$3 reference=$4 expected got
  [ -s "$counts" ] || { warn "$name printed no result count on $what"; return; }
  expected=$(sort -u "$reference")
  if [ "$(wc -l <<< "$expected")" != 1 ]; then
    warn "mawk counts differ between runs on $what: $(tr '\n' ' ' <<< "$expected")"
    return
  fi
  while read -r got; do
    [ "$got" = "$expected" ] || warn "$name counts $got on $what, mawk $expected"
  done < <(sort -u "$counts")
}

print_table() {
  local label=$1 file=$2 rows=$3 runs=$4
  local size fields w=$work/$label
  size=$(stat -c %s "$file")
  fields=$(( rows * 8 ))
  echo
  printf '== %s rows: %s, %.1f MB, %d data rows, %d fields; medians of %d runs ==\n' \
    "$label" "$file" "$(awk -v s="$size" 'BEGIN { print s / 1e6 }')" "$rows" "$fields" "$runs"
  printf '%-24s %-15s %9s %8s %8s %10s %9s %9s %7s %7s\n' \
    job program "wall ms" "MB/s" "Mrows/s" "Time: ms" "q Mrow/s" "RSS MB" "/mawk" "/bound"
  local bound_wall mawk_q1_wall mawk_q2_wall
  bound_wall=$(med "$w.bound.wall")
  mawk_q1_wall=$(med "$w.q1.mawk.wall")
  mawk_q2_wall=$(med "$w.q2.mawk.wall")
  local wall rss time mawk_wall note
  for job in $jobs; do
    mawk_wall=$(med "$w.$job.mawk.wall")
    # mawk has no session: its queries are separate runs.
    [ "$job" != session ] ||
      mawk_wall=$(awk -v a="$mawk_q1_wall" -v b="$mawk_q2_wall" -v n="$repeats" 'BEGIN { print n * (a + b) }')
    for name in tabsift tabsift_stream mawk; do
      note=""
      read -r wall rss time <<< "$(medians "$w.$job.$name")"
      if [ "$job" = session ]; then
        if [ "$name" = mawk ]; then
          wall=$mawk_wall
          rss=$(med "$w.q2.mawk.rss")
          note=" ($repeats x Q1 + $repeats x Q2)"
        else
          time=$(med "$w.$job.$name.q1.time")
          note=" (Time: repeated Q1)"
        fi
      fi
      if [ -n "${rows_out[$job]:-}" ] && [ "$name" != mawk ]; then
        note=" (Time: piped)"
      fi
      awk -v job="${title[$job]}" -v name="$name" -v wall="$wall" -v rss="$rss" -v t="$time" \
          -v size="$size" -v rows="$rows" -v mawk="$mawk_wall" -v bound="$bound_wall" -v note="$note" '
        function or_dash(x, fmt) { return (x == "-" || x == "") ? "-" : sprintf(fmt, x) }
        BEGIN {
          printf "%-24s %-15s %9.1f %8.0f %8.1f %10s %9s %9.1f %7.3f %7s%s\n", job, name, wall * 1000,
                 size / 1e6 / wall, rows / 1e6 / wall, or_dash(t, "%.1f"),
                 (t == "-") ? "-" : sprintf("%.1f", rows / 1e3 / t), rss * 1024 / 1e6, wall / mawk,
                 (name == "mawk") ? "-" : sprintf("%.2f", wall / bound), note
        }'
    done
    if [ "$job" = load ]; then
      for what in bound read_bound column_bound; do
        read -r wall rss time <<< "$(medians "$w.$what")"
        awk -v what="$what" -v wall="$wall" -v rss="$rss" -v t="$time" -v size="$size" -v rows="$rows" \
            -v bound="$bound_wall" '
          BEGIN {
            split("bound:one-pass bound:bound,read_bound:read bound:bound --read,column_bound:column bound:bound --column 2", modes, ",")
            for (i in modes) { split(modes[i], m, ":"); if (m[1] == what) { job = m[2]; name = m[3] } }
            printf "%-24s %-15s %9.1f %8.0f %8.1f %10.1f %9.1f %9.1f %7s %7.2f\n", job, name,
                   wall * 1000, size / 1e6 / wall, rows / 1e6 / wall, t, rows / 1e3 / t, rss * 1024 / 1e6,
                   "-", wall / bound
          }'
      done
    fi
  done

  # Derived figures: the index, the stream build's load, the output rate,
  # the repeated session.
  local base_mapped base_stream load_mapped load_stream wall_mapped wall_stream
  base_mapped=$(med "$work/base.load.tabsift.rss")
  base_stream=$(med "$work/base.load.tabsift_stream.rss")
  read -r wall_mapped load_mapped _ <<< "$(medians "$w.load.tabsift")"
  read -r wall_stream load_stream _ <<< "$(medians "$w.load.tabsift_stream")"
  awk -v size="$size" -v fields="$fields" -v rows="$rows" -v bm="$base_mapped" -v bs="$base_stream" \
      -v lm="$load_mapped" -v ls="$load_stream" -v wm="$wall_mapped" -v ws="$wall_stream" \
      -v q4b="$(med "$w.q4.tabsift.bytes")" -v q4t="$(med "$w.q4.tabsift.time")" \
      -v q4bt="$(med "$w.q4built.tabsift.time")" \
      -v q4w="$(med "$w.q4.tabsift.wall")" -v q3b="$(med "$w.q3.tabsift.bytes")" '
    BEGIN {
      sm = (ls - bs) * 1024 - size; mm = (lm - bm) * 1024 - size
      printf "index, measured: tabsift_stream peak RSS - start-up RSS - file = %.1f MB = %.2f B/field;", sm / 1e6, sm / fields
      printf " tabsift (mapping counted in RSS) %.1f MB = %.2f B/field\n", mm / 1e6, mm / fields
      printf "index, layout: 4 B/row = %.2f B/field at %d fields per row\n", 4 * rows / fields, fields / rows
      printf "load: tabsift_stream / tabsift wall = %.2f\n", ws / wm
      printf "Q4: %.1f MB of rows; by Time: (piped runs) %.2f GB/s with the column built first, %.2f GB/s building it; by wall minus load wall (/dev/null runs) %.2f GB/s\n", q4b / 1e6, q4b / 1e6 / q4bt, q4b / 1e6 / q4t, q4b / 1e9 / (q4w - wm)
      printf "Q3: %.1f MB of rows\n", q3b / 1e6
    }'
  for name in tabsift tabsift_stream; do
    awk -v name="$name" -v f1="$(med "$w.session.$name.q1_first.time")" -v r1="$(med "$w.session.$name.q1.time")" \
        -v f2="$(med "$w.session.$name.q2_first.time")" -v r2="$(med "$w.session.$name.q2.time")" \
        -v rss="$(med "$w.session.$name.rss")" '
      BEGIN {
        printf "session, %s (Time:): Q1 first %.1f ms, repeated %.1f ms; Q2 first %.1f ms, repeated %.1f ms; peak RSS %.1f MB\n",
               name, f1, r1, f2, r2, rss * 1024 / 1e6
      }'
  done
}

print_duckdb() {
  local label=$1 out=$work/$1.duckdb
  echo
  if [ -n "$duckdb_skip" ]; then
    echo "== DuckDB ($label rows): skipped: $duckdb_skip =="
    return
  fi
  [ -s "$out" ] || { echo "== DuckDB ($label rows): no figures (it failed) =="; return; }
  printf '== DuckDB %s (%s), %s rows: "file" reads the file in each query (1 run), "table" queries a table loaded once (median of %s runs); ms inside node ==\n' \
    "$(awk '$1 == "version" { print $2 }' "$out")" "$duckdb_package" "$label" "${BENCH_DUCKDB_RUNS:-5}"
  printf '%-8s %-7s %10s %10s %12s\n' threads source "Q1 ms" "Q2 ms" "load ms"
  local threads source cores
  cores=$(awk '$1 == "cores" { print $2 }' "$out")
  for threads in 1 all; do
    for source in file table; do
      printf '%-8s %-7s %10s %10s %12s\n' "$([ "$threads" = 1 ] && echo 1 || echo "$cores")" "$source" \
        "$(med "$work/$label.duckdb.$threads.$source.q1.time")" "$(med "$work/$label.duckdb.$threads.$source.q2.time")" \
        "$([ "$source" = table ] && med "$work/$label.duckdb.$threads.load.-.time" || echo -)"
    done
  done
}

# One line of the targets block: NAME, then A and B, which are ms ("ms"),
# bytes ("bytes") or bytes and ms ("rate", shown in GB/s), then the test:
# A / B compared with OP ("<=" or ">=") BOUND. MISSING is printed when a
# figure is missing.
target() {
  local name=$1 a=$2 b=$3 kind=$4 op=$5 bound=$6 missing=${7:-"no figures"}
  awk -v name="$name" -v a="$a" -v b="$b" -v kind="$kind" -v op="$op" -v bound="$bound" -v missing="$missing" '
    function shown(x, unit) {
      if (unit == "ms")
        return x >= 1000 ? sprintf("%.2f s", x / 1000) : sprintf("%.1f ms", x)
      return sprintf("%.1f MB", x / 1e6)
    }
    BEGIN {
      if (a == "-" || a == "" || b == "-" || b == "" || b == 0) {
        printf "%-48s %s\n", name, missing
        exit
      }
      if (kind == "rate") {
        ratio = a / 1e6 / b; figures = shown(a, "bytes") " / " shown(b, "ms"); unit = " GB/s"
      } else {
        ratio = a / b; figures = shown(a, kind) " / " shown(b, kind); unit = ""
      }
      met = op == "<=" ? ratio <= bound : ratio >= bound
      printf "%-48s %24s = %6.2f%-5s  %-11s %s\n", name, figures, ratio, unit, op " " bound unit, met ? "met" : "NOT MET"
    }'
}

print_targets() {
  local label=$1 file=$2 rows=$3
  local w=$work/$label size cores duckdb_missing name budget
  size=$(stat -c %s "$file")
  cores=$( [ -s "$w.duckdb" ] && awk '$1 == "cores" { print $2 }' "$w.duckdb" || nproc)
  duckdb_missing="skipped: no DuckDB figures (see above)"
  # The file, 8 bytes per row for the row index and for each of the three
  # columns the session builds (price, city, qty), and 16 MiB for the rest.
  budget=$(awk -v size="$size" -v rows="$rows" 'BEGIN { printf "%.0f", size + 8 * rows + 3 * 8 * rows + 16 * 2^20 }')
  echo
  echo "== targets ($label rows) =="
  target "load, tabsift / bound (wall)" "$(ms_of "$w.load.tabsift.wall")" "$(ms_of "$w.bound.wall")" ms "<=" 1.5
  target "load, tabsift_stream / bound --read (wall)" "$(ms_of "$w.load.tabsift_stream.wall")" "$(ms_of "$w.read_bound.wall")" ms "<=" 1.5
  for name in tabsift tabsift_stream; do
    target "repeated Q1, $name / DuckDB 1 thread" "$(med "$w.session.$name.q1.time")" \
      "$(med "$w.duckdb.1.table.q1.time")" ms "<=" 0.5 "$duckdb_missing"
    target "repeated Q1, $name / DuckDB $cores threads" "$(med "$w.session.$name.q1.time")" \
      "$(med "$w.duckdb.all.table.q1.time")" ms "<=" 4 "$duckdb_missing"
    target "repeated Q2 / repeated Q1, $name" "$(med "$w.session.$name.q2.time")" "$(med "$w.session.$name.q1.time")" ms "<=" 2
  done
  for name in tabsift tabsift_stream; do
    target "first Q1, $name / column bound (Time:)" "$(med "$w.session.$name.q1_first.time")" \
      "$(med "$w.column_bound.time")" ms "<=" 1.3
  done
  for name in tabsift tabsift_stream; do
    target "load + Q1, mawk / $name (wall)" "$(ms_of "$w.q1.mawk.wall")" "$(ms_of "$w.q1.$name.wall")" ms ">=" 10
  done
  for name in tabsift tabsift_stream; do
    target "Q4 rows / Time: (piped, column built), $name" "$(med "$w.q4.$name.bytes")" \
      "$(med "$w.q4built.$name.time")" rate ">=" 1
  done
  for name in tabsift tabsift_stream; do
    target "peak RSS of the session, $name / budget" \
      "$(awk -v k="$(med "$w.session.$name.rss")" 'BEGIN { printf "%.0f", k * 1024 }')" "$budget" bytes "<=" 1
  done
}

machine() {
  local cpu
  cpu=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
  echo "machine: $cpu, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg), kernel $(uname -r)"
  echo "tabsift: built $(date -r "$tabsift" '+%F %T'); source at $(git -C "$here/.." rev-parse --short HEAD 2>/dev/null || echo unknown)$(git -C "$here/.." diff --quiet HEAD -- src 2>/dev/null || echo ' + uncommitted changes in src')"
  echo "mawk: $("$mawk" -W version 2>&1 | head -n 1)"
  if [ -z "$duckdb_skip" ]; then
    echo "DuckDB: $duckdb_package in $duckdb_dir, node $(node --version)"
  else
    echo "DuckDB: skipped: $duckdb_skip"
  fi
}

setup_duckdb
echo "tabsift benchmark"
machine

# Start-up memory, to take from the peak RSS when measuring the index.
"$generate" 100 "$work/base.txt"
for _ in 1 2 3; do
  tabsift_run base load tabsift "$tabsift" "$work/base.txt"
  tabsift_run base load tabsift_stream "$tabsift_stream" "$work/base.txt"
done

done_sizes=()
for label in $sizes; do
  file=$(data_file "$label") || { warn "skipped the $label file"; continue; }
  rows=$(rows_of "$label")
  runs=$(runs_of "$label")
  echo "running $label: $runs runs of each measurement" >&2
  "$bound" "$file" > /dev/null # into the page cache
  for (( r = 1; r <= runs; r++ )); do
    bound_run "$label" bound "$file"
    bound_run "$label" read_bound --read "$file"
    bound_run "$label" column_bound --column 2 "$file"
    for job in $jobs; do
      tabsift_run "$label" "$job" tabsift "$tabsift" "$file"
      tabsift_run "$label" "$job" tabsift_stream "$tabsift_stream" "$file"
      [ "$job" = session ] || mawk_run "$label" "$job" "$file"
    done
    for job in q3 q4 q4built; do
      capture_run "$label" "$job" tabsift "$tabsift" "$file"
      capture_run "$label" "$job" tabsift_stream "$tabsift_stream" "$file"
    done
    echo "  run $r of $runs done" >&2
  done
  if [ -z "$duckdb_skip" ]; then
    echo "  DuckDB on $label" >&2
    duckdb_run "$label" "$file"
  fi

  w=$work/$label
  lines=$(sed -n 's/^Line feeds: //p' "$w.bound.out")
  mawk_rows=$(sort -u "$w.load.mawk.count")
  [ "$mawk_rows" = $(( lines - 1 )) ] || warn "mawk reads $mawk_rows data rows in the $label file, bound counts $lines lines"
  column_values=$(sed -n 's/^Values: //p' "$w.column_bound.out")
  [ "$column_values" = "$mawk_rows" ] || warn "bound --column 2 converts $column_values prices in the $label file, mawk reads $mawk_rows rows"
  for job in q1 q2 q3 q4; do
    for name in tabsift tabsift_stream; do
      check_counts "$name" "$job ($label)" "$w.$job.$name.count" "$w.$job.mawk.count"
    done
  done
  for query in q1 q2; do
    for name in tabsift tabsift_stream; do
      check_counts "$name" "the session's $query ($label)" "$w.session.$name.$query.count" "$w.$query.mawk.count"
    done
  done
  if [ -s "$w.duckdb" ]; then
    for threads in 1 all; do
      check_counts DuckDB "its table's rows ($label, threads $threads)" "$w.duckdb.$threads.load.-.count" "$w.load.mawk.count"
      for source in file table; do
        for query in q1 q2; do
          check_counts DuckDB "$query from its $source ($label, threads $threads)" \
            "$w.duckdb.$threads.$source.$query.count" "$w.$query.mawk.count"
        done
      done
    done
  fi
  done_sizes+=("$label:$file:$rows:$runs")
done

for entry in "${done_sizes[@]}"; do
  IFS=: read -r label file rows runs <<< "$entry"
  print_table "$label" "$file" "$rows" "$runs"
  print_duckdb "$label"
done

if [ "${BENCH_MICRO:-1}" != 0 ]; then
  echo
  echo "== micro-benchmarks (text layer, in-memory 1M-row table; medians of 3 repetitions) =="
  "$micro" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true 2>&1 |
    awk '/^Run on/ || /^Load Average/ || /^Benchmark/ || /^-+$/ || /_median/'
fi

echo
if [ ${#warnings[@]} -eq 0 ]; then
  echo "counts: every count of tabsift, tabsift_stream$([ -n "$duckdb_skip" ] || echo " and DuckDB") equals mawk's"
else
  printf '%s\n' "${warnings[@]}"
fi

for entry in "${done_sizes[@]}"; do
  IFS=: read -r label file rows runs <<< "$entry"
  print_targets "$label" "$file" "$rows"
done
