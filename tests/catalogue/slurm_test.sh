#!/usr/bin/env bash
# The Slurm scripts of doc/catalogue:
#   - orbclone-array.sh as a job array on a one-node Slurm that the test
#     starts for itself (munged, slurmctld and slurmd from Debian's
#     packages, in a temporary folder, on free ports): every fixture orbit
#     file and one whose covariance cannot be factored; each good object's
#     clone file is the one a run of its own with the seed of its line
#     writes, the bad task ends with status 1; run by hand, the offset
#     moves task and seed to a later line together, and a line the list
#     lacks ends the task with status 2;
#   - failed-tasks.sh against a stand-in for sacct, which needs the
#     accounting daemon and its database, more than a test can start.
#     Where Slurm's sacct is installed, the stand-in hands it the
#     arguments first (with a configuration without accounting) and
#     refuses what it refuses.
#
#   slurm_test.sh ORBCLONE REPOSITORY
set -uo pipefail

orbclone=$1
repo=$2
array_script=$repo/doc/catalogue/orbclone-array.sh
failed_script=$repo/doc/catalogue/failed-tasks.sh

scratch=$(mktemp -d "${TMPDIR:-/tmp}/slurm-test-XXXXXX")
daemons=()
cleanup() {
  local pid
  for pid in "${daemons[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${daemons[@]}"; do
    for _ in {1..50}; do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  done
  rm -rf "$scratch"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
mkdir -p "$scratch/bin"
ln -s "$orbclone" "$scratch/bin/orbclone"
export PATH=$scratch/bin:$PATH

# 1. failed-tasks.sh: the stand-in prints what sacct prints for the
#    arguments the script must give.  The real sacct, where installed,
#    judges the arguments first: one that it does not know ends it at once
#    ("unrecognized option"), before it looks for the accounting, which
#    the configuration here turns off.  Without it the stand-in takes only
#    the arguments that Slurm 22.05's sacct is known to take.
real_sacct=$(command -v sacct || true)
printf 'ClusterName=test\nSlurmctldHost=localhost\nAccountingStorageType=accounting_storage/none\n' \
  >"$scratch/sacct.conf"
cat >"$scratch/bin/sacct" <<EOF
#!$BASH
if [[ -n "$real_sacct" ]]; then
  judged=\$(SLURM_CONF="$scratch/sacct.conf" "$real_sacct" "\$@" 2>&1 </dev/null)
  if [[ \$judged == *"unrecognized option"* || \$judged == *"invalid option"* ]]; then
    echo "\$judged" >&2
    exit 1
  fi
elif [[ "\$*" != "--jobs 4711 --allocations --noheader --parsable2 --format=JobID,State" ]]; then
  echo "sacct stand-in: unexpected arguments: \$*" >&2
  exit 1
fi
cat "$scratch/sacct-records"
EOF
chmod +x "$scratch/bin/sacct"
if [[ -n $real_sacct ]] && "$scratch/bin/sacct" --array >/dev/null 2>&1; then
  echo "NOTE: $real_sacct takes --array (a Slurm later than 22.05); the stand-in judges by it"
fi
while IFS=';' read -r records expected told; do
  printf '%b' "$records" >"$scratch/sacct-records"
  got=$(bash "$failed_script" 4711 2>"$scratch/failed-err")
  status=$?
  ((status == 0)) || fail "failed-tasks.sh on '$records' ended with status $status: $(cat "$scratch/failed-err")"
  [[ $got == "$expected" ]] || fail "failed-tasks.sh on '$records' printed '$got', expected '$expected'"
  [[ $(cat "$scratch/failed-err") == "$told" ]] ||
    fail "failed-tasks.sh on '$records' said '$(cat "$scratch/failed-err")' on standard error, expected '$told'"
done <<'EOF'
4711_1|COMPLETED\n4711_12|FAILED\n4711_3|CANCELLED by 0\n4711_7|TIMEOUT\n4711_8|OUT_OF_MEMORY\n4711_9|NODE_FAIL\n;3,7,8,9,12;
4711_1|COMPLETED\n4711_2|RUNNING\n4711_[3-9]|PENDING\n4711_10|COMPLETED\n;;no failed tasks in job 4711
4711_2|FAILED\n4711_2|FAILED\n4711_10|PREEMPTED\n;2,10;
;;no failed tasks in job 4711
EOF
rm "$scratch/bin/sacct"

# 2. A catalogue, and the clone files of its good objects from runs of
#    their own, seeded by their line numbers.
catalogue=$scratch/catalogue
mkdir -p "$catalogue/orbits"
cp "$repo"/tests/data/orbits/* "$repo"/tests/data/orbits-labelled/* \
   "$repo"/tests/data/orbits-unfactorable/433-negative-variance.eq0 "$catalogue/orbits/"
(cd "$catalogue" && find orbits -type f | LC_ALL=C sort >catalogue.txt)
mapfile -t orbits <"$catalogue/catalogue.txt"
bad=433-negative-variance
count=100
for i in "${!orbits[@]}"; do
  file=${orbits[i]##*/} name=${file%.*}
  mkdir -p "$scratch/alone/$name"
  cp "$catalogue/${orbits[i]}" "$scratch/alone/$name/"
  (cd "$scratch/alone/$name" &&
     timeout 60 setsid -w orbclone --seed $((i + 1)) "$file" "$name" $count </dev/null >out 2>err)
  status=$?
  if [[ $name != "$bad" ]] && { ((status != 0)) || [[ ! -f $scratch/alone/$name/$name.KRN ]]; }; then
    echo "FAIL orbclone --seed $((i + 1)) $file $name $count ended with status $status and no clone file:" \
         "the program does not take the arguments [--seed N] ORBIT_FILE NAME COUNT"
    cat "$scratch/alone/$name/err"
    exit 1
  fi
