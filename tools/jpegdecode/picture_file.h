// Writing a decoded picture as a Netpbm file: PPM (RGB) from BGR pixels, PAM (TUPLTYPE CMYK)
// from four-byte C, M, Y, K pixels.
#pragma once

#include <string>

#include "multiplexer/jpeg/jpeg_picture.h"

// The Netpbm form of a successfully decoded picture with BGR or CMYK pixels; empty for others.
std::string NetpbmFile(const JpegPicture& picture);

// Writes the bytes to a temporary file next to `path` and renames it over `path`, so that a
// failure never leaves a half-written file. False on failure, with the reason in `error`.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string& error);
