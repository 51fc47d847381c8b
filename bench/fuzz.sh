#!/usr/bin/env bash
# bench/fuzz.sh TARGET SECONDS: builds the fuzz targets (build-fuzz, clang) and runs one of
# them for SECONDS on its corpus (build-fuzz/fuzz/corpus/TARGET, grown run after run, plus
# the generated seeds), with its dictionary. TARGET is mov_demuxer, wav_demuxer,
# audio_demuxer, hap_decode, dxt_blocks, prefs_file, png_read or expression. Exit status non-zero on any
# finding; the input is left in build-fuzz/fuzz/findings. FUZZ_FORK=N runs N processes at once;
# FUZZ_NO_BUILD=1 skips the build; FUZZ_SEED=N repeats a run; FUZZ_TIMEOUT=S is the time one
# input may take (5 s by default).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -ne 2 ]; then
  echo "usage: bench/fuzz.sh TARGET SECONDS" >&2
  exit 2
fi
target=$1
seconds=$2

if [ "${FUZZ_NO_BUILD:-0}" != 1 ]; then
  CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPELMO_FUZZ=ON -DPELMO_ENGINE_ONLY=ON >/dev/null
  cmake --build build-fuzz -j "${FUZZ_BUILD_JOBS:-3}" --target pelmo_fuzz >/dev/null
fi

dir=build-fuzz/fuzz
binary=$dir/fuzz_$target
if [ ! -x "$binary" ]; then
  echo "fuzz.sh: no target $target" >&2
  exit 2
fi
mkdir -p "$dir/corpus/$target" "$dir/findings"

args=(-max_total_time="$seconds" -rss_limit_mb=2048 -timeout="${FUZZ_TIMEOUT:-5}" -print_final_stats=1
      -close_fd_mask=1 -artifact_prefix="$dir/findings/$target-")
if [ -s "$dir/$target.dict" ]; then args+=(-dict="$dir/$target.dict"); fi
if [ -n "${FUZZ_SEED:-}" ]; then args+=(-seed="$FUZZ_SEED"); fi
if [ -n "${FUZZ_FORK:-}" ]; then args+=(-fork="$FUZZ_FORK" -ignore_crashes=0); fi

# The readers print their diagnostics on standard output (closed above); leaks are findings.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
exec "$binary" "${args[@]}" "$dir/corpus/$target" "$dir/seeds/$target"
