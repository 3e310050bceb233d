#!/usr/bin/env bash
# Runs fuzz targets of a fuzz build (cmake -DLFSIM_FUZZ=ON) for SECONDS each, one after the
# other, on a scratch copy of their seed corpora; stops at the first finding and prints it.
# Inputs may grow to 128 KiB (libFuzzer's default stops at 4 KiB, the largest seed or so), so
# that a line of 70 KB, as a long dotted TOML key or a long table row, can be reached.
#   tests/fuzz/run_fuzzers.sh BUILD_DIR SECONDS [TARGET...]
set -euo pipefail
build=$1
seconds=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(driver_parameters analysis_options case_records console_answers whole_run drive_file design_file
                                     optimise_file driver_database target_curve plot_tables simulate_input sweep_file sweep_share)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for t in "${targets[@]}"; do
  mkdir -p "$work/$t"
  if ! "$build/fuzz/${t}_fuzz" -max_total_time="$seconds" -max_len=131072 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$work/$t-" "$work/$t" "$here/corpus/$t" > "$work/$t.log" 2>&1; then
    tail -n 60 "$work/$t.log"
    for f in "$work/$t"-*; do
      [ -e "$f" ] || continue
      echo "input $(basename "$f") (hex):"
      od -A d -t x1 -v "$f" | head -n 40
    done
    exit 1
  fi
  echo "$t: $(grep -m1 'stat::number_of_executed_units' "$work/$t.log" | awk '{print $2}') executions in ${seconds} s"
done
