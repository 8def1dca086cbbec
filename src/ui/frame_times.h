#pragma once
// Test-only: with the environment variable QUILLMERE_FRAME_TIMES set (to anything), the time
// of every frame built goes to stderr as
//   frame_time<TAB>{seconds on a steady clock, 6 decimals}
// so scripts/measure_freeze.sh can find the longest gap between two frames. Without the
// variable nothing is printed.
namespace qm {

// Called once per frame built, after the frame function has run.
void report_frame_time();

}  // namespace qm
