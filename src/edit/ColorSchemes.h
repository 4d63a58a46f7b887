// The colour schemes as the colour window edits them: the twelve predefined combinations,
// the colours a combination fills in from its six, and which of the five window schemes a
// colour command reads from and writes back to. Plain values; the window is TColorConfig.
#pragma once

#include <array>

#include "store/Settings.h"

namespace edit {

// Positions of the thirteen colours in a store::ColorSet (the order of store::kColorKeys).
enum ColorIndex : int {
  kMainBackground = 0,
  kMajorTitle = 1,
  kMinorTitle = 2,
  kEditBackground = 3,
  kEditText = 4,
  kComboBackground = 5,
  kComboText = 6,
  kListBoxBackground = 7,
  kListBoxText = 8,
  kRadioBackground = 9,
  kRadioText = 10,
  kCheckBackground = 11,
  kCheckText = 12,
};

// A colour in the stored form, 0x00BBGGRR, from its components 0..255.
constexpr int Rgb(int red, int green, int blue) { return red + 256 * green + 65536 * blue; }

// A predefined colour combination: a name for the drop-down list and the six colours it
// chooses; the other seven follow from these (ApplyPreset).
struct ColorPreset {
  const char16_t* name;
  int main_background;
  int major_title;
  int minor_title;
  int edit_background;
  int edit_text;
  int radio_text;
};

inline constexpr int kColorPresetCount = 12;
// In the order the drop-down list offers them.
extern const std::array<ColorPreset, kColorPresetCount> kColorPresets;

// Sets all thirteen colours from preset `index` (0..kColorPresetCount-1): its six, then lists
// and combos as the entry fields, radio and check backgrounds as the window, check-box text as
// radio text. Throws std::out_of_range for any other index.
void ApplyPreset(store::ColorSet& colors, int index);

// The five window schemes, in the order of store::kColorSections.
using WindowColors = std::array<store::ColorSet, store::kWindowGroupCount>;

// What a colour command edits. The numbers are those of the commands: one scheme, or all five.
enum class ColorTarget { kMain = 1, kEdit = 2, kSearch = 3, kReport = 4, kConfigure = 5, kAll = 6 };

// The colours the window starts from: the target's scheme, the Main scheme for all windows.
store::ColorSet OpenColors(ColorTarget target, const WindowColors& schemes);
// Writes `colors` into the target's scheme, or into all five.
void StoreColors(ColorTarget target, const store::ColorSet& colors, WindowColors& schemes);
// True when storing for `target` writes the Main scheme, so the main window must repaint.
bool WritesMainScheme(ColorTarget target);

}  // namespace edit
