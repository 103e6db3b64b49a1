// Screenshots: the pictures of every slide, made without a person at the window.
#pragma once

#include <QString>

namespace engraving {

// Steps a window through all slides with the data files of the working directory and writes
// DIR/slide-NN.png after each, and DIR/slide-NN-frame-K.png (K = 1, 2, 3) after every few timer
// ticks of an animated slide. Errors that the slides meet are written to the standard error
// stream instead of a message box. Returns the program's exit status: 0, or 1 when a picture
// could not be written.
int WriteScreenshots(const QString& directory);

}  // namespace engraving
