// Writing a decoded picture as a Netpbm file: PPM (RGB) from BGR pixels, PAM (TUPLTYPE CMYK)
// from four-byte C, M, Y, K pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "multiplexer/jpeg/jpeg_picture.h"

// A Netpbm file written row by row as a picture is decoded: under a temporary name next to its
// path, which it takes only in Commit, so that a failure never leaves a half-written file.
class NetpbmFileWriter {
 public:
  explicit NetpbmFileWriter(const std::string& path);
  // Removes the temporary file unless Commit succeeded.
  ~NetpbmFileWriter();
  NetpbmFileWriter(const NetpbmFileWriter&) = delete;
  NetpbmFileWriter& operator=(const NetpbmFileWriter&) = delete;

  // The next `count` rows of the picture whose layout `picture` gives (BGR or CMYK pixels,
  // picture.stride bytes apart from `rows` on), put into the file's order; the header goes first.
  void WriteRows(const JpegPicture& picture, const std::uint8_t* rows, std::int32_t count);
  // Closes the file and gives it its name once every row of the picture came; false otherwise,
  // with the reason in `error`.
  bool Commit(const JpegPicture& picture, std::string& error);

 private:
  void Write(const std::uint8_t* bytes, std::size_t count);
  void Fail(const std::string& name);

  std::string path_;
  std::string temporary_;
  int descriptor_ = -1;
  std::vector<std::uint8_t> block_;  // rows in the file's order, reused for every run
  std::int32_t rowsWritten_ = 0;
  bool committed_ = false;
  std::string error_;
};
