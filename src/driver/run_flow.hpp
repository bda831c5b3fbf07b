// One run of the program, from the first prompt to the final key press.
#pragma once

/*
 * RunFlow: conduct the dialog, read the orbit file, list and factor the
 * covariance, write the clone file and name it.
 *
 * Returns the exit status: 0 at each of the run's ends, 1 when a scratch
 * file or the clone file could not be written (the reason is shown).
 */
int RunFlow();
