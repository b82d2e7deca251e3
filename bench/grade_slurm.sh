#!/usr/bin/env bash
# Measures a class graded by a Slurm job array against the same class graded
# by one grader, on this machine alone: COUNT generated submissions x 3
# scripts (tests/grading/make_class.sh), graded by one `dovra-grade class
# -j CPUS`, and by an array of CPUS tasks (one processor each, `--shard K/CPUS
# -j 1`) followed by a merge job (`--dependency=afterok`), on a Slurm
# cluster of one node (tests/grading/cluster_lib.sh, on 127.0.0.1). RUNS
# runs of each, taken in turn; prints each run, the medians, and whether
# the results agree. Needs root (the sandbox), Slurm and munge.
# Usage: bench/grade_slurm.sh [BUILD-DIR] [COUNT] [RUNS]   (default build/linux, 200, 3)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/linux}
count=${2:-200}
runs=${3:-3}
cpus=$(nproc)
# shellcheck source=tests/grading/cluster_lib.sh
source "$root/tests/grading/cluster_lib.sh"
work=$(mktemp -d)
trap 'cluster_stop; rm -rf "$work"' EXIT
trap 'exit 1' INT TERM
cmake --install "$build" --prefix "$work/prefix" >/dev/null || exit 1
grade="$work/prefix/bin/dovra-grade"
"$root/tests/grading/make_class.sh" "$work/class" "$count" || exit 1
echo "class: $(find "$work/class/submissions" -mindepth 1 -maxdepth 1 | wc -l) submissions" \
    "x $(find "$work/class/scripts" -name '*.scr' | wc -l) scripts; $cpus processors"
cluster_start_slurm "$cpus" || { cluster_logs; exit 1; }
options=(class "$work/class/submissions" --reference "$work/class/reference.cpp"
    --scripts "$work/class/scripts")

now() { date +%s.%N; }
seconds() { python3 -c "import sys; print('%.1f' % (float(sys.argv[2]) - float(sys.argv[1])))" "$1" "$2"; }
# The results without the time each took (every column but "seconds").
results() {
    python3 -c 'import csv, json, sys
for row in csv.DictReader(open(sys.argv[1], newline="")):
    del row["seconds"]
    print(json.dumps(list(row.items())))' "$1"
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Each task and the merge write when they started and ended.
cat >"$work/grade.sbatch" <<EOF
#!/bin/bash
#SBATCH --cpus-per-task=1
echo "start \$(date +%s.%N)"
"$grade" ${options[*]} --shard "\$SLURM_ARRAY_TASK_ID/$cpus" -j 1 \\
    --out "parts/part-\$SLURM_ARRAY_TASK_ID" || exit 1
echo "end \$(date +%s.%N)"
EOF
cat >"$work/merge.sbatch" <<EOF
#!/bin/bash
echo "start \$(date +%s.%N)"
"$grade" merge --out report parts/part-* || exit 1
echo "end \$(date +%s.%N)"
EOF
stamp() { sed -n "s/^$1 //p" "$2"; }

one=() array=() shares=() merges=() waits=() differ=0
for ((run = 1; run <= runs; run++)); do
    start=$(now)
    "$grade" "${options[@]}" -j "$cpus" --out "$work/one-$run" >/dev/null || exit 1
    one+=("$(seconds "$start" "$(now)")")

    folder="$work/slurm-$run"
    mkdir -p "$folder/parts"
    start=$(now)
    job=$(sbatch --parsable --array="1-$cpus" --chdir="$folder" --output="$folder/grade-%a.out" \
        "$work/grade.sbatch")
    merge=$(sbatch --parsable --dependency="afterok:$job" --kill-on-invalid-dep=yes \
        --chdir="$folder" --output="$folder/merge.out" "$work/merge.sbatch")
    cluster_wait_job "$merge" 1800
    state=$cluster_job_state
    if [ "$state" != COMPLETED ]; then
        echo "run $run: the merge job: $state"
        tail -n 5 "$folder"/*.out
        exit 1
    fi
    array+=("$(seconds "$start" "$(stamp end "$folder/merge.out")")")
    last=0 longest=0 each=""
    for ((k = 1; k <= cpus; k++)); do
        took=$(seconds "$(stamp start "$folder/grade-$k.out")" "$(stamp end "$folder/grade-$k.out")")
        each+="${each:+, }$took s"
        longest=$(printf '%s\n%s\n' "$longest" "$took" | sort -g | tail -1)
        last=$(printf '%s\n%s\n' "$last" "$(stamp end "$folder/grade-$k.out")" | sort -g | tail -1)
    done
    shares+=("$longest")
    merges+=("$(seconds "$(stamp start "$folder/merge.out")" "$(stamp end "$folder/merge.out")")")
    waits+=("$(seconds "$last" "$(stamp start "$folder/merge.out")")")
    same="the same"
    if [ "$(results "$work/one-$run/results.csv")" != "$(results "$folder/report/results.csv")" ]; then
        same=DIFFERENT
        differ=1
        diff <(results "$work/one-$run/results.csv") <(results "$folder/report/results.csv") | head -8
    fi
    echo "run $run: one grader -j $cpus: ${one[-1]} s; Slurm array of $cpus x -j 1 and the merge:" \
        "${array[-1]} s (shares $each; merge ${merges[-1]} s, the merge" \
        "started ${waits[-1]} s after the last share ended); results: $same"
    rm -rf "$work/one-$run" "$folder"
done
echo "medians of $runs: one grader $(median "${one[@]}") s; Slurm array and merge" \
    "$(median "${array[@]}") s (slowest share $(median "${shares[@]}") s," \
    "merge $(median "${merges[@]}") s, the merge's start $(median "${waits[@]}") s after the shares)"
exit "$differ"
