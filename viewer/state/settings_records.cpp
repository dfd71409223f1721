/*
 * Turns single values into 128-byte records and back. The typed reads go through Next, which
 * fetches with Peek and moves offset_ a whole record on when that worked; ReadText peeks at its
 * byte count first. A failed read sets stopped_, which Peek tests before all else, so one bad
 * value ends the reading for good. On the writing side each value gets a fresh zeroed record at
 * the end of bytes_, and the caller takes the collected bytes from there.
 */
#include "viewer/state/settings_records.h"

#include <QStringDecoder>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "viewer/state/settings_file.h"

namespace viewer {
namespace {

// The first byte is the lowest: 0C 00 gives 12. Two bytes are not sign-extended here, so FF FF
// gives 65535 and becomes -1 only when ReadInteger narrows it.
std::int32_t LittleEndian(const QByteArray& bytes) {
  std::uint32_t value = 0;
  for (qsizetype i = bytes.size(); i-- > 0;) value = (value << 8) | static_cast<std::uint8_t>(bytes[i]);
  return static_cast<std::int32_t>(value);
}

void PutLittleEndian(std::uint8_t* out, std::uint32_t value, int length) {
  for (int i = 0; i < length; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

RecordReader::RecordReader(int fd) : fd_(fd) {
  struct stat st {};
  // When fstat fails the size stays 0, and the first read stops.
  if (::fstat(fd, &st) == 0) fileSize_ = st.st_size;
}

std::optional<QByteArray> RecordReader::Peek(int length) {
  // Only the bytes asked for must be there, not the whole record: a file of 130 bytes still holds
  // an Integer in record 2 (130 - 128 = 2).
  if (stopped_ || fileSize_ - offset_ < length) {
    stopped_ = true;
    return std::nullopt;
  }
  QByteArray bytes(length, '\0');
  qsizetype done = 0;
  while (done < length) {
    const ssize_t got = ::pread(fd_, bytes.data() + done, static_cast<std::size_t>(length - done), offset_ + done);
    if (got < 0 && errno == EINTR) continue;
    // 0 means that the file has become shorter since its size was taken.
    if (got <= 0) {
      stopped_ = true;
      return std::nullopt;
    }
    done += got;
  }
  return bytes;
}

std::optional<QByteArray> RecordReader::Next(int length) {
  std::optional<QByteArray> bytes = Peek(length);
  if (bytes) offset_ += kSettingsRecordBytes;
  return bytes;
}

std::optional<Integer> RecordReader::ReadInteger() {
  const std::optional<QByteArray> bytes = Next(2);
  if (!bytes) return std::nullopt;
  return static_cast<Integer>(LittleEndian(*bytes));
}

std::optional<Long> RecordReader::ReadLong() {
  const std::optional<QByteArray> bytes = Next(4);
  if (!bytes) return std::nullopt;
  return LittleEndian(*bytes);
}

std::optional<Bool16> RecordReader::ReadBoolean() {
  const std::optional<Integer> raw = ReadInteger();
  if (!raw) return std::nullopt;
  return Bool16::FromRaw(*raw);
}

std::optional<QString> RecordReader::ReadText() {
  // The count and the text lie in one record: read the count first, then as many bytes as it says.
  const std::optional<QByteArray> head = Peek(2);
  if (!head) return std::nullopt;
  const std::int32_t length = static_cast<std::uint16_t>(LittleEndian(*head));
  if (length > kMaxSettingsTextBytes) {
    stopped_ = true;
    return std::nullopt;
  }
  // Fetches the count again together with the text, hence the + 2 below.
  const std::optional<QByteArray> record = Next(2 + length);
  if (!record) return std::nullopt;
  // Bytes that are no UTF-8 are damage: read as replacement characters they would grow past what a
  // record holds, and the next save would refuse the text.
  QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  QString text = utf8.decode(QByteArrayView(record->constData() + 2, length));
  if (utf8.hasError()) {
    stopped_ = true;
    return std::nullopt;
  }
  return text;
}

std::optional<Integer> RecordReader::ReadCount() {
  const std::optional<Integer> count = ReadInteger();
  if (count && *count < 0) {
    stopped_ = true;
    return std::nullopt;
  }
  return count;
}

// The pointer holds only until the next call, since growing bytes_ may move its storage.
std::uint8_t* RecordWriter::NewRecord() {
  const std::size_t start = bytes_.size();
  bytes_.resize(start + kSettingsRecordBytes, 0);
  return bytes_.data() + start;
}

void RecordWriter::WriteInteger(Integer value) { PutLittleEndian(NewRecord(), static_cast<std::uint16_t>(value), 2); }

void RecordWriter::WriteLong(Long value) { PutLittleEndian(NewRecord(), static_cast<std::uint32_t>(value), 4); }

void RecordWriter::WriteText(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  std::uint8_t* record = NewRecord();
  PutLittleEndian(record, static_cast<std::uint32_t>(bytes.size()), 2);
  std::memcpy(record + 2, bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace viewer
