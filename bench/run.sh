#!/usr/bin/env bash
# Benchmark tabsift and tabsift_stream against mawk and a one-pass lower bound
# on generated files, then run the text layer's micro-benchmarks.
#
#   bash bench/run.sh BUILD_DIR [--quick]
#
# BUILD_DIR is a Release build configured with -DTABSIFT_BUILD_BENCH=ON.
# Environment:
#   TABSIFT_BENCH_DIR   where the data files live (default /tmp/tabsift-bench)
#   BENCH_QUICK=1       the 1M-row file only (same as --quick)
#   BENCH_SIZES         row counts to run, e.g. "1M 10M" (the default)
#   BENCH_RUNS          runs per measurement on the 1M file (default 5)
#   BENCH_RUNS_10M      runs per measurement on the 10M file (default 3)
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
    10M) echo "${BENCH_RUNS_10M:-3}" ;;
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

# The sessions and the mawk programs of the jobs. mawk prints its count on
# standard error so that its rows can go to /dev/null as tabsift's do.
jobs="load q1 q2 q3 q4 q1x10"
declare -A title session awk_program rows_out
title[load]="load only"
title[q1]="Q1 count price>500"
title[q2]="Q2 count Paris,qty<10"
title[q3]="Q3 select id,name >null"
title[q4]="Q4 whole rows >null"
title[q1x10]="10 x Q1, one session"
session[load]="exit"
session[q1]="count | price > 500"$'\n'"exit"
session[q2]="count | city == 'Paris' and qty < 10"$'\n'"exit"
session[q3]="select id,name | price < 10"$'\n'"exit"
session[q4]="price > 500"$'\n'"exit"
session[q1x10]="$(for _ in 1 2 3 4 5 6 7 8 9 10; do echo "count | price > 500"; done)"$'\n'"exit"
count_to_stderr='END { print n + 0 > "/dev/stderr" }'
awk_program[load]="NR > 1 { n++ } $count_to_stderr"
awk_program[q1]="NR > 1 && \$2 > 500 { n++ } $count_to_stderr"
awk_program[q2]="NR > 1 && \$5 == \"Paris\" && \$3 < 10 { n++ } $count_to_stderr"
awk_program[q3]="NR > 1 && \$2 < 10 { n++; print \$1 \"|\" \$6 } $count_to_stderr"
awk_program[q4]="NR > 1 && \$2 > 500 { n++; print } $count_to_stderr"
rows_out[q3]=1
rows_out[q4]=1
for job in $jobs; do
  printf '%s\n' "${session[$job]}" > "$work/$job.session"
done

warnings=()
warn() { warnings+=("WARNING: $*"); echo "WARNING: $*" >&2; }

