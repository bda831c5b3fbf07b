#!/bin/bash
# failed-tasks.sh: the tasks of a Slurm job array that ended without
# success, as the list that sbatch --array takes, for a rerun:
#
#   tasks=$(failed-tasks.sh JOBID) && [ -n "$tasks" ] &&
#     sbatch --array="$tasks" orbclone-array.sh CATALOGUE COUNT
#
# Given:
#   JOBID  the job array's id, as sbatch printed it.
#
# Returned:
#   on standard output one line, the indices of the tasks that sacct shows
#   ended in any state but COMPLETED (FAILED, CANCELLED, TIMEOUT,
#   OUT_OF_MEMORY, NODE_FAIL, ...), ascending and separated by commas;
#   tasks still pending or running are left out.  When there are none,
#   nothing on standard output and "no failed tasks in job JOBID" on
#   standard error.  Exit status 0, or sacct's when it fails.
#
# sacct lists every task of an array as a record of its own (JOBID_TASK),
# the tasks not yet started as one (JOBID_[FIRST-LAST]); the options are
# those of sacct since Slurm 22.05 (Debian 12).  It needs the cluster's
# accounting (slurmdbd).
set -euo pipefail

job=${1:?usage: failed-tasks.sh JOBID}

records=$(sacct --jobs "$job" --allocations --noheader --parsable2 --format=JobID,State)
tasks=$(awk -F'|' '
  { state = $2; sub(/ .*/, "", state) }
  state ~ /^(COMPLETED|PENDING|RUNNING|REQUEUED|RESIZING|SUSPENDED|REVOKED)$/ { next }
  { task = $1; sub(/^[0-9]+_/, "", task); if (task ~ /^[0-9]+$/) print task }
' <<<"$records" | sort -n -u | paste -s -d, -)
if [[ -z $tasks ]]; then
  echo "no failed tasks in job $job" >&2
  exit 0
fi
echo "$tasks"
