// Every option the program keeps, as one typed model of the two settings files: the global
// file (window placement, last files, formats, default values of new records) and the
// file of each database (how that collection is shown, sorted, imported, exported,
// coloured and reported). Fonts are plain values here; the windows turn them into fonts.
#pragma once

#include <QString>
#include <array>

#include "store/FieldTable.h"
#include "store/ProfileFile.h"

namespace store {

// $XDG_CONFIG_HOME/quillbury/VOVIVUZ.INI (~/.config/quillbury/ when the variable is unset).
QString GlobalSettingsPath();

struct MiscSettings {
  int button_bar = 1;  // 1 speed buttons, 2 lettered buttons, 3 none
  int main_window_left = 0;
  int main_window_top = 0;
  int main_window_width = 640;
  int main_window_height = 480;
  QString last_import_file;  // read defaults to the start-up directory
  QString last_export_file;
  QString last_database;
  std::array<QString, 5> last_files;
  bool show_tips = true;
  int window_size = 640;
  int date_format = 1;  // 1..12, see DisplayFormats.h
  bool date_leading_zeros = false;
  int currency_format = 1;  // 1 U.S., 2 system setting
  int numeric_format = 1;
  bool operator==(const MiscSettings&) const = default;
};

// Default values of new records, kept as typed text.
struct RecordDefaults {
  bool load_with_add = false;
  bool load_with_clear = false;
  QString country, face_value, year, mint_mark, condition, topic, description, comments,
      miscellaneous, purchase_date;
  std::array<QString, 4> user_defined;
  QString quantity, purchase_price, market_value, premium_value;
  bool approximate_year = false;
  bool wanted = false;
  bool operator==(const RecordDefaults&) const = default;
};

struct FieldLayout {
  QString title;  // stored cut to 20 characters
  bool display = true;
  int width = 15;
  int order = 0;  // grid position 1..20
  bool export_field = true;
  int export_order = 0;
  bool operator==(const FieldLayout&) const = default;
};

// One window group's colours, 0x00BBGGRR, in the order of kColorKeys.
inline constexpr int kColorCount = 13;
using ColorSet = std::array<int, kColorCount>;
extern const std::array<const char16_t*, kColorCount> kColorKeys;
extern const ColorSet kDefaultColors;

inline constexpr int kWindowGroupCount = 5;  // main, edit, search, report, configure
extern const std::array<const char16_t*, kWindowGroupCount> kColorSections;

struct GridFont {
  int color = 0;
  QString name = QStringLiteral("Arial");
  int size = 10;
  bool bold = false, italic = false, underline = false, strikeout = false;
  // The style bits the window layer adds up: bold 1, italic 2, underline 4, strikeout 8.
  int Style() const { return (bold ? 1 : 0) | (italic ? 2 : 0) | (underline ? 4 : 0) | (strikeout ? 8 : 0); }
  bool operator==(const GridFont&) const = default;
};

struct PlainFont {
  QString name = QStringLiteral("Arial");
  bool bold = false, italic = false;
  bool operator==(const PlainFont&) const = default;
};

struct DatabaseSettings {
  DatabaseSettings();

  // What the user calls field `field` (1..20): its title, or the default one when the title
  // is blank.
  QString FieldTitle(int field) const;

  std::array<FieldLayout, kFieldCount> fields;  // by field number - 1
  bool export_first_row = true;
  int export_file_type = 1;
  bool import_skip_first = true;
  int import_file_type = 1;
  SortLevels sort{12, 0, 0, 0};
  std::array<ColorSet, kWindowGroupCount> window_colors;
  bool grid_show_titles = true;
  int grid_title_background = 8553090;
  int grid_title_alignment = 2;  // 1 left, 2 centre, 3 right
  GridFont grid_title_font;
  GridFont grid_font;
  int grid_cell_color = 12632256;
  bool grid_column_lines = true, grid_row_lines = true, grid_row_indicator = true;
  bool grid_field_editing = false;
  PlainFont edit_font, label_font, button_font;
  int last_report = 0;
  bool default_printer = true;
  int printer_index = 0;
  int report_window_left = 0, report_window_top = 0;
  int report_window_width = 640, report_window_height = 480;

  // Missing sections and keys keep the defaults.
  void Read(const ProfileFile& file);
  // Writes every key in the usual layout; false when the file could not be saved.
  bool Write(ProfileFile& file) const;
  bool operator==(const DatabaseSettings&) const = default;
};

struct Settings {
  MiscSettings misc;
  RecordDefaults record_defaults;
  DatabaseSettings database;

  // Sections "Misc" and "Defaults". `startup_dir` stands in for missing last import and
  // export files.
  void ReadGlobal(const ProfileFile& file, const QString& startup_dir);
  bool WriteGlobal(ProfileFile& file) const;
  // Reads `path`; a database without its own file takes the global file's sections of the
  // same names, and the defaults where those are missing too.
  void ReadDatabase(const QString& path, const QString& global_path);
  // False when the file could not be saved; `why` then holds the system's reason.
  bool WriteDatabase(const QString& path, QString* why = nullptr) const;
  bool operator==(const Settings&) const = default;
};

}  // namespace store
