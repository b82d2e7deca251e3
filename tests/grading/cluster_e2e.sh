#!/usr/bin/env bash
# Grading one class split into shares (--shard K/N) the two ways
# docs/grading.md shows, for real, on this machine alone: a Slurm job array
# (one share a task, and a merge job that waits for the array), and GNU
# parallel over ssh (each share graded through an ssh login, the class sent
# and the part brought back by parallel). Each way's merged report must hold
# the results that one grader gives for the whole class. The servers (munge,
# slurmctld, slurmd, sshd: tests/grading/cluster_lib.sh) listen on
# 127.0.0.1 only and are stopped by their process ids. Needs root (the
# sandbox) and what tools/setup.sh installs for it.
# Usage: cluster_e2e.sh SOURCE-DIR BUILD-DIR
set -uo pipefail
source_dir=$1 build=$2
if [ "$(id -u)" -ne 0 ]; then
    echo "class grading needs root: skipped"
    exit 77
fi
# shellcheck source=tests/grading/cluster_lib.sh
source "$source_dir/tests/grading/cluster_lib.sh"
# shellcheck source-path=SCRIPTDIR source=../support/checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
for tool in munged slurmctld slurmd sbatch /usr/sbin/sshd ssh parallel rsync ss ps; do
    command -v "$tool" >/dev/null ||
        fail "$tool is not installed (tools/setup.sh installs it)"
done
[ "$failures" -eq 0 ] || exit 1

work=$(mktemp -d)
trap 'cluster_stop; rm -rf "$work"' EXIT
trap 'exit 1' INT TERM
# The package where only its owner may read it, as in a home folder.
prefix="$work/home/dovra"
mkdir -m 0700 "$work/home"
cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "FAIL: cmake --install"; exit 1; }
grade="$prefix/bin/dovra-grade"

# The class: 7 submissions, 2 scripts. "anna lee" and "anna_lee" have the
# same name in the report's folders, and fall into different shares: each
# share must still give them the keys one grader gives them.
class="$work/class"
pieces="$source_dir/tests/grading/class"
mkdir -p "$class/submissions/folder_student" "$class/scripts"
cp "$pieces/clicks.scr" "$pieces/ticks.scr" "$class/scripts/"
cp "$pieces/reference.cpp" "$class/reference.cpp"
wrong() { sed 's/DOVRA_draw_circle(4, x, y, 10)/DOVRA_draw_circle(3, x, y, 10)/' "$pieces/reference.cpp"; }
for who in correct "anna lee" folder_student/main; do
    cp "$pieces/reference.cpp" "$class/submissions/$who.cpp"
done
for who in wrong anna_lee zoe; do
    wrong >"$class/submissions/$who.cpp"
done
printf 'int main() { return missing_name; }\n' >"$class/submissions/no_compile.cpp"
grade_options=(--reference reference.cpp --scripts scripts --time 10)

# The results without the time each took, one line a row (every column
# but "seconds", in order).
results() {
    python3 -c 'import csv, json, sys
for row in csv.DictReader(open(sys.argv[1], newline="")):
    del row["seconds"]
    print(json.dumps(list(row.items())))' "$1"
}
# The submissions' folders in a report (named by the report's keys).
folders() { (cd "$1/submissions" && printf '%s ' *); }
same_as_whole() { # WAY REPORT
    if [ ! -f "$2/results.csv" ]; then
        fail "$1: no merged report"
    elif [ "$(results "$2/results.csv")" != "$(results "$work/whole/results.csv")" ]; then
        fail "$1: the merged results differ from one grader's:"
        diff <(results "$work/whole/results.csv") <(results "$2/results.csv") | head -20
    elif [ "$(folders "$2")" != "$(folders "$work/whole")" ]; then
        fail "$1: the merged report's folders are not one grader's:" \
            "$(folders "$2")against $(folders "$work/whole")"
    else
        echo "$1: the merged results and folders are one grader's"
    fi
}

# One grader, the whole class: what the shares must add up to.
start=$(date +%s)
(cd "$class" && "$grade" class submissions "${grade_options[@]}" --out "$work/whole" -j 2) ||
    fail "grading the whole class"
echo "one grader: $(($(date +%s) - start)) s"
# What each submission gets: submission,script,result,reason (its start);
# an equal picture has 0 pixels that differ, a different one some.
python3 - "$work/whole/results.csv" <<'PY' || fail "one grader's results for the class are not the expected ones"
import csv, sys
expected = {}
for who in ("anna lee", "correct", "folder_student"):
    for script in ("clicks", "ticks"):
        expected[who, script] = ("equal", "")
for who in ("anna_lee", "wrong", "zoe"):
    for script in ("clicks", "ticks"):
        expected[who, script] = ("different", "")
for script in ("clicks", "ticks"):
    expected["no_compile", script] = ("no picture", "does not build")
got = {}
for row in csv.DictReader(open(sys.argv[1], newline="")):
    key = row["submission"], row["script"]
    got[key] = (row["result"], row["reason"])
    result, reason = expected.get(key, ("?", ""))
    pixels = int(row["pixels"] or -1)
    if row["result"] != result or not row["reason"].startswith(reason) or \
            (result == "equal" and pixels != 0) or (result == "different" and pixels <= 0):
        print("%s with %s: got %s (%s pixels): %s; expected %s" % (
            key[0], key[1], row["result"], row["pixels"], row["reason"], result))
        sys.exit(1)
missing = sorted(set(expected) - set(got))
if missing:
    print("no result for", missing)
    sys.exit(1)
PY

# Servers of this test's, listening anywhere but on 127.0.0.1.
listening_elsewhere() {
    local pid
    for pid in "${cluster_pids[@]}"; do
        ss -H -ltunp 2>/dev/null | grep "pid=$pid," | awk '$5 !~ /^127\.0\.0\.1:/'
    done
}

