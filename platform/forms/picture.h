#pragma once
// A picture object: a bitmap or an icon, or none. Copies share the one picture (assigning a picture
// to two places assigns the same object); Handle() is a process-wide number that identifies it,
// which code that keeps raw handles (an icon record) stores.

#include "platform/forms/vb.h"

#include <QIcon>
#include <QPixmap>
#include <memory>

namespace forms {

class StdPicture {
 public:
  enum Type : Integer { kNone = 0, kBitmap = 1, kMetafile = 2, kIcon = 3 };

  StdPicture() = default;  // none
  static StdPicture FromBitmap(const QPixmap& pixmap);
  static StdPicture FromIcon(const QIcon& icon);
  // Loads a picture file (an .ico file as an icon, others as bitmaps); none when it cannot be read.
  static StdPicture Load(const QString& path);
  // The picture with that handle while any copy of it lives; none otherwise.
  static StdPicture FromHandle(Long handle);

  Type PictureType() const;
  bool IsNone() const { return !data_; }
  Long Handle() const;
  QPixmap Pixmap() const;
  QIcon Icon() const;
  // The same picture object.
  bool operator==(const StdPicture& other) const { return data_ == other.data_; }

 // The shared state of one picture (public so the handle table can name it).
  struct Data;

 private:
  explicit StdPicture(std::shared_ptr<Data> data) : data_(std::move(data)) {}
  static StdPicture Make(Type type, const QPixmap& pixmap, const QIcon& icon);
  std::shared_ptr<Data> data_;
};

}  // namespace forms
