#!/usr/bin/env bash
# The GNU parallel commands of doc/catalogue.md, taken from the page as they
# stand and run with the real program, two jobs at a time, over every
# fixture orbit file, a second copy of one of them, and one whose
# covariance cannot be factored:
#   - each good object's clone file is written, byte for byte as a run of
#     its own with the seed of its line;
#   - the bad one fails in the job log with status 1, and the command run
#     again (--resume-failed) runs it alone once more;
#   - no two clone files share their first clone (the copy would, if two
#     jobs drew the same stream);
#   - the command for other machines, run through a stand-in for ssh that
#     logs in to this machine in another folder, brings back the same
#     folders.
#
#   parallel_test.sh ORBCLONE REPOSITORY
set -uo pipefail

orbclone=$1
repo=$2
page=$repo/doc/catalogue.md

if ! command -v parallel >/dev/null 2>&1; then
  echo "SKIP: GNU parallel is not installed (tools/install-deps --tests installs it)"
  exit 77
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/catalogue-test-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

# The program under the name the commands use; parallel keeps its own
# files under HOME.
mkdir -p "$scratch/bin" "$scratch/home"
ln -s "$orbclone" "$scratch/bin/orbclone"
export PATH=$scratch/bin:$PATH HOME=$scratch/home

# 1. The program must take its arguments; anything else ends the test here.
mkdir "$scratch/probe"
cp "$repo/tests/data/orbits/433.eq0" "$scratch/probe/"
(cd "$scratch/probe" && timeout 60 setsid -w orbclone --seed 1 433.eq0 probe 2 </dev/null >out 2>err)
status=$?
if ((status != 0)) || [[ ! -f $scratch/probe/probe.KRN ]]; then
  echo "FAIL orbclone --seed 1 433.eq0 probe 2 ended with status $status and no clone file:" \
       "the program does not take the arguments [--seed N] ORBIT_FILE NAME COUNT"
  cat "$scratch/probe/err"
  exit 1
fi

# 2. The page's commands: the list and the run on one machine, the run
#    across machines.  section_blocks TITLE ARRAY: the shell blocks of the
#    section whose heading starts with TITLE, one element each.
section_blocks() {
  local -n blocks=$2
  local line inside=0 block=-1 fence=0
  blocks=()
  while IFS= read -r line; do
    if [[ $line == "## "* ]]; then
      inside=0
      [[ $line == "## $1"* ]] && inside=1
    elif ((inside)) && [[ $line == '```sh' ]]; then
      fence=1 block=$((block + 1)) blocks[block]=""
    elif ((inside && fence)) && [[ $line == '```' ]]; then
      fence=0
    elif ((inside && fence)); then
      blocks[block]+="$line"$'\n'
    fi
  done <"$page"
}
section_blocks "On one machine" local_blocks
section_blocks "Across machines" remote_blocks
list_command=${local_blocks[0]-}
run_command=${local_blocks[1]-}
remote_command=${remote_blocks[0]-}
for command in "$list_command" "$run_command" "$remote_command"; do
  [[ -n $command ]] || { echo "FAIL the page lacks a command the test runs"; exit 1; }
done
[[ $list_command == *catalogue.txt* ]] || fail "the first block does not build catalogue.txt: $list_command"
if [[ $run_command =~ \{/\.\}\ ([0-9]+)\ \> ]]; then
  count=${BASH_REMATCH[1]}
else
  echo "FAIL the run command names no clone count: $run_command"
  exit 1
fi

# 3. The catalogue's folder.
catalogue=$scratch/catalogue
mkdir -p "$catalogue/orbits"
cp "$repo"/tests/data/orbits/* "$repo"/tests/data/orbits-labelled/* \
   "$repo"/tests/data/orbits-unfactorable/433-negative-variance.eq0 "$catalogue/orbits/"
cp "$repo/tests/data/orbits/433.eq0" "$catalogue/orbits/433-again.eq0"
bad=433-negative-variance

# Runs a page block in a folder with parallel's extra options; sets status.
run_block() {
  local dir=$1 options=$2 block=$3
  (cd "$dir" && PARALLEL=$options bash -euo pipefail -c "$block" </dev/null >"$scratch/stdout" 2>"$scratch/stderr")
  status=$?
}

# 4. The list, then the run.
run_block "$catalogue" "" "$list_command"
((status == 0)) || fail "building the list ended with status $status"
mapfile -t orbits <"$catalogue/catalogue.txt"
((${#orbits[@]} == 6)) || fail "the list holds ${#orbits[@]} orbit files, expected 6"

run_block "$catalogue" "-j2" "$run_command"
((status == 1)) || fail "parallel ended with status $status, expected 1 (one job failed)"

# Each line's object: its name, and the status the log gives its job.
declare -A seq_of=() status_of=()
for i in "${!orbits[@]}"; do
  file=${orbits[i]##*/}
  seq_of[${file%.*}]=$((i + 1))