# Slurm: an array of 3 tasks, one share each, then the merge.
slurm="$work/slurm"
mkdir -p "$slurm/parts"
start=$(date +%s)
if cluster_start_slurm "$(nproc)"; then
    echo "Slurm up: $(($(date +%s) - start)) s"
    cat >"$slurm/grade.sbatch" <<EOF
#!/bin/bash
#SBATCH --job-name=grade
#SBATCH --cpus-per-task=1
cd "$class" && exec "$grade" class submissions ${grade_options[*]} -j 1 \\
    --shard "\$SLURM_ARRAY_TASK_ID/3" --out "$slurm/parts/part-\$SLURM_ARRAY_TASK_ID"
EOF
    cat >"$slurm/merge.sbatch" <<EOF
#!/bin/bash
#SBATCH --job-name=merge
exec "$grade" merge --out "$slurm/report" "$slurm"/parts/part-*
EOF
    start=$(date +%s)
    array=$(sbatch --parsable --array=1-3 --chdir="$slurm" --output="$slurm/grade-%a.out" \
        "$slurm/grade.sbatch")
    merge=$(sbatch --parsable --dependency="afterok:$array" --kill-on-invalid-dep=yes \
        --chdir="$slurm" --output="$slurm/merge.out" "$slurm/merge.sbatch")
    if [ -z "$array" ] || [ -z "$merge" ]; then
        fail "sbatch did not take the jobs"
    else
        cluster_wait_job "$merge" 300
        state=$cluster_job_state
        echo "Slurm: the array and the merge took $(($(date +%s) - start)) s"
        [ "$state" = COMPLETED ] || fail "the merge job: $state"
        tasks=$(scontrol show job "$array" | grep -o 'JobState=[A-Z_]*' | sort | uniq -c | xargs)
        [ "$tasks" = "3 JobState=COMPLETED" ] || fail "the array's tasks: $tasks"
        if [ "$state" != COMPLETED ] || [ "$tasks" != "3 JobState=COMPLETED" ]; then
            tail -n 5 "$slurm"/*.out
        fi
        same_as_whole Slurm "$slurm/report"
    fi
    # A task that fails (share 4 of 3, which the grader refuses) cancels
    # the merge that waits for it: no report from part of a class.
    array=$(sbatch --parsable --array=4 --chdir="$slurm" --output="$slurm/grade-%a.out" \
        "$slurm/grade.sbatch")
    merge=$(sbatch --parsable --dependency="afterok:$array" --kill-on-invalid-dep=yes \
        --chdir="$slurm" --output="$slurm/merge-after-failure.out" --wrap \
        "\"$grade\" merge --out \"$slurm/report-after-failure\" parts/part-*")
    cluster_wait_job "$merge" 120
    state=$cluster_job_state
    [ "$state" = CANCELLED ] || fail "the merge after a failed task: $state, not CANCELLED"
    [ ! -e "$slurm/report-after-failure" ] || fail "a merge ran after a failed task"
    grep -q -- "--shard takes K/N" "$slurm/grade-4.out" ||
        fail "the failed task did not say why: $(cat "$slurm/grade-4.out")"
    problem=$(listening_elsewhere)
    [ -z "$problem" ] || fail "a server listens beyond 127.0.0.1: $problem"
else
    fail "Slurm did not start"
    cluster_logs
fi

# GNU parallel: 3 shares over ssh to two "machines" (lab1 and lab2, both
# this one), each graded in a folder of its own that parallel sends the
# class to and brings the part back from.
start=$(date +%s)
if cluster_start_sshd lab1 lab2; then
    echo "sshd up: $(($(date +%s) - start)) s"
    start=$(date +%s)
    (cd "$class" && timeout 300 parallel --will-cite --ssh "ssh -F $cluster_dir/ssh/config" \
        --sshlogin 1/lab1,1/lab2 --workdir "$work/remote" \
        --basefile submissions --basefile scripts --basefile reference.cpp --return 'part-{}' \
        "$grade" class submissions "${grade_options[@]}" -j 1 --shard '{}/3' --out 'part-{}' \
        ::: 1 2 3) || fail "parallel over ssh: exit code $?"
    echo "parallel over ssh took $(($(date +%s) - start)) s"
    # Graded in the remote folder, and brought back from there.
    for k in 1 2 3; do
        [ -f "$work/remote/part-$k/part.json" ] || fail "share $k was not graded in the remote folder"
    done
    "$grade" merge --out "$work/ssh-report" "$class"/part-* >/dev/null || fail "merging the parts from ssh"
    same_as_whole "parallel over ssh" "$work/ssh-report"
    # The cleaning up that docs/grading.md shows.
    parallel --will-cite --ssh "ssh -F $cluster_dir/ssh/config" --nonall \
        --sshlogin 1/lab1,1/lab2 rm -rf "$work/remote" || fail "parallel --nonall"
    [ ! -e "$work/remote" ] || fail "the remote folder is left after parallel --nonall rm -rf"
    logins=$(grep -c 'Accepted publickey for root' "$cluster_dir/ssh/sshd.log")
    [ "$logins" -ge 3 ] || fail "sshd saw $logins logins, fewer than the shares"
    problem=$(listening_elsewhere)
    [ -z "$problem" ] || fail "a server listens beyond 127.0.0.1: $problem"
else
    fail "sshd did not start"
    cluster_logs
fi

# Every server ends with the test.
started=("${cluster_pids[@]}")
cluster_stop
for pid in "${started[@]}"; do
    cluster_alive "$pid" && fail "process $pid ($(ps -o comm= -p "$pid")) still runs after the stop"
done

end_checks "grading a class across machines: all checks passed"
