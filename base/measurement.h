// Measurement texts, the one way the program reads them: a leading number,
// in inches when the last character is i or I, otherwise in lines or columns.
#ifndef VESK_BASE_MEASUREMENT_H_
#define VESK_BASE_MEASUREMENT_H_

#include <string>

// A measurement as typed: its leading number as the standard text-to-double
// conversion reads it (0 when there is none), and whether it is in inches.
// Both are read up to the first zero byte, as a C string would be.
struct Measurement {
  double number = 0;
  bool in_inches = false;
};

Measurement read_measurement(const std::string& text);

// The value of a measurement text in lines or columns: its number,
// multiplied by |per_inch| when it is in inches, then held within
// -32768..32767.
double measurement_value(const std::string& text, int per_inch);

// The same measurement in inches, as the printed page has it: the held
// value divided by |per_inch|; a number in inches that needed no holding is
// returned as read. With no |per_inch| to divide by, the number as read.
double measurement_inches(const std::string& text, int per_inch);

#endif  // VESK_BASE_MEASUREMENT_H_