done

# 3. Without Slurm: task 1 with the offset 3 is line 4 and seed 4; a task
#    whose line the list lacks ends with status 2.
offset=$scratch/offset
mkdir -p "$offset"
cp -r "$catalogue/orbits" "$catalogue/catalogue.txt" "$offset/"
file=${orbits[3]##*/} name=${file%.*}
(cd "$offset" && SLURM_ARRAY_TASK_ID=1 bash "$array_script" catalogue.txt $count 3 </dev/null)
cmp -s "$offset/$name/$name.KRN" "$scratch/alone/$name/$name.KRN" ||
  fail "task 1 with the offset 3: $name.KRN missing or not the clone file of line 4"
(cd "$offset" && SLURM_ARRAY_TASK_ID=96 bash "$array_script" catalogue.txt $count 3 >out 2>err)
status=$?
((status == 2)) || fail "task 96 + 3 of a list of ${#orbits[@]} lines ended with status $status, expected 2"
grep -q "catalogue.txt has no line 99" "$offset/err" || fail "task 96 + 3: no message naming line 99"

# 4. The job array on a Slurm of one node.
missing=()
for program in munged slurmctld slurmd sbatch scontrol sinfo; do
  command -v "$program" >/dev/null 2>&1 || missing+=("$program")
done
if ((${#missing[@]})); then
  echo "SKIP [job array]: no ${missing[*]} (Debian packages munge, slurmctld, slurmd, slurm-client;" \
       "tools/install-deps --slurm installs them)"
elif (($(id -u) != 0)); then
  echo "SKIP [job array]: starting slurmd takes root"
else
  # Two free ports, from a range chosen by the process id.
  free_port() {
    local port=$1
    while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$((port + 1)); done
    echo "$port"
  }
  controller_port=$(free_port $((20000 + ($$ % 20000) * 2)))
  node_port=$(free_port $((controller_port + 1)))

  slurm=$scratch/slurm
  mkdir -p "$slurm/state" "$slurm/spool" "$slurm/log"
  head -c 1024 /dev/urandom >"$slurm/munge.key"
  chmod 600 "$slurm/munge.key"
  cat >"$slurm/slurm.conf" <<EOF
ClusterName=orbclonetest
SlurmctldHost=localhost
AuthType=auth/munge
AuthInfo=socket=$slurm/munge.socket
CredType=cred/munge
SlurmUser=root
SlurmdUser=root
SlurmctldPort=$controller_port
SlurmdPort=$node_port
StateSaveLocation=$slurm/state
SlurmdSpoolDir=$slurm/spool
SlurmctldPidFile=$slurm/slurmctld.pid
SlurmdPidFile=$slurm/slurmd.pid
SlurmctldLogFile=$slurm/log/slurmctld.log
SlurmdLogFile=$slurm/log/slurmd.log
ProctrackType=proctrack/pgid
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
MpiDefault=none
NodeName=localhost NodeHostname=$(hostname) CPUs=2 State=UNKNOWN
PartitionName=test Nodes=localhost Default=YES MaxTime=INFINITE State=UP
EOF
  export SLURM_CONF=$slurm/slurm.conf
  # Each daemon goes into the background by itself and writes its pid file.
  start_daemon() {
    local pid_file=$1
    shift
    "$@" || return 1
    for _ in {1..100}; do [[ -s $pid_file ]] && break; sleep 0.1; done
    [[ -s $pid_file ]] && daemons=("$(<"$pid_file")" "${daemons[@]}")
  }
  started=$(date +%s)
  if ! start_daemon "$slurm/munged.pid" munged --force --key-file="$slurm/munge.key" \
         --socket="$slurm/munge.socket" --pid-file="$slurm/munged.pid" \
         --log-file="$slurm/log/munged.log" --seed-file="$slurm/munge.seed" ||
     ! start_daemon "$slurm/slurmctld.pid" slurmctld -f "$slurm/slurm.conf" ||
     ! start_daemon "$slurm/slurmd.pid" slurmd -f "$slurm/slurm.conf" -N localhost; then
    echo "FAIL the one-node Slurm did not start:"
    cat "$slurm"/log/*.log
    exit 1
  fi
  for _ in {1..120}; do
    [[ $(sinfo --noheader --format=%T 2>/dev/null) == idle ]] && break
    sleep 0.5
  done
  if [[ $(sinfo --noheader --format=%T 2>&1) != idle ]]; then
    echo "FAIL the node is not idle after 60 s: $(sinfo 2>&1)"
    cat "$slurm"/log/*.log
    exit 1
  fi
  echo "a one-node Slurm ready after $(($(date +%s) - started)) s"

  job=$(cd "$catalogue" && sbatch --parsable --wait --array=1-${#orbits[@]} \
          "$array_script" catalogue.txt $count 2>"$scratch/sbatch.err")
  status=$?
  ((status == 1)) || fail "sbatch --wait ended with status $status, expected 1 (one task failed): $(<"$scratch/sbatch.err")"
  tasks=$(scontrol --oneliner show job "$job" 2>&1)
  for i in "${!orbits[@]}"; do
    file=${orbits[i]##*/} name=${file%.*}
    expected=0:0
    [[ $name == "$bad" ]] && expected=1:0
    exit_code=$(grep -E "ArrayTaskId=$((i + 1)) " <<<"$tasks" | sed -nE 's/.* ExitCode=([0-9:]+).*/\1/p')
    [[ $exit_code == "$expected" ]] ||
      fail "task $((i + 1)) ($name): exit code '$exit_code', expected $expected"
    if [[ $name == "$bad" ]]; then
      [[ ! -e $catalogue/$name/$name.KRN ]] || fail "$name: a clone file was written"
    else
      cmp -s "$catalogue/$name/$name.KRN" "$scratch/alone/$name/$name.KRN" ||
        fail "$name: the clone file is missing or not the one a run of its own writes"
    fi
  done
fi

if ((failures)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
