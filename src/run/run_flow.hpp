// One run of the program, from the first prompt to the final key press.
#pragma once

/*
 * RunFlow: conduct the dialog, read the orbit file, list and factor the
 * covariance, write the clone file and name it.
 *
 * Returns the exit status: 0 when the clone file was written in full; 1 at
 * every end that leaves no complete clone file: three names not found, an
 * orbit file that cannot be read or is refused, a scratch file or the
 * clone file that cannot be written, a covariance that cannot be factored
 * (each end shows its own message).
 */
int RunFlow();
