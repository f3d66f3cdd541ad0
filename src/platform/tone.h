// The PC speaker as the program sees it: a tone started and stopped.
#pragma once

class Tone {
 public:
  virtual ~Tone() = default;
  virtual void StartTone(int hertz) = 0;
  virtual void StopTone() = 0;
  // Whether the tone is heard: a tone that goes nowhere has no length to wait for.
  virtual bool Sounds() const { return true; }
};
