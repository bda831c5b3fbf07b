#!/bin/bash
# failed-tasks.sh: the tasks of a Slurm job array that ended without
# success, as the list that sbatch --array takes, for a rerun:
#
#   sbatch --array=$(failed-tasks.sh JOBID) orbclone-array.sh CATALOGUE COUNT
#
# Given:
#   JOBID  the job array's id, as sbatch printed it.
#
# Returned:
#   on standard output one line, the indices of the tasks that sacct shows
#   ended in any state but COMPLETED (FAILED, CANCELLED, TIMEOUT,
#   OUT_OF_MEMORY, NODE_FAIL, ...), ascending and separated by commas, or
#   an empty line when there are none; tasks still pending or running are
#   left out.  Exit status 0, or sacct's when it fails.
#
# sacct needs the cluster's accounting (slurmdbd).
set -euo pipefail

job=${1:?usage: failed-tasks.sh JOBID}

records=$(sacct --jobs "$job" --array --allocations --noheader --parsable2 \
  --format=JobID,State)
awk -F'|' '
  { state = $2; sub(/ .*/, "", state) }
  state ~ /^(COMPLETED|PENDING|RUNNING|REQUEUED|RESIZING|SUSPENDED|REVOKED)$/ { next }
  { task = $1; sub(/^[0-9]+_/, "", task); if (task ~ /^[0-9]+$/) print task }
' <<<"$records" | sort -n -u | paste -s -d, -
