#!/usr/bin/env bash
# The commands of doc/catalogue.md, taken from the page as they stand and
# run with the real program over the fixture orbit files (a file of three
# records among them, in a subfolder) and one record whose covariance
# cannot be factored:
#   - the one run: every good record's clone file, byte for byte as a run
#     of its own with --seed and --record; the bad record fails alone, in
#     the manifest, and the run ends with status 1;
#   - the shards through GNU parallel, on this machine and through a
#     stand-in for ssh, and the Slurm shard script run by hand: together
#     the same files as the one run;
#   - the per-file recipe: its list refuses two orbit files that would
#     share a job folder (a/433.eq0 and b/433.eq0), naming both, and takes
#     every suffix the page names; its run writes each object's clone file
#     as a run of its own with the seed of its line.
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

# 1. The page's commands.  section_blocks TITLE ARRAY: the shell blocks of
#    the section whose heading starts with TITLE, one element each.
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
section_blocks "In one run" one_blocks
section_blocks "On one machine" local_blocks
section_blocks "Across machines" remote_blocks
section_blocks "One process per object" file_blocks
list_command=${one_blocks[0]-}
one_command=${one_blocks[1]-}
shard_command=${local_blocks[0]-}
status_command=${local_blocks[1]-}
remote_command=${remote_blocks[0]-}
file_list_command=${file_blocks[0]-}
file_run_command=${file_blocks[1]-}
for command in "$list_command" "$one_command" "$shard_command" "$status_command" "$remote_command" \
               "$file_list_command" "$file_run_command"; do
  [[ -n $command ]] || { echo "FAIL the page lacks a command the test runs"; exit 1; }
done
if [[ $one_command =~ --seed\ ([0-9]+)\ .*\ ([A-Za-z]+)\ ([0-9]+) ]]; then
  seed=${BASH_REMATCH[1]} outdir=${BASH_REMATCH[2]} count=${BASH_REMATCH[3]}
else
  echo "FAIL the one run names no seed, folder and count: $one_command"
  exit 1
fi

