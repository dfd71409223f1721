#pragma once
// The record layer of the settings file: values in fixed 128-byte records, one value a record at the
// record's first byte, the rest zero padding.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "viewer/state/common.h"

namespace viewer {

// Reads the records of an open file one after the other. A read that would pass the end of the file,
// or that finds a value that cannot be sound, fails; so does every read after it, so that the rest of
// the record takes its defaults.
class RecordReader {
 public:
  explicit RecordReader(int fd);  // does not own fd

  std::optional<Integer> ReadInteger();
  std::optional<Long> ReadLong();
  std::optional<Bool16> ReadBoolean();
  // A byte count of 0 to 126 and that many bytes of UTF-8.
  std::optional<QString> ReadText();
  // A count of list entries: 0 or more.
  std::optional<Integer> ReadCount();

  // Marks the file damaged from here on.
  void Stop() { stopped_ = true; }
  bool Stopped() const { return stopped_; }

 private:
  // The current record's first `length` bytes, or nothing (and stopped) when the file ends before them.
  std::optional<QByteArray> Peek(int length);
  // The same, then on to the next record.
  std::optional<QByteArray> Next(int length);

  int fd_;
  long long fileSize_ = 0;
  long long offset_ = 0;
  bool stopped_ = false;
};

// Collects the records of a new file in memory.
class RecordWriter {
 public:
  void WriteInteger(Integer value);
  void WriteLong(Long value);
  void WriteBoolean(Bool16 value) { WriteInteger(value.Raw()); }
  // The caller has made sure that the text fits (FitsSettingsRecord).
  void WriteText(const QString& text);

  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

 private:
  std::uint8_t* NewRecord();

  std::vector<std::uint8_t> bytes_;
};

}  // namespace viewer
