#pragma once
// Settings of the program's own, fixed at build time: the key of the password transform and the
// support contacts shown by the start-up message and the Help window.

#include <string_view>

namespace viewer {

// The key of ScramblePassword / UnscramblePassword: 51 single-byte characters. A file scrambled with
// one key cannot be read back with another, so it never changes.
inline constexpr std::string_view kPasswordScrambleKey = "Quiet lenses watch 4 ways; keys turn & bytes hide!?";
static_assert(kPasswordScrambleKey.size() == 51);

// The sentence that ends the start-up message about a failed JPEG library binding.
inline constexpr char SupportContactText[] =
    "Please contact support at support@rovovez.example.";
// Shown as links in the Help window.
// The web address is written without a scheme: the Help window's link puts "http://" in front.
inline constexpr char SupportWebAddress[] = "rovovez.example/support";
inline constexpr char SupportEmailAddress[] = "support@rovovez.example";

}  // namespace viewer