done
joblog_status() {
  status_of=()
  local seq rest
  while IFS=$'\t' read -r seq _ _ _ _ _ rest _; do
    [[ $seq == Seq ]] && continue
    status_of[$seq]+="$rest "
  done <"$catalogue/catalogue.log"
}
joblog_status
for name in "${!seq_of[@]}"; do
  expected="0 "
  [[ $name == "$bad" ]] && expected="1 "
  [[ ${status_of[${seq_of[$name]}]-} == "$expected" ]] ||
    fail "$name: the log holds the statuses '${status_of[${seq_of[$name]}]-}', expected '$expected'"
done
grep -q "CholDec Failes!" "$catalogue/$bad/$bad.out" "$catalogue/$bad/$bad.err" ||
  fail "$bad: no 'CholDec Failes!' in its output"
[[ ! -e $catalogue/$bad/$bad.KRN ]] || fail "$bad: a clone file was written"

# 5. Every good object as a run of its own, with the seed of its line.
firsts=()
for name in "${!seq_of[@]}"; do
  [[ $name == "$bad" ]] && continue
  krn=$catalogue/$name/$name.KRN
  if [[ ! -f $krn ]]; then
    fail "$name: no clone file"
    continue
  fi
  alone=$scratch/alone/$name
  mkdir -p "$alone"
  cp "$catalogue"/orbits/"$name".eq? "$alone/"
  (cd "$alone" && orbclone --seed "${seq_of[$name]}" "$name".eq? "$name" "$count" </dev/null >out 2>err) ||
    fail "$name: the run of its own failed: $(<"$alone/err")"
  cmp -s "$krn" "$alone/$name.KRN" || fail "$name: the clone file differs from a run of its own"
  firsts+=("$(sed -n '6,9p' "$krn")")
done
duplicates=$(printf '%s\n\0' "${firsts[@]}" | sort -z | uniq -dz | tr -d '\0')
[[ -z $duplicates ]] || fail "two clone files share their first clone: $duplicates"

# 6. The same command again: only the failed job runs, the rest is kept.
touch -d @1000000000 "$catalogue"/*/*.KRN
run_block "$catalogue" "-j2" "$run_command"
((status == 1)) || fail "the rerun ended with status $status, expected 1"
joblog_status
for name in "${!seq_of[@]}"; do
  expected="0 "
  [[ $name == "$bad" ]] && expected="1 1 "
  [[ ${status_of[${seq_of[$name]}]-} == "$expected" ]] ||
    fail "$name: after the rerun the log holds '${status_of[${seq_of[$name]}]-}', expected '$expected'"
done
touched=$(find "$catalogue" -name '*.KRN' -newermt @1000000001)
[[ -z $touched ]] || fail "the rerun wrote clone files it had written before: $touched"

# 7. Across machines: the stand-in for ssh runs each command in a home of
#    its own on this machine; rsync carries the files.
if ! command -v rsync >/dev/null 2>&1; then
  echo "SKIP [across machines]: rsync is not installed (tools/install-deps --tests installs it)"
else
  remote=$scratch/remote
  mkdir -p "$remote/home" "$remote/catalogue"
  cat >"$scratch/bin/ssh-here" <<EOF
#!$BASH
# ssh [options] HOST [--] COMMAND...: COMMAND in $remote/home, with the
# HOME and SHELL that sshd gives a login (parallel's remote side runs each
# job with \$SHELL, which a run under cron or CI may not have here).
while [[ \$1 == -* ]]; do case \$1 in -[oplSiF]) shift 2 ;; *) shift ;; esac; done
shift
[[ \${1-} == -- ]] && shift
cd "$remote/home" && HOME="$remote/home" SHELL="$BASH" exec $BASH -c "\$*"
EOF
  chmod +x "$scratch/bin/ssh-here"
  echo "2/elsewhere" >"$remote/catalogue/nodes.txt"
  cp -r "$catalogue/orbits" "$catalogue/catalogue.txt" "$remote/catalogue/"
  run_block "$remote/catalogue" "--ssh $scratch/bin/ssh-here" "$remote_command"
  ((status == 1)) || fail "across machines: parallel ended with status $status, expected 1"
  for name in "${!seq_of[@]}"; do
    [[ $name == "$bad" ]] && continue
    cmp -s "$catalogue/$name/$name.KRN" "$remote/catalogue/$name/$name.KRN" ||
      fail "across machines: $name.KRN missing or not the same as on one machine"
  done
  left=$(find "$remote/home" -type f)
  [[ -z $left ]] || fail "across machines: files left on the other machine: $left"
fi

if ((failures)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
