# shellcheck shell=bash
# Shell functions (sourced) that start, on this machine alone, what grading
# a class across machines runs on: a Slurm cluster of one node (slurmctld
# and slurmd, with munge for their credentials), and an ssh server that
# GNU parallel logs in to under the names lab1, lab2, ... Each server
# listens on 127.0.0.1 only, keeps its keys, state and logs in a folder of
# its own (cluster_dir), and cluster_stop ends it by its process id. Needs
# root. Used by tests/grading/cluster_e2e.sh and bench/grade_slurm.sh.
#
#   cluster_start_slurm CPUS      exports SLURM_CONF; the partition "grading"
#   cluster_start_sshd NAMES...   writes $cluster_dir/ssh/config (ssh -F)
#   cluster_wait_job JOB SECONDS  sets cluster_job_state to the job's end
#   cluster_logs                  the servers' logs, for a failure
#   cluster_stop                  cancels the jobs, ends every server

cluster_dir=""
cluster_pids=()     # every server started here, in the order started
cluster_made_run_sshd=""
cluster_job_state=""

# The folder of the servers' files: searchable by everyone, as munged wants
# of the folders above its socket.
cluster_folder() {
    if [ -z "$cluster_dir" ]; then
        cluster_dir=$(mktemp -d -t dovra-cluster.XXXXXX) || return 1
        chmod 0755 "$cluster_dir"
    fi
}

# COUNT free TCP ports on 127.0.0.1, one a line (held open together, so
# that they differ).
cluster_free_ports() {
    python3 - "$1" <<'PY'
import socket, sys
held = []
for _ in range(int(sys.argv[1])):
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    held.append(s)
print("\n".join(str(s.getsockname()[1]) for s in held))
PY
}

# Runs COMMAND... until it succeeds, for at most SECONDS; 1 if it never did.
cluster_wait_for() {
    local seconds=$1 start
    shift
    start=$(date +%s)
    until "$@" >/dev/null 2>&1; do
        [ $(($(date +%s) - start)) -lt "$seconds" ] || return 1
        sleep 0.2
    done
}

# Whether the process PID still runs (a zombie does not).
cluster_alive() {
    local state
    state=$(ps -o stat= -p "$1" 2>/dev/null) || return 1
    [[ $state != Z* ]]
}

cluster_start_munge() {
    local dir="$cluster_dir/munge"
    mkdir -m 0755 "$dir" || return 1
    head -c 1024 /dev/urandom >"$dir/munge.key"
    chmod 0600 "$dir/munge.key"
    munged --foreground --key-file="$dir/munge.key" --socket="$dir/socket" \
        --pid-file="$dir/munged.pid" --seed-file="$dir/munged.seed" \
        --log-file="$dir/munged.log" 2>"$dir/munged.err" &
    cluster_pids+=($!)
    cluster_wait_for 20 test -S "$dir/socket" || {
        echo "munged did not start:" >&2
        cat "$dir/munged.err" >&2
        return 1
    }
}

# A cluster of one node with CPUS processors, whose jobs run as root.
cluster_start_slurm() {
    local cpus=$1 dir ports host
    cluster_folder || return 1
    cluster_start_munge || return 1
    dir="$cluster_dir/slurm"
    mkdir -p "$dir/state" "$dir/spool" || return 1
    mapfile -t ports < <(cluster_free_ports 2)
    host=$(hostname -s)
    cat >"$dir/slurm.conf" <<EOF
# A cluster of one node on 127.0.0.1, for grading tests.
ClusterName=dovra
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=${ports[0]}
SlurmdPort=${ports[1]}
CommunicationParameters=NoCtldInAddrAny,NoInAddrAny
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$cluster_dir/munge/socket
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
NodeName=dovra-node NodeHostname=$host NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=grading Nodes=ALL Default=YES MaxTime=INFINITE State=UP
EOF
    export SLURM_CONF="$dir/slurm.conf"
    slurmctld -D -i -f "$SLURM_CONF" 2>"$dir/slurmctld.err" &
    cluster_pids+=($!)
    cluster_wait_for 30 scontrol ping || {
        echo "slurmctld did not answer" >&2
        return 1
    }
    slurmd -D -N dovra-node -f "$SLURM_CONF" 2>"$dir/slurmd.err" &
    cluster_pids+=($!)
    cluster_wait_for 60 cluster_node_idle || {
        echo "the node did not come up: $(sinfo -h -N -o '%N %T %E' 2>&1)" >&2
        return 1
    }
}

cluster_queue_empty() {
    [ -z "$(squeue -h 2>/dev/null)" ]
}

cluster_node_idle() {
    [ "$(sinfo -h -N -o %T 2>/dev/null)" = idle ]
}