# One run of PROGRAM (tabsift or tabsift_stream) on JOB. Samples go to
# $work/LABEL.JOB.PROGRAM.{wall,rss,time,count}. A job whose rows go to
# /dev/null has no readable summary: its "Time:" and counts come from one
# extra run per size whose output is counted through a pipe (capture_run).
tabsift_run() {
  local label=$1 job=$2 name=$3 program=$4 file=$5
  local key=$work/$label.$job.$name report=$work/report tail=$work/tail wall rss status
  if [ -n "${rows_out[$job]:-}" ]; then
    "$measure" "$report" - "$program" "$file" < "$work/$job.session" > /dev/null
  else
    "$measure" "$report" "$tail" "$program" "$file" < "$work/$job.session"
    sed -n 's/^Time: *\([0-9.]*\)ms$/\1/p' "$tail" >> "$key.time"
    sed -n 's/^Number of results: //p' "$tail" >> "$key.count"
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
  sed -n 's/^Time: *\([0-9.]*\)ms$/\1/p' "$tail" > "$key.time"
  sed -n 's/^Number of results: //p' "$tail" > "$key.count"
  read -r _ _ _ bytes < "$report"
  echo "$bytes" > "$key.bytes"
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

bound_run() {
  local label=$1 file=$2
  local key=$work/$label.load.bound report=$work/report tail=$work/tail wall rss
  "$measure" "$report" "$tail" "$bound" "$file"
  read -r wall rss _ _ < "$report"
  echo "$wall" >> "$key.wall"
  echo "$rss" >> "$key.rss"
  sed -n 's/^Time: *\([0-9.]*\)ms$/\1/p' "$tail" >> "$key.time"
  sed -n 's/^Line feeds: //p' "$tail" > "$key.lines"
}

# Medians of one program's samples on one job: "wall_s rss_kib time_ms",
# "-" where there are none.
medians() {
  local key=$1 wall rss time
  wall=$( [ -s "$key.wall" ] && median < "$key.wall" || echo -)
  rss=$( [ -s "$key.rss" ] && median < "$key.rss" || echo -)
  time=$( [ -s "$key.time" ] && median < "$key.time" || echo -)
  echo "$wall $rss $time"
}

check_counts() { # every tabsift count of the job against mawk's
  local label=$1 job=$2 name=$3 reference=$4
  local key=$work/$label.$job.$name expected got
  [ -s "$key.count" ] || { warn "$name printed no result count on $job ($label)"; return; }
  expected=$(sort -u "$work/$label.$reference.mawk.count")
  if [ "$(wc -l <<< "$expected")" != 1 ]; then
    warn "mawk counts differ between runs on $job ($label): $(tr '\n' ' ' <<< "$expected")"
    return
  fi
  while read -r got; do
    [ "$got" = "$expected" ] || warn "$name counts $got on $job ($label), mawk $expected"
  done < <(sort -u "$key.count")
}

print_table() {
  local label=$1 file=$2 rows=$3 runs=$4
  local size fields
  size=$(stat -c %s "$file")
  fields=$(( rows * 8 ))
  echo
  printf '== %s rows: %s, %.1f MB, %d data rows, %d fields; medians of %d runs ==\n' \
    "$label" "$file" "$(awk -v s="$size" 'BEGIN { print s / 1e6 }')" "$rows" "$fields" "$runs"
  printf '%-24s %-15s %9s %8s %8s %10s %9s %9s %7s %7s\n' \
    job program "wall ms" "MB/s" "Mrows/s" "Time: ms" "q Mrow/s" "RSS MB" "/mawk" "/bound"
  local bound_wall mawk_q1_wall
  read -r bound_wall _ _ <<< "$(medians "$work/$label.load.bound")"
  read -r mawk_q1_wall _ _ <<< "$(medians "$work/$label.q1.mawk")"
  local wall rss time mawk_wall note
  for job in $jobs; do
    read -r mawk_wall _ _ <<< "$(medians "$work/$label.$job.mawk")"
    # mawk has no session: ten queries are ten runs of Q1.
    [ "$job" != q1x10 ] || mawk_wall=$(awk -v w="$mawk_q1_wall" 'BEGIN { print 10 * w }')
    for name in tabsift tabsift_stream mawk; do
      note=""
      read -r wall rss time <<< "$(medians "$work/$label.$job.$name")"
      if [ "$job" = q1x10 ] && [ "$name" = mawk ]; then
        wall=$mawk_wall
        rss=$(medians "$work/$label.q1.mawk" | awk '{ print $2 }')
        note=" (10 x Q1)"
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
      read -r wall rss time <<< "$(medians "$work/$label.load.bound")"
      awk -v wall="$wall" -v rss="$rss" -v t="$time" -v size="$size" -v rows="$rows" '
        BEGIN {
          printf "%-24s %-15s %9.1f %8.0f %8.1f %10.1f %9.1f %9.1f %7s %7.2f\n", "one-pass bound", "bound",
                 wall * 1000, size / 1e6 / wall, rows / 1e6 / wall, t, rows / 1e3 / t, rss * 1024 / 1e6,
                 "-", 1
        }'
    fi
  done

  # Derived figures: the index, the stream build's load, the output rate.
  local base_mapped base_stream load_mapped load_stream wall_mapped wall_stream
  read -r _ base_mapped _ <<< "$(medians "$work/base.load.tabsift")"
  read -r _ base_stream _ <<< "$(medians "$work/base.load.tabsift_stream")"
  read -r wall_mapped load_mapped _ <<< "$(medians "$work/$label.load.tabsift")"
  read -r wall_stream load_stream _ <<< "$(medians "$work/$label.load.tabsift_stream")"
  local q4_bytes q4_time q4_wall q3_bytes
  q4_bytes=$(cat "$work/$label.q4.tabsift.bytes")
  q4_time=$(cat "$work/$label.q4.tabsift.time")
  read -r q4_wall _ _ <<< "$(medians "$work/$label.q4.tabsift")"
  q3_bytes=$(cat "$work/$label.q3.tabsift.bytes")
  awk -v size="$size" -v fields="$fields" -v rows="$rows" -v bm="$base_mapped" -v bs="$base_stream" \
      -v lm="$load_mapped" -v ls="$load_stream" -v wm="$wall_mapped" -v ws="$wall_stream" \
      -v q4b="$q4_bytes" -v q4t="$q4_time" -v q4w="$q4_wall" -v q3b="$q3_bytes" '
    BEGIN {
      sm = (ls - bs) * 1024 - size; mm = (lm - bm) * 1024 - size
      printf "index, measured: tabsift_stream peak RSS - start-up RSS - file = %.1f MB = %.2f B/field;", sm / 1e6, sm / fields
      printf " tabsift (mapping counted in RSS) %.1f MB = %.2f B/field\n", mm / 1e6, mm / fields
      printf "index, layout: 8 B/row = %.2f B/field at %d fields per row\n", 8 * rows / fields, fields / rows
      printf "load: tabsift_stream / tabsift wall = %.2f\n", ws / wm
      printf "Q4: %.1f MB of rows; by Time: (piped run) %.2f GB/s; by wall minus load wall (/dev/null runs) %.2f GB/s\n", q4b / 1e6, q4b / 1e6 / q4t, q4b / 1e9 / (q4w - wm)
      printf "Q3: %.1f MB of rows\n", q3b / 1e6
    }'
}

machine() {
  local cpu
  cpu=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
  echo "machine: $cpu, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg), kernel $(uname -r)"
  echo "tabsift: built $(date -r "$tabsift" '+%F %T'); source at $(git -C "$here/.." rev-parse --short HEAD 2>/dev/null || echo unknown)$(git -C "$here/.." diff --quiet HEAD -- src 2>/dev/null || echo ' + uncommitted changes in src')"
  echo "mawk: $("$mawk" -W version 2>&1 | head -n 1)"
}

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
    bound_run "$label" "$file"
    for job in $jobs; do
      tabsift_run "$label" "$job" tabsift "$tabsift" "$file"
      tabsift_run "$label" "$job" tabsift_stream "$tabsift_stream" "$file"
      [ "$job" = q1x10 ] || mawk_run "$label" "$job" "$file"
    done
    echo "  run $r of $runs done" >&2
  done
  for job in q3 q4; do
    capture_run "$label" "$job" tabsift "$tabsift" "$file"
    capture_run "$label" "$job" tabsift_stream "$tabsift_stream" "$file"
  done

  lines=$(cat "$work/$label.load.bound.lines")
  mawk_rows=$(sort -u "$work/$label.load.mawk.count")
  [ "$mawk_rows" = $(( lines - 1 )) ] || warn "mawk reads $mawk_rows data rows in the $label file, bound counts $lines lines"
  for job in q1 q2 q3 q4 q1x10; do
    reference=$job
    [ "$job" = q1x10 ] && reference=q1
    check_counts "$label" "$job" tabsift "$reference"
    check_counts "$label" "$job" tabsift_stream "$reference"
  done
  done_sizes+=("$label:$file:$rows:$runs")
done

for entry in "${done_sizes[@]}"; do
  IFS=: read -r label file rows runs <<< "$entry"
  print_table "$label" "$file" "$rows" "$runs"
done

if [ "${BENCH_MICRO:-1}" != 0 ]; then
  echo
  echo "== micro-benchmarks (text layer, in-memory 1M-row table; medians of 3 repetitions) =="
  "$micro" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true 2>&1 |
    awk '/^Run on/ || /^Load Average/ || /^Benchmark/ || /^-+$/ || /_median/'
fi

echo
if [ ${#warnings[@]} -eq 0 ]; then
  echo "counts: every tabsift and tabsift_stream count equals mawk's"
else
  printf '%s\n' "${warnings[@]}"
fi
