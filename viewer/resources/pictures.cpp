/*
 * Loads PNG images stored as program resources and hands them out as pictures for the forms layer;
 * both public functions fetch through one helper, whose null pixmap stands for a missing resource.
 */
#include "viewer/resources/pictures.h"

#include <QIcon>
#include <QPixmap>

#include "platform/kernel/kernel.h"

namespace viewer {
namespace {

QPixmap EmbeddedPixmap(const char* name) {
  HRSRC resource = FindResourceA(nullptr, name, "PICTURE");
  if (resource == nullptr) return {};
  const auto* bytes = static_cast<const uchar*>(LockResource(LoadResource(nullptr, resource)));
  QPixmap pixmap;
  pixmap.loadFromData(bytes, SizeofResource(nullptr, resource), "PNG");
  return pixmap;
}

}  // namespace

forms::StdPicture EmbeddedPicture(const char* name) {
  const QPixmap pixmap = EmbeddedPixmap(name);
  return pixmap.isNull() ? forms::StdPicture() : forms::StdPicture::FromBitmap(pixmap);
}

forms::StdPicture ProgramIcon() {
  QIcon icon;
  // A null pixmap adds nothing, so a missing size leaves the icon with the other one.
  icon.addPixmap(EmbeddedPixmap("icon16"));
  icon.addPixmap(EmbeddedPixmap("icon32"));
  return forms::StdPicture::FromIcon(icon);
}

}  // namespace viewer