# Waits for a job to leave the queue and sets cluster_job_state to the
# state it ended in (COMPLETED, FAILED, CANCELLED, ...); 1 after SECONDS
# without its end. (Not in a subshell: a signal to the caller is taken
# between two looks.)
# shellcheck disable=SC2034 # cluster_job_state is for the caller
cluster_wait_job() {
    local job=$1 seconds=$2 start state
    start=$(date +%s)
    while :; do
        state=$(scontrol show job "$job" 2>/dev/null | grep -o 'JobState=[A-Z_]*' | head -1)
        state=${state#JobState=}
        case $state in
            PENDING | RUNNING | CONFIGURING | COMPLETING | SUSPENDED | "") ;;
            *)
                cluster_job_state=$state
                return 0
                ;;
        esac
        if [ $(($(date +%s) - start)) -ge "$seconds" ]; then
            cluster_job_state="${state:-unknown} after $seconds s"
            return 1
        fi
        sleep 0.5
    done
}

# An ssh server for root, by key only, that NAMES... (lab1, lab2, ...) all
# lead to, through the client configuration $cluster_dir/ssh/config.
cluster_start_sshd() {
    local dir port name
    cluster_folder || return 1
    dir="$cluster_dir/ssh"
    mkdir -m 0700 "$dir" || return 1
    port=$(cluster_free_ports 1)
    ssh-keygen -q -t ed25519 -N '' -C dovra-test-host -f "$dir/host_key" || return 1
    ssh-keygen -q -t ed25519 -N '' -C dovra-test-client -f "$dir/id" || return 1
    cp "$dir/id.pub" "$dir/authorized_keys"
    echo "[127.0.0.1]:$port $(cut -d' ' -f1,2 "$dir/host_key.pub")" >"$dir/known_hosts"
    cat >"$dir/sshd_config" <<EOF
# Root by key only, on 127.0.0.1, for grading tests.
ListenAddress 127.0.0.1:$port
HostKey $dir/host_key
PidFile $dir/sshd.pid
AuthorizedKeysFile $dir/authorized_keys
AllowUsers root
PermitRootLogin prohibit-password
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
AllowTcpForwarding no
X11Forwarding no
AcceptEnv LANG
EOF
    {
        echo "Host $*"
        echo "    HostName 127.0.0.1"
        echo "    Port $port"
        echo "    User root"
        echo "    IdentityFile $dir/id"
        echo "    IdentitiesOnly yes"
        echo "    UserKnownHostsFile $dir/known_hosts"
        echo "    StrictHostKeyChecking yes"
        echo "    BatchMode yes"
    } >"$dir/config"
    # sshd's privilege separation folder, which the package's service makes.
    if [ ! -d /run/sshd ]; then
        mkdir -m 0755 /run/sshd && cluster_made_run_sshd=yes
    fi
    /usr/sbin/sshd -D -e -f "$dir/sshd_config" 2>"$dir/sshd.log" &
    cluster_pids+=($!)
    for name in "$@"; do
        cluster_wait_for 20 ssh -F "$dir/config" "$name" true || {
            echo "no ssh to $name:" >&2
            cat "$dir/sshd.log" >&2
            return 1
        }
    done
}

cluster_logs() {
    local file
    [ -n "$cluster_dir" ] || return 0
    for file in "$cluster_dir"/munge/munged.err "$cluster_dir"/slurm/*.log \
        "$cluster_dir"/slurm/*.err "$cluster_dir"/ssh/sshd.log; do
        [ -s "$file" ] || continue
        echo "--- $file (its end)"
        tail -n 20 "$file"
    done
}

# Ends a process and then its children (sshd's sessions, which outlive
# it), by process id: TERM, then KILL after 10 s.
cluster_end() {
    local pid=$1 child children i
    children=$(ps -o pid= --ppid "$pid" 2>/dev/null)
    kill -TERM "$pid" 2>/dev/null
    for child in $children; do
        kill -TERM "$child" 2>/dev/null
    done
    for ((i = 0; i < 50; i++)); do
        cluster_alive "$pid" || break
        sleep 0.2
    done
    cluster_alive "$pid" && kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
}

cluster_stop() {
    local i
    if [ -n "${SLURM_CONF:-}" ] && [[ $SLURM_CONF == "$cluster_dir"/* ]]; then
        # Jobs still running (after a failure) end with their steps.
        scancel --full --quiet --user=root 2>/dev/null
        cluster_wait_for 20 cluster_queue_empty
        unset SLURM_CONF
    fi
    for ((i = ${#cluster_pids[@]} - 1; i >= 0; i--)); do
        cluster_end "${cluster_pids[i]}"
    done
    cluster_pids=()
    [ -n "$cluster_made_run_sshd" ] && rmdir /run/sshd 2>/dev/null
    cluster_made_run_sshd=""
    [ -n "$cluster_dir" ] && rm -rf "$cluster_dir"
    cluster_dir=""
}
