#include "base/measurement.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

// Kept in the design's 16-bit range, fraction and all, so that no layout
// (9e99, inf) makes a line or a page longer than about 32767 columns or
// lines; a value inside the range is unchanged.
double held(double value) {
  if (value > INT16_MAX) return INT16_MAX;
  if (value < INT16_MIN) return INT16_MIN;
  return value;
}

}  // namespace

Measurement read_measurement(const std::string& text) {
  const std::string_view view(text.c_str());
  Measurement m;
  m.number = std::strtod(view.data(), nullptr);
  m.in_inches = !view.empty() && (view.back() == 'i' || view.back() == 'I');
  return m;
}

double measurement_value(const std::string& text, int per_inch) {
  const Measurement m = read_measurement(text);
  return held(m.in_inches ? m.number * per_inch : m.number);
}

double measurement_inches(const std::string& text, int per_inch) {
  const Measurement m = read_measurement(text);
  if (per_inch <= 0) return m.number;
  const double value = measurement_value(text, per_inch);
  // Inches read are kept as typed, so that dividing back changes no digit.
  if (m.in_inches && value == m.number * per_inch) return m.number;
  return value / per_inch;
}
