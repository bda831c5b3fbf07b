#!/bin/bash
#SBATCH --job-name=orbclone
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
#SBATCH --output=slurm-%A_%a.out
# orbclone-array.sh: one object of a catalogue per task of a Slurm job array.
#
#   sbatch --array=1-N orbclone-array.sh CATALOGUE COUNT [OFFSET]
#
# Given:
#   CATALOGUE  a list of orbit files, one path a line, relative to the
#              folder the job is submitted from (or absolute);
#   COUNT      the number of clones of each object;
#   OFFSET     added to the task's index to give its line (default 0), for
#              a list longer than the cluster lets an index run;
#   SLURM_ARRAY_TASK_ID  (set by Slurm) the task's index, from 1.
#
# Returned:
#   in the submitting folder, a folder named after the orbit file of line
#   i = index + OFFSET (its name without the last extension) holding a copy
#   of the orbit file, the clone file NAME.KRN, the scratch files COVAR.DAT
#   and NORMAL.DAT, and the program's standard output and error in NAME.out
#   and NAME.err; the task's exit status is orbclone's (0 when the clone
#   file was written), or 2 when the catalogue has no line i or another
#   line's file has the same name (the two would share the folder).
#
# The seed is the line number, so no two objects share a stream of clones,
# a task run again draws the same clones, and the folders are those that
# the GNU parallel command of doc/catalogue.md makes, byte for byte.
set -euo pipefail

catalogue=$1
count=$2
line=$((${SLURM_ARRAY_TASK_ID:?submit with sbatch --array=1-N} + ${3:-0}))

orbit=$(sed -n "${line}p" "$catalogue")
if [[ -z $orbit ]]; then
  echo "orbclone-array.sh: $catalogue has no line $line" >&2
  exit 2
fi
file=${orbit##*/}
name=${file%.*}
# Two lines whose files share the name would share a folder, and one
# object would replace the other: such a list is refused.
twin=$(awk -v line="$line" -v name="$name" '
  NR != line { n = $0; sub(/.*\//, "", n); sub(/\.[^.]*$/, "", n); if (n == name) { print; exit } }' "$catalogue")
if [[ -n $twin ]]; then
  echo "orbclone-array.sh: $orbit and $twin would share the folder $name; rename one" >&2
  exit 2
fi

# Each object has a folder of its own: the scratch files have fixed names.
mkdir -p "$name"
cp "$orbit" "$name/"
cd "$name"
exec orbclone --seed "$line" "$file" "$name" "$count" >"$name.out" 2>"$name.err"
