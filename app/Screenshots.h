// Screenshots: the pictures of every slide, made without a person at the window.
#pragma once

#include <QString>

namespace engraving {

// Steps a window through all slides with the data files of the working directory and writes
// DIR/slide-NN.png after each (after the first timer tick on an animated slide, which paints the
// slide's own film), and on an animated slide six more pictures spread evenly over the film's
// first loop, DIR/slide-NN-step-SSS.png after SSS ticks. Errors that the slides meet are written to
// the standard error stream instead of a message box. Returns the program's exit status: 0, or 1
// when a picture could not be written.
int WriteScreenshots(const QString& directory);

}  // namespace engraving
