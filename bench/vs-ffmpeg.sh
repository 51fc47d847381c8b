#!/bin/sh
# bench/vs-ffmpeg.sh FILE: decodes every frame of the HAP movie FILE to RGBA our way
# (tools/hap-decode --all: movie reader, parallel chunk decoding, block decoding) and
# ffmpeg's way (ffmpeg -c:v hap -i FILE -f null -), with the same number of threads, and
# prints both frame rates, then "ratio: X" (ours / ffmpeg's). Each side runs PELMO_RUNS
# times (default 3) with the file in the page cache; the fastest run counts. Both use as
# many threads as we have hardware threads (our pool and the calling thread).
# Uses the build in build/, or the build folder named by PELMO_BUILD.
set -eu

if [ $# -ne 1 ]; then
  echo "usage: $0 FILE" >&2
  exit 2
fi
file=$1
build=${PELMO_BUILD:-$(cd "$(dirname "$0")/.." && pwd)/build}
tool=$build/tools/hap-decode
runs=${PELMO_RUNS:-3}
if [ ! -x "$tool" ]; then
  echo "$tool not found: build the project first" >&2
  exit 1
fi
command -v ffmpeg >/dev/null || { echo "ffmpeg not found" >&2; exit 1; }
cat "$file" >/dev/null

# ffmpeg's "rtime" covers decoding (and the null muxer), not start-up and probing; ours
# likewise starts once the movie is open. Its frame count comes from its progress report.
# The two sides take turns, so a busy machine slows both alike.
best_ours=0
best_ffmpeg=0
i=0
while [ "$i" -lt "$runs" ]; do
  out=$("$tool" "$file" --all)
  frames=$(echo "$out" | sed -n 's/^frames: //p')
  threads=$(echo "$out" | sed -n 's/^threads: //p')
  fps=$(echo "$out" | sed -n 's/^fps: //p')
  best_ours=$(awk -v a="$best_ours" -v b="$fps" 'BEGIN { print (b > a) ? b : a }')

  log=$(ffmpeg -hide_banner -nostats -benchmark -progress pipe:1 -threads "$threads" -c:v hap -i "$file" \
    -map 0:v:0 -f null - 2>&1)
  ff_frames=$(echo "$log" | sed -n 's/^frame=//p' | tail -n 1)
  rtime=$(echo "$log" | sed -n 's/.*bench:.*rtime=\([0-9.]*\)s.*/\1/p' | tail -n 1)
  if [ -z "$ff_frames" ] || [ -z "$rtime" ]; then
    echo "could not read ffmpeg's frame count and time:" >&2
    echo "$log" >&2
    exit 1
  fi
  if [ "$ff_frames" != "$frames" ]; then
    echo "frame counts differ: ours $frames, ffmpeg's $ff_frames" >&2
    exit 1
  fi
  fps=$(awk -v n="$ff_frames" -v t="$rtime" 'BEGIN { printf "%.2f", (t > 0 ? n / t : 0) }')
  best_ffmpeg=$(awk -v a="$best_ffmpeg" -v b="$fps" 'BEGIN { print (b > a) ? b : a }')
  i=$((i + 1))
done

echo "file: $file"
echo "frames: $frames"
echo "threads: $threads"
echo "ours fps: $best_ours"
echo "ffmpeg fps: $best_ffmpeg"
awk -v a="$best_ours" -v b="$best_ffmpeg" 'BEGIN { printf "ratio: %.3f\n", (b > 0 ? a / b : 0) }'
