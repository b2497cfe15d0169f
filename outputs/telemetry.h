// telemetry.csv: one row per vessel at every sample time: what each vessel's interface reports,
// but for the rows that only repeat a vessel's row before and after them (a vessel at rest).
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

// The file, written in blocks as the samples come. A vessel's row that reads as its rows of the
// samples before and after it (but for the time) is left out: a vessel at rest writes a row when
// it comes to rest and one just before anything changes, at its last sample, or at the end.
// Holding each row until the vessel's next gives every sample; so does drawing straight lines
// between them. The rows of a sample are written once the next sample is complete.
class TelemetryFile {
 public:
  explicit TelemetryFile(std::string path);  // writes the header; throws HostError (73)
  // The rows of one sample come one after the other with the same t.
  void Row(double t, const std::string& vessel, const TelemetryValues& values);
  // Writes the rows held back. Throws HostError (73) if anything written was lost.
  void Finish();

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

  // A vessel's row of the sample waiting to be written and of the sample after it: its values'
  // text (",alt,airspeed,...") and whether it repeats the row before it.
  struct Held {
    std::string text;
    bool valid = false, repeats = false;
  };
  struct VesselFields {
    std::string vessel;
    std::string name;  // as the file writes it
    Field fields[kTelemetryColumns];
    Held waiting, next;
  };
  // The waiting sample's rows that its neighbours do not repeat, in order; then the next sample
  // waits.
  void WriteWaiting();

  OutputFile file_;
  Field t_;
  std::string next_t_, waiting_t_;           // the samples' time, as written
  std::vector<std::size_t> next_, waiting_;  // their vessels, in the order of their rows
  std::vector<char> row_;                    // the values being written
  std::vector<VesselFields> vessels_;
};

// Appends a CSV field: quoted when it holds a separator, a quote or a line end.
void AppendCsvField(std::string& out, std::string_view s);

}  // namespace outputs
