#pragma once
// The start-up window `Splash`: the start-up picture with the build number, borderless and centred on
// the screen; it unloads itself 6000 ms after it was loaded, whatever happens meanwhile.

#include "platform/forms/form.h"
#include "platform/forms/picture_box.h"
#include "platform/forms/timer.h"

namespace viewer {

class Splash : public forms::Form {
 public:
  Splash();

  forms::PictureBox SplashGraphic;
  forms::Timer UnloadTimer;

 protected:
  void OnLoad() override;

 private:
  void Form_Load();
  void UnloadTimer_Timer();
};

}  // namespace viewer
