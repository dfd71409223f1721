// Key codes as Windows virtual keys, colour values, and picture objects.
#include "platform/forms/colors.h"
#include "platform/forms/keys.h"
#include "platform/forms/picture.h"
#include "tests/forms/qt_app.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPalette>
#include <QTemporaryDir>

namespace forms {
namespace {

TEST(Keys, QtKeysBecomeVirtualKeyCodes) {
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    Integer code;
  };
  // The code names the key and not the character, so P gives 80 with or without Shift. The keypad
  // modifier separates keys that share a Qt code: plus is 107 on the keypad and 187 on the main
  // block. Down keeps 40 on either, and an unknown key gives 0.
  const Case cases[] = {
      {Qt::Key_Escape, Qt::NoModifier, 27},      {Qt::Key_P, Qt::NoModifier, 80},
      {Qt::Key_P, Qt::ShiftModifier, 80},        {Qt::Key_Pause, Qt::NoModifier, 19},
      {Qt::Key_Space, Qt::NoModifier, 32},       {Qt::Key_Plus, Qt::KeypadModifier, 107},
      {Qt::Key_Minus, Qt::KeypadModifier, 109},  {Qt::Key_Plus, Qt::NoModifier, 187},
      {Qt::Key_Minus, Qt::NoModifier, 189},      {Qt::Key_Up, Qt::NoModifier, 38},
      {Qt::Key_Down, Qt::KeypadModifier, 40},    {Qt::Key_PageUp, Qt::NoModifier, 33},
      {Qt::Key_PageDown, Qt::NoModifier, 34},    {Qt::Key_Return, Qt::NoModifier, 13},
      {Qt::Key_Enter, Qt::KeypadModifier, 13},   {Qt::Key_Tab, Qt::NoModifier, 9},
      {Qt::Key_Backspace, Qt::NoModifier, 8},    {Qt::Key_Delete, Qt::NoModifier, 46},
      {Qt::Key_F1, Qt::NoModifier, 112},         {Qt::Key_F12, Qt::NoModifier, 123},
      {Qt::Key_0, Qt::NoModifier, 48},           {Qt::Key_5, Qt::KeypadModifier, 101},
      {Qt::Key_Shift, Qt::ShiftModifier, 16},    {Qt::Key_unknown, Qt::NoModifier, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VirtualKeyCode(c.key, c.modifiers), c.code) << "Qt key 0x" << std::hex << c.key;
  }
}

TEST(Keys, ShiftStateIsAMaskOfShiftCtrlAlt) {
  EXPECT_EQ(ShiftState(Qt::NoModifier), 0);
  EXPECT_EQ(ShiftState(Qt::ShiftModifier), 1);
  // Shift is 1, Ctrl is 2 and Alt is 4, so Ctrl with Alt gives 6. The keypad modifier in the next
  // check adds nothing.
  EXPECT_EQ(ShiftState(Qt::ControlModifier | Qt::AltModifier), 6);
  EXPECT_EQ(ShiftState(Qt::ShiftModifier | Qt::KeypadModifier), 1);
}

TEST(Colors, PlainValuesAreBlueGreenRed) {
  EXPECT_EQ(RGB(0, 0, 128), 0x800000);
  // Red sits in the lowest byte: 12 is 0x0C, 34 is 0x22 and 56 is 0x38, which reads 0x38220C from
  // blue down to red.
  EXPECT_EQ(RGB(12, 34, 56), 0x38220C);
  EXPECT_EQ(ToQColor(0xFF0000), QColor(0, 0, 255));
  EXPECT_EQ(ToQColor(RGB(12, 34, 56)), QColor(12, 34, 56));
  EXPECT_EQ(FromQColor(QColor(12, 34, 56)), RGB(12, 34, 56));
}

TEST(Colors, SystemColoursFollowThePalette) {
  test::EnsureApplication();
  // The expected colours are taken from the running palette and not written out, so the test holds
  // under any desktop theme. The application has to exist before the palette is read.
  const QPalette palette = QGuiApplication::palette();
  EXPECT_EQ(ToQColor(kSystemButtonFace), palette.color(QPalette::Active, QPalette::Button));
  EXPECT_EQ(ToQColor(kSystemWindowText), palette.color(QPalette::Active, QPalette::Text));
  EXPECT_EQ(ToQColor(kSystemWindowBackground), palette.color(QPalette::Active, QPalette::Base));
}

TEST(Pictures, CopiesShareOnePictureFoundAgainByItsHandle) {
  test::EnsureApplication();
  // A QPixmap needs a running GUI application, hence the call before it.
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::red);
  StdPicture icon = StdPicture::FromIcon(QIcon(pixmap));
  const StdPicture copy = icon;
  EXPECT_EQ(icon.PictureType(), StdPicture::kIcon);
  EXPECT_NE(icon.Handle(), 0);
  EXPECT_TRUE(copy == icon);
  EXPECT_TRUE(StdPicture::FromHandle(icon.Handle()) == icon);
  const StdPicture bitmap = StdPicture::FromBitmap(pixmap);
  EXPECT_EQ(bitmap.PictureType(), StdPicture::kBitmap);
  // Both were made from the same pixmap, yet they are two pictures: equality follows the shared
  // object and not the pixels.
  EXPECT_FALSE(bitmap == icon);
  EXPECT_NE(bitmap.Handle(), icon.Handle());
  const Long handle = icon.Handle();
  // Lets go of one of two holders. The handle stays valid until the last copy is gone, which the
  // next test shows from the other side.
  icon = StdPicture();
  EXPECT_FALSE(StdPicture::FromHandle(handle).IsNone()) << "the copy still holds the picture";
}

TEST(Pictures, AHandleOutlivesNoPictureAndAnUnreadableFileIsNone) {
  test::EnsureApplication();
  Long handle = 0;
  {
    QPixmap pixmap(4, 4);
    pixmap.fill(Qt::blue);
    const StdPicture picture = StdPicture::FromBitmap(pixmap);
    // Only the number leaves the block. The picture ends with it, so the handle keeps nothing
    // alive and the lookup below gives an empty picture.
    handle = picture.Handle();
  }
  EXPECT_TRUE(StdPicture::FromHandle(handle).IsNone());
  EXPECT_TRUE(StdPicture::FromHandle(0).IsNone());
  QTemporaryDir folder;
  // The temporary folder is new and empty, so the file cannot exist. Load answers with an empty
  // picture and raises no error.
  EXPECT_TRUE(StdPicture::Load(folder.filePath(QStringLiteral("missing.bmp"))).IsNone());
  EXPECT_EQ(StdPicture().PictureType(), StdPicture::kNone);
  QPixmap pixmap(8, 8);
  pixmap.fill(Qt::green);
  // Stops the test here if the file could not be written, since the load below would then fail for
  // the wrong reason.
  ASSERT_TRUE(pixmap.save(folder.filePath(QStringLiteral("lamp.png"))));
  const StdPicture loaded = StdPicture::Load(folder.filePath(QStringLiteral("lamp.png")));
  EXPECT_EQ(loaded.PictureType(), StdPicture::kBitmap);
  EXPECT_EQ(loaded.Pixmap().size(), QSize(8, 8));
}

}  // namespace
}  // namespace forms
