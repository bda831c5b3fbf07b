#!/bin/bash
#SBATCH --job-name=orbclone
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
#SBATCH --output=slurm-%A_%a.out
# orbclone-shards.sh: one shard of a catalogue per task of a Slurm job array.
#
#   sbatch --array=1-M --time=... orbclone-shards.sh LIST OUTDIR COUNT SEED M
#
# Given:
#   LIST    a list of orbit files, one path a line, relative to the folder
#           the job is submitted from (or absolute);
#   OUTDIR  the folder of the clone files (made if missing);
#   COUNT   the number of clones of each record;
#   SEED    the catalogue's seed, 1 to 2^64 - 1: the same for every task;
#   M       the number of shards, the same for every task (given, since a
#           rerun of some tasks is an array of fewer);
#   SLURM_ARRAY_TASK_ID  (set by Slurm) K, from 1 to M.
#
# Returned:
#   OUTDIR/DESIGNATION.KRN for each record r of the list's files with
#   (r - 1) mod M = K - 1, and OUTDIR/manifest-K-of-M.json once the shard
#   has run to its end; the task's exit status is orbclone's (0 when every
#   record of the shard was written, 1 when any failed).  A task run again
#   writes the same bytes.
set -euo pipefail

usage="usage: orbclone-shards.sh LIST OUTDIR COUNT SEED M"
list=${1:?$usage}
outdir=${2:?$usage}
count=${3:?$usage}
seed=${4:?$usage}
shards=${5:?$usage}
shard=${SLURM_ARRAY_TASK_ID:?submit with sbatch --array=1-M}

exec orbclone --catalogue --seed "$seed" --shard "$shard/$shards" "@$list" "$outdir" "$count"
