#include "platform/forms/image.h"

#include <QLabel>

namespace forms {

Image::Image(Container& parent, const QString& name) : Control(parent, new QLabel, name) {
  auto* label = static_cast<QLabel*>(Widget());
  label->setFocusPolicy(Qt::NoFocus);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void Image::SetPicture(const StdPicture& picture) {
  picture_ = picture;
  ShowPicture();
}

void Image::SetStretch(Boolean stretch) {
  stretch_ = stretch != False;
  ShowPicture();
}

void Image::ShowPicture() {
  auto* label = static_cast<QLabel*>(Widget());
  label->setScaledContents(stretch_);
  label->setPixmap(picture_.Pixmap());
  // Without Stretch the control takes the picture's size, as the picture is shown unscaled.
  if (!stretch_ && !picture_.IsNone()) label->resize(picture_.Pixmap().size());
}

}  // namespace forms
