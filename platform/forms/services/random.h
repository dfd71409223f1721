#pragma once
// Random numbers for forms code: `Randomize` seeds the process's generator (from the clock unless a
// seed is given) and `Rnd` returns the next number from 0 up to, but excluding, 1. `Timer` is the
// seconds since local midnight, which is what `Randomize` seeds from.

namespace forms {

double Timer();
void Randomize();
void Randomize(double seed);
float Rnd();

}  // namespace forms
