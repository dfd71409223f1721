// Writing a decoded picture as a Netpbm file: PPM (RGB) from BGR pixels, PAM (TUPLTYPE CMYK)
// from four-byte C, M, Y, K pixels.
#pragma once

#include <cstdint>
#include <string>

#include "multiplexer/jpeg/jpeg_picture.h"

// Writes the Netpbm form of a successfully decoded picture (its layout in `picture`, its rows in
// `pixels`) to a temporary file next to `path` and renames it over `path`, so that a failure never
// leaves a half-written file. The rows go out as they are read, each put into RGB order on the
// way. False on failure (also for pixels that are neither BGR nor CMYK), with the reason in
// `error`.
bool WriteNetpbmFile(const std::string& path, const JpegPicture& picture, const std::uint8_t* pixels,
                     std::string& error);
