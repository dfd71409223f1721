/*
 * Holds each picture in one shared Data block that copies of a StdPicture point to. Make registers
 * the block in a process-wide table under a new handle, FromHandle looks it up there, and the
 * block's destructor takes the entry out. One mutex guards the table for all three.
 */
#include "platform/forms/picture.h"

#include <QFileInfo>
#include <map>
#include <mutex>

namespace forms {

struct StdPicture::Data {
  Type type = kNone;
  Long handle = 0;
  QPixmap pixmap;
  QIcon icon;
  ~Data();
};

namespace {

// Live pictures by handle, so a stored handle leads back to its picture.
struct HandleTable {
  std::mutex mutex;
  // Starts at 1 because 0 is the handle of "none".
  Long next = 1;
  // Weak pointers, so that the table does not keep a picture alive after its last copy is gone.
  std::map<Long, std::weak_ptr<StdPicture::Data>> live;
};
HandleTable& Handles() {
  static HandleTable table;
  return table;
}

}  // namespace

StdPicture::Data::~Data() {
  HandleTable& table = Handles();
  std::lock_guard lock(table.mutex);
  table.live.erase(handle);
}

StdPicture StdPicture::Make(Type type, const QPixmap& pixmap, const QIcon& icon) {
  auto data = std::make_shared<Data>();
  data->type = type;
  data->pixmap = pixmap;
  data->icon = icon;
  HandleTable& table = Handles();
  std::lock_guard lock(table.mutex);
  // Numbering and registering happen under one lock, so two threads cannot get the same handle.
  data->handle = table.next++;
  table.live[data->handle] = data;
  return StdPicture(std::move(data));
}

StdPicture StdPicture::FromBitmap(const QPixmap& pixmap) { return Make(kBitmap, pixmap, QIcon(pixmap)); }
StdPicture StdPicture::FromIcon(const QIcon& icon) { return Make(kIcon, icon.pixmap(32, 32), icon); }

StdPicture StdPicture::Load(const QString& path) {
  if (QFileInfo(path).suffix().compare(QStringLiteral("ico"), Qt::CaseInsensitive) == 0) {
    QIcon icon(path);
    // A QIcon made from an unreadable file is not null, so the test is whether it offers any size.
    return icon.availableSizes().isEmpty() ? StdPicture() : FromIcon(icon);
  }
  QPixmap pixmap(path);
  return pixmap.isNull() ? StdPicture() : FromBitmap(pixmap);
}

StdPicture StdPicture::FromHandle(Long handle) {
  HandleTable& table = Handles();
  std::lock_guard lock(table.mutex);
  const auto it = table.live.find(handle);
  if (it == table.live.end()) return {};
  // If the last copy is just going away and its entry is still listed, lock() gives null and the
  // result is "none".
  return StdPicture(it->second.lock());
}

StdPicture::Type StdPicture::PictureType() const { return data_ ? data_->type : kNone; }
Long StdPicture::Handle() const { return data_ ? data_->handle : 0; }
QPixmap StdPicture::Pixmap() const { return data_ ? data_->pixmap : QPixmap(); }
QIcon StdPicture::Icon() const { return data_ ? data_->icon : QIcon(); }

}  // namespace forms
