/*
 * Holds the twelve predefined colour combinations and the functions around them. ApplyPreset fills
 * a thirteen-colour set from a combination: it writes the six colours the combination gives, then
 * copies seven more from those. OpenColors and StoreColors map a ColorTarget to a window scheme by
 * its number less one. kAll reads the first scheme and writes all five. WritesMainScheme tells
 * when a store touches the first scheme.
 */
#include "edit/ColorSchemes.h"

namespace edit {

// Main Background, Major Title, Minor Title, Edit Background, Edit Text, Radio Text.
const std::array<ColorPreset, kColorPresetCount> kColorPresets = {{
    {u"Monochrome", Rgb(255, 255, 255), Rgb(0, 0, 0), Rgb(0, 0, 0), Rgb(255, 255, 255),
     Rgb(0, 0, 0), Rgb(0, 0, 0)},
    {u"Gray Mist", Rgb(192, 192, 192), Rgb(0, 0, 0), Rgb(0, 0, 0), Rgb(255, 255, 255), Rgb(0, 0, 0),
     Rgb(0, 0, 0)},
    {u"Midnight Black", Rgb(0, 0, 0), Rgb(192, 192, 192), Rgb(255, 255, 255), Rgb(127, 127, 127),
     Rgb(0, 0, 0), Rgb(255, 255, 255)},
    {u"Desert Sunset", Rgb(255, 255, 128), Rgb(0, 0, 0), Rgb(0, 0, 0), Rgb(255, 255, 0),
     Rgb(0, 0, 0), Rgb(0, 0, 0)},
    {u"Easter Pastel", Rgb(255, 128, 255), Rgb(0, 0, 255), Rgb(0, 0, 0), Rgb(128, 0, 128),
     Rgb(0, 255, 255), Rgb(0, 0, 0)},
    {u"Ocean Blue", Rgb(0, 255, 255), Rgb(255, 0, 0), Rgb(0, 0, 0), Rgb(255, 255, 255),
     Rgb(0, 0, 128), Rgb(0, 0, 0)},
    {u"Fiery Red", Rgb(255, 0, 0), Rgb(0, 0, 128), Rgb(0, 0, 0), Rgb(255, 255, 255), Rgb(255, 0, 0),
     Rgb(0, 0, 0)},
    {u"Christmas Season", Rgb(0, 255, 0), Rgb(255, 255, 255), Rgb(255, 0, 0), Rgb(255, 0, 0),
     Rgb(255, 255, 255), Rgb(255, 0, 0)},
    {u"Wine", Rgb(128, 0, 64), Rgb(255, 0, 0), Rgb(255, 0, 255), Rgb(128, 0, 128), Rgb(255, 0, 0),
     Rgb(255, 0, 255)},
    {u"More Pastels", Rgb(0, 255, 128), Rgb(255, 0, 255), Rgb(128, 0, 128), Rgb(0, 255, 255),
     Rgb(0, 0, 255), Rgb(128, 0, 128)},
    {u"Green Glow", Rgb(0, 0, 0), Rgb(0, 255, 0), Rgb(0, 255, 0), Rgb(0, 255, 0), Rgb(0, 0, 0),
     Rgb(0, 255, 0)},
    {u"Camouflage", Rgb(128, 128, 0), Rgb(0, 128, 0), Rgb(127, 127, 127), Rgb(0, 128, 128),
     Rgb(192, 192, 192), Rgb(127, 127, 127)},
}};

void ApplyPreset(store::ColorSet& colors, int index) {
  // at() throws std::out_of_range for an index outside 0..11 before any colour is changed.
  const ColorPreset& preset = kColorPresets.at(static_cast<size_t>(index));
  colors[kMainBackground] = preset.main_background;
  colors[kMajorTitle] = preset.major_title;
  colors[kMinorTitle] = preset.minor_title;
  colors[kEditBackground] = preset.edit_background;
  colors[kEditText] = preset.edit_text;
  colors[kRadioText] = preset.radio_text;
  // The derived colours are read back from entries just set, so these lines must follow the six
  // assignments. For example, list and combo backgrounds copy the entry field background.
  colors[kListBoxBackground] = colors[kComboBackground] = colors[kEditBackground];
  colors[kListBoxText] = colors[kComboText] = colors[kEditText];
  colors[kRadioBackground] = colors[kCheckBackground] = colors[kMainBackground];
  colors[kCheckText] = colors[kRadioText];
}

store::ColorSet OpenColors(ColorTarget target, const WindowColors& schemes) {
  // kAll is 6, past the five schemes, so it opens index 0. The others map kMain=1 to index 0
  // through kConfigure=5 to index 4.
  if (target == ColorTarget::kAll) return schemes[0];
  return schemes[static_cast<size_t>(target) - 1];
}

void StoreColors(ColorTarget target, const store::ColorSet& colors, WindowColors& schemes) {
  if (target == ColorTarget::kAll) {
    // Every scheme gets the same colours.
    schemes.fill(colors);
  } else {
    schemes[static_cast<size_t>(target) - 1] = colors;
  }
}

bool WritesMainScheme(ColorTarget target) {
  // The Main scheme is written by kMain alone or as part of kAll.
  return target == ColorTarget::kMain || target == ColorTarget::kAll;
}

}  // namespace edit
