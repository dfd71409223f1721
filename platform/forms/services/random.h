#pragma once
// Random numbers for forms code: `Randomize` seeds the process's generator (from the clock unless a
// seed is given) and `Rnd` returns the next number from 0 up to, but excluding, 1.
// SecondsSinceMidnight() is the clock `Randomize` seeds from (local time, with microseconds).

namespace forms {

double SecondsSinceMidnight();
void Randomize();
void Randomize(double seed);
float Rnd();

}  // namespace forms
