/*
 * Draws the --plot picture: a 1200×720 white canvas with a level panel in dBFS above a gain-change
 * panel, both sharing one time axis. DrawPlot reduces each per-window series to one value per
 * pixel column through Columns and places values with TimeAxis and ValueAxis. Polyline builds
 * paths inside a clip, and DrawFrame lays down the grid, tick labels and headings. Text, Legend
 * and SetColour wrap Cairo's toy text and source colour. The surface is saved through a temporary
 * file, and FontCacheRelease clears Cairo's and fontconfig's caches after the surface and context
 * are destroyed.
 */
#include "Plot.h"

#include "Errors.h"
#include "FileUtil.h"
#include "Text.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <unistd.h>

namespace krender
{

namespace
{

constexpr int kWidth = 1200;
constexpr int kHeight = 720;
// The plot area runs from x = 72 to 1200 − 24 = 1176, which gives 1104 pixel columns, one per
// Columns entry.
constexpr double kLeft = 72, kRight = 24;
constexpr double kLevelTop = 78, kLevelBottom = 430;
constexpr double kGainTop = 486, kGainBottom = 660;
// Bottom of the level axis; quieter levels are clamped onto the panel's lower edge by ValueAxis.
constexpr double kFloorDb = -60;
constexpr const char* kFont = "Roboto";

struct Rgb
{
  double r, g, b;
};
constexpr Rgb kInputFill{0.80, 0.81, 0.84};
constexpr Rgb kInputPeak{0.55, 0.56, 0.60};
constexpr Rgb kOutputRms{0.10, 0.36, 0.78};
constexpr Rgb kOutputPeak{0.55, 0.70, 0.92};
constexpr Rgb kGain{0.80, 0.20, 0.16};
constexpr Rgb kGrid{0.88, 0.88, 0.88};
constexpr Rgb kText{0.15, 0.15, 0.17};

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

void SetColour(cairo_t* cr, Rgb c, double alpha = 1.0)
{
  cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

enum class Align
{
  Left,
  Centre,
  Right
};

void Text(cairo_t* cr, double x, double y, const std::string& text, double size, Align align = Align::Left,
          bool bold = false)
{
  cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  // Alignment uses the advance width, so Centre puts half the text left of x; y is the baseline,
  // not the top.
  double left = x;
  if (align == Align::Centre)
    left = x - extents.x_advance / 2;
  else if (align == Align::Right)
    left = x - extents.x_advance;
  cairo_move_to(cr, left, y);
  cairo_show_text(cr, text.c_str());
}

// A tick spacing from 1-2-5 steps giving at most maxTicks intervals over span.
double NiceStep(double span, int maxTicks)
{
  // Tries 0.001, 0.002, 0.005, 0.01 and so on upward. Example: span 8 with 12 ticks rejects 0.5
  // (16 intervals) and returns 1. A span too large for 5e5 falls back to a single interval.
  for (double decade = 0.001; decade < 1e6; decade *= 10)
    for (double m : {1.0, 2.0, 5.0})
      if (span / (m * decade) <= maxTicks)
        return m * decade;
  return span;
}

// Time axis shared by both panels.
struct TimeAxis
{
  double seconds;
  // Linear from 0 s at kLeft to `seconds` at kWidth − kRight; a zero duration puts every t at
  // kLeft.
  double x(double t) const { return kLeft + (kWidth - kLeft - kRight) * (seconds > 0 ? t / seconds : 0); }
};

// y of a value in a panel whose range is [low, high], high at the top.
struct ValueAxis
{
  double top, bottom, low, high;
  double y(double v) const
  {
    const double clamped = std::clamp(v, low, high);
    // Example on the level panel (top 78, bottom 430, range −60..0): −30 dB gives 430 − 352 × 0.5
    // = 254. Values outside the range sit on the edge.
    return bottom - (bottom - top) * (clamped - low) / (high - low);
  }
};

void DrawFrame(cairo_t* cr, const TimeAxis& time, const ValueAxis& axis, double step, const std::string& unit,
               const std::string& heading)
{
  cairo_set_line_width(cr, 1.0);
  // Starts at the first multiple of step at or above low. The 1e-9 slack keeps the last line
  // despite the sum drifting, and round + 0.5 centres each 1-pixel line on a pixel so it stays
  // sharp.
  for (double v = std::ceil(axis.low / step) * step; v <= axis.high + 1e-9; v += step)
  {
    const double y = std::round(axis.y(v)) + 0.5;
    SetColour(cr, kGrid);
    cairo_move_to(cr, kLeft, y);
    cairo_line_to(cr, kWidth - kRight, y);
    cairo_stroke(cr);
    SetColour(cr, kText);
    Text(cr, kLeft - 8, y + 4, FormatNumber(v, 0), 12, Align::Right);
  }
  const double tStep = NiceStep(std::max(time.seconds, 1e-3), 12);
  for (double t = 0; t <= time.seconds + 1e-9; t += tStep)
  {
    const double x = std::round(time.x(t)) + 0.5;
    SetColour(cr, kGrid);
    cairo_move_to(cr, x, axis.top);
    cairo_line_to(cr, x, axis.bottom);
    cairo_stroke(cr);
    SetColour(cr, kText);
    // Label decimals follow the step: 2 below 0.1 s, 1 below 1 s, otherwise none.
    Text(cr, x, axis.bottom + 16, FormatNumber(t, tStep < 0.1 ? 2 : tStep < 1 ? 1 : 0), 12, Align::Centre);
  }
  SetColour(cr, kText);
  cairo_rectangle(cr, kLeft + 0.5, axis.top + 0.5, kWidth - kLeft - kRight - 1, axis.bottom - axis.top);
  cairo_stroke(cr);
  Text(cr, kLeft, axis.top - 10, heading, 14, Align::Left, true);

  // Unit along the left edge.
  cairo_save(cr);
  // Rotating −90° about a point in the left margin makes the unit read from bottom to top, centred
  // on the panel.
  cairo_translate(cr, 18, (axis.top + axis.bottom) / 2);
  cairo_rotate(cr, -M_PI / 2);
  Text(cr, 0, 0, unit, 12, Align::Centre);
  cairo_restore(cr);
}

using Series = std::vector<std::optional<double>>;

// The largest value(w) over the windows of each pixel column (the loudest level, the
// deepest reduction); nullopt where none of them has a value. Columns narrower than a
// window repeat the nearest one.
Series Columns(size_t windows, const std::function<std::optional<double>(size_t)>& value, size_t columns)
{
  Series out(columns);
  if (windows == 0)
    return out;
  for (size_t c = 0; c < columns; ++c)
  {
    // Columns split the windows evenly. Example with 800 windows over 1104 columns: columns 0 and
    // 1 both get window 0, because last is forced to at least first + 1. With 3000 windows, column
    // 0 takes the larger of windows 0 and 1. With no windows every column stays nullopt.
    const size_t first = std::min(c * windows / columns, windows - 1);
    const size_t last = std::min(std::max(first + 1, (c + 1) * windows / columns), windows);
    for (size_t w = first; w < last; ++w)
      if (const auto v = value(w); v && (!out[c] || *v > *out[c]))
        out[c] = v;
  }
  return out;
}

// One path per run of defined columns.
void Polyline(cairo_t* cr, const Series& values, const ValueAxis& axis)
{
  // Only builds the path, with column c at x = kLeft + c; the caller decides whether to stroke or
  // fill it. A gap ends the current subpath.
  bool drawing = false;
  for (size_t c = 0; c < values.size(); ++c)
  {
    if (!values[c])
    {
      drawing = false;
      continue;
    }
    const double x = kLeft + static_cast<double>(c), y = axis.y(*values[c]);
    if (drawing)
      cairo_line_to(cr, x, y);
    else
      cairo_move_to(cr, x, y);
    drawing = true;
  }
}

void Legend(cairo_t* cr, double x, double y, Rgb colour, const std::string& label, bool filled)
{
  SetColour(cr, colour);
  if (filled)
  {
    cairo_rectangle(cr, x, y - 9, 18, 10);
    cairo_fill(cr);
  }
  else
  {
    cairo_set_line_width(cr, 2);
    cairo_move_to(cr, x, y - 4);
    cairo_line_to(cr, x + 18, y - 4);
    cairo_stroke(cr);
  }
  SetColour(cr, kText);
  Text(cr, x + 24, y, label, 12);
}

// Cairo's toy text keeps fonts and fontconfig patterns in process-wide caches; the
// tool draws one picture, so it hands everything back afterwards.
struct FontCacheRelease
{
  ~FontCacheRelease()
  {
    cairo_debug_reset_static_data();
    FcFini();
  }
};

} // namespace

void DrawPlot(const std::string& path, const PlotData& data)
{
  const FontCacheRelease release; // runs after the surface and context below are gone
  // RGB24 has no alpha channel, so the canvas is painted opaque white first.
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight), cairo_surface_destroy);
  Context context(cairo_create(surface.get()), cairo_destroy);
  cairo_t* cr = context.get();

  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);

  // All three pointers in data are dereferenced unchecked, so each must be set.
  const StreamLevels& in = *data.input;
  const StreamLevels& out = *data.output;
  const GainReduction& gr = *data.gainReduction;
  const size_t windows = in.windows.size();
  // Example: 480-frame windows at 48000 Hz are 0.01 s each, so 800 windows give an 8 s axis. A
  // zero rate gives a zero-length axis.
  const double windowSeconds = data.sampleRate > 0 ? static_cast<double>(data.windowFrames) / data.sampleRate : 0;
  const TimeAxis time{static_cast<double>(windows) * windowSeconds};

  SetColour(cr, kText);
  Text(cr, kLeft, 28, data.title, 18, Align::Left, true);
  Text(cr, kLeft, 50, data.subtitle, 12);

  const size_t columns = static_cast<size_t>(kWidth - kLeft - kRight);
  const auto db = [](float amplitude) -> std::optional<double> {
    // Zero or negative amplitude maps to −1000 dB rather than nullopt, so silence stays on the
    // line and is clamped to the −60 floor instead of opening a gap. For example, 0.5 maps to
    // about −6.02 dB.
    return amplitude > 0 ? std::optional<double>(20 * std::log10(amplitude)) : std::optional<double>(-1000.0);
  };
  // Output windows past the input's count are ignored; if the output is shorter, its later columns
  // are nullopt and its lines stop there.
  const size_t outWindows = std::min(out.windows.size(), windows);
  const auto level = [&](const StreamLevels& levels, size_t available, bool peak) {
    return Columns(
        windows,
        [&](size_t w) -> std::optional<double> {
          if (w >= available)
            return std::nullopt;
          return db(peak ? levels.windows[w].peak : levels.windows[w].rms);
        },
        columns);
  };

  // Levels.
  const ValueAxis levels{kLevelTop, kLevelBottom, kFloorDb, 0};
  // With a 12 dB step the grid lines fall at −60, −48, … 0.
  DrawFrame(cr, time, levels, 12, "level (dBFS)", "Level: input and output (10 ms RMS and peak)");
  cairo_save(cr);
  cairo_rectangle(cr, kLeft, kLevelTop, static_cast<double>(columns), kLevelBottom - kLevelTop);
  cairo_clip(cr);
  if (windows > 0)
  {
    SetColour(cr, kInputFill);
    Polyline(cr, level(in, windows, false), levels);
    // The RMS path is closed down to the bottom-right and bottom-left corners so the area under it
    // fills. This is skipped with no windows, since columns − 1 would then sit before an empty
    // path.
    cairo_line_to(cr, kLeft + static_cast<double>(columns - 1), kLevelBottom);
    cairo_line_to(cr, kLeft, kLevelBottom);
    cairo_close_path(cr);
    cairo_fill(cr);
  }
  // Drawn after the fill so the lines lie on top, with the thicker output RMS drawn last.
  const std::tuple<const StreamLevels&, size_t, bool, Rgb, double> lines[] = {
      {in, windows, true, kInputPeak, 1.0},
      {out, outWindows, true, kOutputPeak, 1.0},
      {out, outWindows, false, kOutputRms, 1.6},
  };
  for (const auto& [stream, available, peak, colour, width] : lines)
  {
    SetColour(cr, colour);
    cairo_set_line_width(cr, width);
    Polyline(cr, level(stream, available, peak), levels);
    cairo_stroke(cr);
  }
  // Restoring drops the clip, so the legend can sit on the heading line above the panel.
  cairo_restore(cr);

  const double legendY = kLevelTop - 10;
  Legend(cr, kWidth - 520, legendY, kInputFill, "input RMS", true);
  Legend(cr, kWidth - 420, legendY, kInputPeak, "input peak", false);
  Legend(cr, kWidth - 315, legendY, kOutputRms, "output RMS", false);
  Legend(cr, kWidth - 205, legendY, kOutputPeak, "output peak", false);

  // Gain change, negative where the plug-in reduces; the axis always shows 6 dB of reduction.
  double deepest = 6, highest = 0;
  if (gr.max)
    deepest = std::max(deepest, std::ceil(*gr.max / 3) * 3);
  if (gr.min && *gr.min < 0)
    highest = std::ceil(-*gr.min / 3) * 3;
  const ValueAxis gain{kGainTop, kGainBottom, -deepest, highest};
  DrawFrame(cr, time, gain, std::max(1.0, NiceStep(deepest + highest, 6)), "gain (dB)",
            "Gain reduction (measured: output minus input level where the input is above -60 dBFS)");
  // Taking the maximum per column keeps the deepest reduction. It is then negated so reduction
  // points down from the zero line.
  const Series reduction = Columns(
      windows,
      [&](size_t w) -> std::optional<double> {
        if (w >= gr.perWindow.size() || !gr.perWindow[w])
          return std::nullopt;
        return *gr.perWindow[w];
      },
      columns);
  Series change(reduction.size());
  for (size_t c = 0; c < reduction.size(); ++c)
    if (reduction[c])
      change[c] = -*reduction[c];

  cairo_save(cr);
  cairo_rectangle(cr, kLeft, kGainTop, static_cast<double>(columns), kGainBottom - kGainTop);
  cairo_clip(cr);
  // Each defined column adds a 1-pixel bar between the zero line and its value; all bars are
  // filled at once at 35% alpha, then the solid line goes over them.
  const double zero = gain.y(0);
  SetColour(cr, kGain, 0.35);
  for (size_t c = 0; c < change.size(); ++c)
  {
    if (!change[c])
      continue;
    const double y = gain.y(*change[c]);
    cairo_rectangle(cr, kLeft + static_cast<double>(c), std::min(y, zero), 1.0, std::fabs(y - zero));
  }
  cairo_fill(cr);
  SetColour(cr, kGain);
  cairo_set_line_width(cr, 1.4);
  Polyline(cr, change, gain);
  cairo_stroke(cr);
  cairo_restore(cr);

  SetColour(cr, kText);
  Text(cr, (kLeft + kWidth - kRight) / 2, kHeight - 22, "time (s)", 12, Align::Centre);
  Text(cr, kWidth - kRight, kHeight - 8, "kestrel-render", 10, Align::Right);

  cairo_surface_flush(surface.get());
  // The temporary file's descriptor is closed and Cairo writes by path. commit runs only after a
  // successful write, so a failure throws before committing.
  TempFile file(path);
  close(file.release());
  if (cairo_surface_write_to_png(surface.get(), file.path().c_str()) != CAIRO_STATUS_SUCCESS)
    throw Error(ExitCode::Failure, "cannot write the plot " + path);
  file.commit();
}

} // namespace krender
