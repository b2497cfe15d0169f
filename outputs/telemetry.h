// telemetry.csv: one row per vessel at every sample time: what each vessel's interface reports.
//
// Columns and units: t (s since the start), vessel, alt (m above ground), airspeed (m/s),
// vspeed (m/s, up positive), groundspeed (m/s, horizontal), mass (kg), propellant (kg),
// pitch and bank (degrees), drag (N), mach, dynp (dynamic pressure, Pa), density (kg/m^3),
// main (main thruster group level, 0..1), contact (1 while touching the ground), exhaust
// (strongest exhaust or particle stream level, 0..1), thr0, thr1, thr2 (levels of the
// vessel's first three thrusters, 0 where it has fewer; the lander's three engine clusters),
// stackmass (kg, the vessel and everything attached below it: what its drag decelerates),
// heading (degrees from north toward east), aoa (angle of attack, degrees; nan below 0.5 m/s
// of airspeed, where the air has no direction to speak of), gload (the
// acceleration thrust and the air give the vessel's composite, in standard g: what an
// accelerometer on board reads in flight; the ground's push is not counted).
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "number_text.h"
#include "output_file.h"
#include "world.h"

namespace outputs {

constexpr std::size_t kTelemetryColumns = 22;
using TelemetryValues = std::array<double, kTelemetryColumns>;

// The numeric columns after t and vessel, in file order.
const std::vector<std::string>& TelemetryColumns();
// The index of a column in TelemetryValues, or kTelemetryColumns for none.
std::size_t TelemetryColumn(std::string_view name);

// One standard g, m/s^2: loads in g.
constexpr double kStandardGravity = 9.80665;

// A vessel's values now.
void ReadTelemetry(host::Vessel& vessel, TelemetryValues& values);

// The mass of the vessel and everything attached below it, kg: what its drag decelerates.
double StackMass(host::Vessel& vessel);
constexpr int kMaxStack = 16;  // vessels counted at most, as the host's composites

// The acceleration thrust and the air give the vessel, m/s^2: its composite's (everything
// attached to it moves as one), over the composite's mass.
double LoadAcceleration(host::Vessel& vessel);

// The file, written in blocks as the samples come.
class TelemetryFile {
 public:
  explicit TelemetryFile(std::string path);  // writes the header; throws HostError (73)
  void Row(double t, const std::string& vessel, const TelemetryValues& values);
  // Throws HostError (73) if anything written was lost.
  void Finish() { file_.Finish(); }

  // The longest text of one number in a row.
  static constexpr std::size_t kMaxField = 32;

 private:
  // A column's last text: a value of the same bits, or rounded to the same digits, is written
  // alike, and most of a row's values are (a vessel at rest, a mass between burns, the time of
  // the other vessels).
  struct Field {
    double value = 0;
    bool valid = false;    // the text is that of `value`
    bool rounded = false;  // and of `digits`
    FixedDigits digits;
    unsigned char size = 0;
    char text[kMaxField];
    // Writes v with the column's decimals at p (room for kMaxField); returns the text's end.
    char* Write(char* p, double v, int decimals);
  };

  struct VesselFields {
    std::string vessel;
    std::string name;  // as the file writes it
    Field fields[kTelemetryColumns];
  };
  OutputFile file_;
  Field t_;
  std::vector<char> row_;  // the row being written
  std::vector<VesselFields> vessels_;
};

// Appends a CSV field: quoted when it holds a separator, a quote or a line end.
void AppendCsvField(std::string& out, std::string_view s);

}  // namespace outputs