# 2. The catalogue's folder: every fixture, the three records in a
#    subfolder, and a record named 1994GV that cannot be factored.
catalogue=$scratch/catalogue
mkdir -p "$catalogue/orbits/more"
cp "$repo"/tests/data/orbits/*.eq? "$repo"/tests/data/orbits-labelled/99942.eq1 "$catalogue/orbits/"
cp "$repo/tests/data/orbits-labelled/three-records.oel" "$catalogue/orbits/more/"
sed 's/^433$/1994GV/' "$repo/tests/data/orbits-unfactorable/433-negative-variance.eq0" \
  >"$catalogue/orbits/1994GV.eq0"
good=(433 219071 2015RN35 99942 2015TF202 2015TF202_2=K15T02Z 2015TF202_3=K15T02Z)

# Runs a page block in a folder with parallel's extra options; sets status.
run_block() {
  local dir=$1 options=$2 block=$3
  (cd "$dir" && PARALLEL=$options bash -euo pipefail -c "$block" </dev/null >"$scratch/stdout" 2>"$scratch/stderr")
  status=$?
}

# 3. The list and the one run.
run_block "$catalogue" "" "$list_command"
((status == 0)) || fail "building the list ended with status $status"
run_block "$catalogue" "" "$one_command"
((status == 1)) || fail "the one run ended with status $status, expected 1 (one record failed)"
grep -q "orbits/1994GV.eq0: record [0-9]* (1994GV): the covariance cannot be factored" "$scratch/stderr" ||
  fail "the one run did not name the failed record: $(<"$scratch/stderr")"
manifest=$catalogue/$outdir/manifest-1-of-1.json
grep -q '"designation": "1994GV", "failed": ' "$manifest" || fail "the manifest does not name 1994GV"
for name in "${good[@]}"; do
  [[ -f $catalogue/$outdir/$name.KRN ]] || fail "$name: no clone file from the one run"
done
[[ ! -e $catalogue/$outdir/1994GV.KRN ]] || fail "1994GV: a clone file was written"
# A record as a run of its own: --seed and --record give the same bytes.
alone=$scratch/alone
mkdir -p "$alone"
(cd "$alone" && orbclone --seed "$seed" --record 2015TF202_2=K15T02Z "$catalogue/orbits/more/three-records.oel" \
   2015TF202_2=K15T02Z "$count" >/dev/null 2>err) || fail "the run of its own failed: $(<"$alone/err")"
cmp -s "$alone/2015TF202_2=K15T02Z.KRN" "$catalogue/$outdir/2015TF202_2=K15T02Z.KRN" ||
  fail "2015TF202_2=K15T02Z: the catalogue's file differs from a run of its own"

# The files of a folder as "name checksum" lines, the manifests left out.
files_of() { (cd "$1" && for f in *.KRN; do echo "$f $(cksum <"$f")"; done); }
expected=$(files_of "$catalogue/$outdir")

# 4. The shards on this machine, into a fresh copy of the catalogue.
shards=$scratch/shards
mkdir -p "$shards"
cp -r "$catalogue/orbits" "$catalogue/catalogue.txt" "$shards/"
run_block "$shards" "-j2" "$shard_command"
((status == 1)) || fail "parallel's shards ended with status $status, expected 1 (one shard has the bad record)"
[[ $(files_of "$shards/$outdir") == "$expected" ]] || fail "the shards' files are not those of the one run"
# The page's status command: every shard complete, every record listed
# once, the one that failed named; not whole, since it failed.
shard_count=$(grep -o -- '--shard {}/[0-9]*' <<<"$shard_command" | grep -o '[0-9]*$')
run_block "$shards" "" "$status_command"
((status == 1)) || fail "the status of the shards is $status, expected 1 (one record failed)"
grep -q "orbits/1994GV.eq0: record [0-9]* (1994GV): the covariance cannot be factored" "$scratch/stderr" ||
  fail "the status does not name the failed record: $(<"$scratch/stderr")"
[[ $(<"$scratch/stdout") == "$outdir: $shard_count shards ($shard_count complete, 0 interrupted, 0 missing); records r = 1 to 8: 7 written, 1 failed, 0 missing, 0 repeated; not whole" ]] ||
  fail "the status says: $(<"$scratch/stdout") $(<"$scratch/stderr")"

# 5. Across machines: the stand-in for ssh runs each command on this
#    machine, as on a node that shares the file system.
cat >"$scratch/bin/ssh-here" <<EOF
#!$BASH
# ssh [options] HOST [--] COMMAND...: COMMAND here, with the HOME and
# SHELL that sshd gives a login.
while [[ \$1 == -* ]]; do case \$1 in -[oplSiF]) shift 2 ;; *) shift ;; esac; done
shift
[[ \${1-} == -- ]] && shift
cd "$HOME" && SHELL="$BASH" exec $BASH -c "\$*"
EOF
chmod +x "$scratch/bin/ssh-here"
remote=$HOME/remote
mkdir -p "$remote"
cp -r "$catalogue/orbits" "$catalogue/catalogue.txt" "$remote/"
echo "2/elsewhere" >"$remote/nodes.txt"
run_block "$remote" "--ssh $scratch/bin/ssh-here" "$remote_command"
((status == 1)) || fail "across machines: parallel ended with status $status, expected 1: $(<"$scratch/stderr")"
[[ $(files_of "$remote/$outdir" 2>/dev/null) == "$expected" ]] ||
  fail "across machines: the files are not those of the one run"

# 6. The Slurm shard script, as three tasks of an array run by hand.
slurm=$scratch/slurm
mkdir -p "$slurm"
cp -r "$catalogue/orbits" "$catalogue/catalogue.txt" "$slurm/"
for task in 1 2 3; do
  (cd "$slurm" && SLURM_ARRAY_TASK_ID=$task bash "$repo/doc/catalogue/orbclone-shards.sh" \
     catalogue.txt "$outdir" "$count" "$seed" 3 >/dev/null 2>&1)
done
[[ $(files_of "$slurm/$outdir") == "$expected" ]] || fail "the Slurm shard script's files are not those of the one run"

# 7. The per-file recipe.  Its list refuses two files of one name in two
#    folders, naming both, and runs nothing.
twins=$scratch/twins
mkdir -p "$twins/orbits/a" "$twins/orbits/b"
cp "$repo/tests/data/orbits/433.eq0" "$twins/orbits/a/"
cp "$repo/tests/data/orbits/433.eq0" "$twins/orbits/b/"
cp "$repo/tests/data/orbits/219071.eq1" "$twins/orbits/a/"
run_block "$twins" "" "$file_list_command && $file_run_command"
((status != 0)) || fail "the per-file list took two orbit files of the name 433"
grep -q "orbits/a/433.eq0" "$scratch/stderr" && grep -q "orbits/b/433.eq0" "$scratch/stderr" ||
  fail "the per-file list's refusal does not name both files: $(<"$scratch/stderr")"
[[ ! -e $twins/433 && ! -e $twins/219071 ]] || fail "the per-file recipe ran a job after its list was refused"
#    Its pattern takes every suffix the page names, and nothing else.
perfile=$scratch/perfile
mkdir -p "$perfile/orbits"
cp "$repo/tests/data/orbits/433.eq0" "$perfile/orbits/"
cp "$repo/tests/data/orbits/219071.eq1" "$perfile/orbits/"
cp "$repo/tests/data/orbits/2015RN35.eq0" "$perfile/orbits/2015RN35.fel"
cp "$repo/tests/data/orbits-labelled/three-records.oel" "$perfile/orbits/"
echo "not an orbit" >"$perfile/orbits/README.txt"
run_block "$perfile" "-j2" "$file_list_command"
((status == 0)) || fail "the per-file list ended with status $status: $(<"$scratch/stderr")"
mapfile -t orbits <"$perfile/catalogue.txt"
((${#orbits[@]} == 4)) || fail "the per-file list holds ${#orbits[@]} files, expected 4: ${orbits[*]}"
run_block "$perfile" "-j2" "$file_run_command"
((status == 0)) || fail "the per-file run ended with status $status"
for i in "${!orbits[@]}"; do
  file=${orbits[i]##*/}
  name=${file%.*}
  mkdir -p "$scratch/perfile-alone/$name"
  cp "$perfile/${orbits[i]}" "$scratch/perfile-alone/$name/"
  (cd "$scratch/perfile-alone/$name" && orbclone --seed $((i + 1)) "$file" "$name" 1000 >/dev/null 2>&1)
  cmp -s "$perfile/$name/$name.KRN" "$scratch/perfile-alone/$name/$name.KRN" ||
    fail "per-file $name: the clone file differs from a run of its own with the seed of its line"
done

if ((failures)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
