// Walkthrough: the README's tour of the studio, played by program on a window as a user would
// play it — the bull opened and fattened (every radius × 1.3, as the demo's fat bull is made), a
// raised tail drawn with the brush from the rump, a body bone, a tail bone chained to it and a
// bone for the hind legs, bound, three key frames recorded (the tail at rest, up, down) and the
// film saved. The README's screen capture and its test both run it, so that what the README shows
// is what is tested.
#pragma once

#include <QString>

namespace studio {

class StudioWindow;

// Runs the tour in `window`, which must be shown; the bull is read from `bull`, the film saved
// as `saved`. Returns "" or what went wrong (errors also go to the window's ReportError).
QString RunWalkthrough(StudioWindow& window, const QString& bull, const QString& saved);

}  // namespace studio
