// A clock stand-in: ReadWallClock returns the reading set here.
#pragma once

// Sets the reading to hour:minute:second.millisecond of local time.
void SetFixedClock(int hour, int minute, int second, int millisecond);
