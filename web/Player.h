// Player: the web page's engine, compiled to WebAssembly. It loads an engraving file from bytes
// the page writes into its memory, plays the film with the library's playback and paints each
// picture with the library's renderer into an RGBA buffer that the page shows as ImageData.
//
// The page calls only these functions, from its one thread; they never throw. A file the
// reader refuses leaves no engraving (the picture stays the background), and PlayerMessage()
// holds the reason for the page.
#pragma once

#include <cstdint>

extern "C" {

// A buffer of `size` bytes for the page to write the engraving file into.
std::uint8_t* PlayerInput(std::int32_t size);
// Loads the bytes of PlayerInput and starts the playback; 1 on success, 0 with a message.
std::int32_t PlayerLoad();
// The reason after PlayerLoad() returned 0, else empty; NUL-terminated.
const char* PlayerMessage();
// The picture's size and how it is painted, the background as $00BBGGRR. 0 when the size is
// refused (see canvas::Bitmap).
std::int32_t PlayerView(std::int32_t width, std::int32_t height, double scale, std::int32_t layers,
                        std::int32_t marks, std::int32_t antialias, std::uint32_t background);
// Puts the playback where `steps` calls of PlaybackStep after StartPlayback leave it.
void PlayerSeek(double steps);
// Paints the engraving as it stands and returns its RGBA pixels, rows top-down, valid until
// the next call.
std::uint8_t* PlayerPaint();

}  // extern "C"
