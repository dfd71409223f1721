#include "tools/jpegdecode/picture_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

std::string NetpbmFile(const JpegPicture& picture) {
  const std::string size = std::to_string(picture.width) + " " + std::to_string(picture.height);
  std::string file;
  if (picture.destColour == ColourBgr) {
    file = "P6\n" + size + "\n255\n";
  } else if (picture.destColour == ColourCmyk) {
    file = "P7\nWIDTH " + std::to_string(picture.width) + "\nHEIGHT " + std::to_string(picture.height) +
           "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE CMYK\nENDHDR\n";
  } else {
    return {};
  }
  for (std::int32_t y = 0; y < picture.height; ++y) {
    const std::uint8_t* row = picture.pixels.data() + static_cast<std::size_t>(y) * picture.stride;
    for (std::int32_t x = 0; x < picture.width; ++x) {
      const std::uint8_t* pixel = row + static_cast<std::size_t>(x) * picture.bytesPerPixel;
      if (picture.destColour == ColourBgr) {
        file += {static_cast<char>(pixel[2]), static_cast<char>(pixel[1]), static_cast<char>(pixel[0])};
      } else {
        file.append(reinterpret_cast<const char*>(pixel), 4);
      }
    }
  }
  return file;
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string& error) {
  const std::string temporary = path + ".tmp-" + std::to_string(::getpid());
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) {
    error = temporary + ": " + std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const int writeErrno = errno;
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
    error = path + ": " + std::strerror(written && closed ? errno : writeErrno);
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}
