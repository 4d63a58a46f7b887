/*
 * Reads and writes the typed settings model against ProfileFile. Each group of keys is listed once
 * in a Visit* template that takes either a Reader or a Writer, so a read and a write go through
 * the same sections, keys, order and length cuts. Reads start from default-built structs and pass
 * each current value as the fallback, so missing keys keep their defaults. Writes open a
 * ProfileFile batch so that the whole group is saved in one rewrite, and the batch's result is the
 * result of the write.
 */
#include "store/Settings.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <type_traits>

namespace store {

using namespace Qt::Literals::StringLiterals;

// Key names of the colours inside each window-colour section; index c here is index c of every
// ColorSet.
const std::array<const char16_t*, kColorCount> kColorKeys = {
    u"Main Background",  u"Major Title",         u"Minor Title",   u"Edit Background",
    u"Edit Text",        u"Combo Background",    u"Combo Text",    u"List Box Background",
    u"List Box Text",    u"Radio Background",    u"Radio Text",    u"Check Background",
    u"Check Text"};
// The colour set every window group starts with, one value per kColorKeys entry; the
// DatabaseSettings constructor copies it into all kWindowGroupCount groups.
const ColorSet kDefaultColors = {12632256, 0, 0, 16777215, 0, 16777215, 0,
                                 16777215, 0, 12632256, 0, 12632256, 0};
// Section names of the window groups; index g is the first index of
// DatabaseSettings::window_colors.
const std::array<const char16_t*, kWindowGroupCount> kColorSections = {
    u"Main Window Color", u"Edit Window Color", u"Search Window Color", u"Report Window Color",
    u"Configure Window Color"};

QString GlobalSettingsPath() {
  // GenericConfigLocation follows $XDG_CONFIG_HOME and falls back to ~/.config.
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         u"/quillbury/VOVIVUZ.INI"_s;
}

namespace {

// Reading and writing walk the keys through one list (Visit* below), so the two can never
// disagree on a name, and a new file gets the usual layout.
class Reader {
 public:
  explicit Reader(const ProfileFile& file) : file_(file) {}
  // The current value is passed as the fallback, so a missing key or non-numeric text leaves the
  // field as it was (its default after a fresh construction).
  void Int(QStringView section, QStringView key, int& value) {
    value = file_.ReadInt(section, key, value);
  }
  void YesNo(QStringView section, QStringView key, bool& value) {
    value = file_.ReadYesNo(section, key, value);
  }
  // Two limits apply: `limit` bounds what ProfileFile returns, then `cut` trims further. For
  // example, Year reads up to 110 characters and keeps 7, so "1964-1965" becomes "1964-19".
  void Text(QStringView section, QStringView key, QString& value, int limit, int cut) {
    value = file_.ReadString(section, key, value, limit).left(cut);
  }

 private:
  const ProfileFile& file_;
};

class Writer {
 public:
  explicit Writer(ProfileFile& file) : file_(file) {}
  // The result of WriteInt is dropped here: every caller in this file writes inside a batch, so a
  // failed save only shows up at EndBatch.
  void Int(QStringView section, QStringView key, const int& value) {
    file_.WriteInt(section, key, value);
  }
  void YesNo(QStringView section, QStringView key, const bool& value) {
    file_.WriteYesNo(section, key, value);
  }
  // The read limit is ignored. The value is cut as a read would cut it, so reading back what was
  // written gives the same text.
  void Text(QStringView section, QStringView key, const QString& value, int, int cut) {
    file_.WriteString(section, key, value.left(cut));
  }

 private:
  ProfileFile& file_;
};

// Larger than every read limit used here, so left(kNoCut) keeps the whole text and only the
// ProfileFile limit applies.
constexpr int kNoCut = 1 << 30;

template <typename Io, typename Misc, typename Defaults>
void VisitGlobal(Io& io, Misc& m, Defaults& d) {
  const QStringView misc = u"Misc";
  io.Int(misc, u"Button Bar", m.button_bar);
  io.Int(misc, u"Main Window Left", m.main_window_left);
  io.Int(misc, u"Main Window Top", m.main_window_top);
  io.Int(misc, u"Main Window Width", m.main_window_width);
  io.Int(misc, u"Main Window Height", m.main_window_height);
  io.Text(misc, u"Last Import File", m.last_import_file, ProfileFile::kPathLimit, kNoCut);
  io.Text(misc, u"Last Export File", m.last_export_file, ProfileFile::kPathLimit, kNoCut);
  io.Text(misc, u"Last Database", m.last_database, ProfileFile::kPathLimit, kNoCut);
  // Keys "Last File 1" to "Last File 5" map to last_files[0..4].
  for (int i = 0; i < 5; ++i) {
    io.Text(misc, u"Last File "_s + QString::number(i + 1), m.last_files[i],
            ProfileFile::kPathLimit, kNoCut);
  }
  io.YesNo(misc, u"Show Tips", m.show_tips);
  io.Int(misc, u"Window Size", m.window_size);
  io.Int(misc, u"Date Format", m.date_format);
  io.YesNo(misc, u"Date Leading Zeros", m.date_leading_zeros);
  io.Int(misc, u"Currency Format", m.currency_format);
  io.Int(misc, u"Numeric Format", m.numeric_format);

  const QStringView defs = u"Defaults";
  const int limit = ProfileFile::kRecordDefaultLimit;
  io.YesNo(defs, u"Load Defaults With Add", d.load_with_add);
  io.YesNo(defs, u"Load Defaults With Clear", d.load_with_clear);
  // Each default is read up to kRecordDefaultLimit and then cut to its own width; Miscellaneous,
  // at 110, is the only one where the two are equal.
  io.Text(defs, u"Country", d.country, limit, 20);
  io.Text(defs, u"Face Value", d.face_value, limit, 20);
  io.Text(defs, u"Year", d.year, limit, 7);
  io.Text(defs, u"Mint Mark", d.mint_mark, limit, 3);
  io.Text(defs, u"Condition", d.condition, limit, 30);
  io.Text(defs, u"Topic", d.topic, limit, 20);
  io.Text(defs, u"Description", d.description, limit, 40);
  io.Text(defs, u"Comments", d.comments, limit, 80);
  io.Text(defs, u"Miscellaneous", d.miscellaneous, limit, 110);
  io.Text(defs, u"Purchase Date", d.purchase_date, limit, 10);
  // Keys "User Defined 1" to "User Defined 4" map to user_defined[0..3].
  for (int i = 0; i < 4; ++i) {
    io.Text(defs, u"User Defined "_s + QString::number(i + 1), d.user_defined[i], limit, 40);
  }
  io.Text(defs, u"Quantity", d.quantity, limit, 10);
  io.Text(defs, u"Purchase Price", d.purchase_price, limit, 20);
  io.Text(defs, u"Market Value", d.market_value, limit, 20);
  io.Text(defs, u"Premium Value", d.premium_value, limit, 20);
  io.YesNo(defs, u"Approximate Year", d.approximate_year);
  io.YesNo(defs, u"Wanted", d.wanted);
}

template <typename Io, typename Font>
void VisitGridFont(Io& io, QStringView section, Font& f) {
  io.Int(section, u"Color", f.color);
  io.Text(section, u"Font Name", f.name, ProfileFile::kTitleLimit, kNoCut);
  io.Int(section, u"Size", f.size);
  io.YesNo(section, u"Bold", f.bold);
  io.YesNo(section, u"Italic", f.italic);
  io.YesNo(section, u"Underline", f.underline);
  io.YesNo(section, u"Strikeout", f.strikeout);
}

template <typename Io, typename Font>
void VisitPlainFont(Io& io, QStringView section, Font& f) {
  io.Text(section, u"Font Name", f.name, ProfileFile::kTitleLimit, kNoCut);
  io.YesNo(section, u"Bold", f.bold);
  io.YesNo(section, u"Italic", f.italic);
}

template <typename Io, typename Db>
void VisitDatabase(Io& io, Db& s) {
  // Per-field sections, each keyed by the dBase names in field-table order.
  const auto per_field = [&](QStringView section, auto&& visit_one) {
    for (int i = 0; i < kFieldCount; ++i) visit_one(section, FieldName(i + 1), s.fields[i]);
  };
  // Titles are kept to 20 characters, both on read and on write.
  per_field(u"Field Names", [&](QStringView sec, const QString& key, auto& f) {
    io.Text(sec, key, f.title, ProfileFile::kTitleLimit, 20);
  });
  per_field(u"Display Fields",
            [&](QStringView sec, const QString& key, auto& f) { io.YesNo(sec, key, f.display); });
  per_field(u"Field Width",
            [&](QStringView sec, const QString& key, auto& f) { io.Int(sec, key, f.width); });
  per_field(u"Field Order",
            [&](QStringView sec, const QString& key, auto& f) { io.Int(sec, key, f.order); });
  per_field(u"Export Fields", [&](QStringView sec, const QString& key, auto& f) {
    io.YesNo(sec, key, f.export_field);
  });
  per_field(u"Export Order", [&](QStringView sec, const QString& key, auto& f) {
    io.Int(sec, key, f.export_order);
  });

  io.YesNo(u"Export", u"First Row", s.export_first_row);
  io.Int(u"Export", u"File Type", s.export_file_type);
  io.YesNo(u"Import", u"Skip First", s.import_skip_first);
  io.Int(u"Import", u"File Type", s.import_file_type);
  io.Int(u"Sort Order", u"Primary Sort", s.sort[0]);
  io.Int(u"Sort Order", u"Secondary Sort", s.sort[1]);
  io.Int(u"Sort Order", u"Third Level Sort", s.sort[2]);
  io.Int(u"Sort Order", u"Fourth Level Sort", s.sort[3]);
  // kWindowGroupCount sections, each with kColorCount integer keys: 5 × 13 = 65 values.
  for (int g = 0; g < kWindowGroupCount; ++g) {
    for (int c = 0; c < kColorCount; ++c) {
      io.Int(QStringView(kColorSections[g]), QStringView(kColorKeys[c]), s.window_colors[g][c]);
    }
  }
  io.YesNo(u"Grid Title", u"Show Titles", s.grid_show_titles);
  io.Int(u"Grid Title", u"Background Color", s.grid_title_background);
  io.Int(u"Grid Title", u"Alignment", s.grid_title_alignment);
  // Both grid fonts use the full key set (colour, size, four style flags); the plain fonts below
  // keep only name, bold and italic.
  VisitGridFont(io, u"Grid Title Font", s.grid_title_font);
  VisitGridFont(io, u"Grid Font", s.grid_font);
  io.Int(u"Grid Options", u"Cell Color", s.grid_cell_color);
  io.YesNo(u"Grid Options", u"Column Lines", s.grid_column_lines);
  io.YesNo(u"Grid Options", u"Row Lines", s.grid_row_lines);
  io.YesNo(u"Grid Options", u"Row Indicator", s.grid_row_indicator);
  io.YesNo(u"Grid Options", u"Field Editing", s.grid_field_editing);
  VisitPlainFont(io, u"Edit Font", s.edit_font);
  VisitPlainFont(io, u"Label Font", s.label_font);
  VisitPlainFont(io, u"Button Font", s.button_font);
  const QStringView rep = u"Reports";
  io.Int(rep, u"Last Report", s.last_report);
  io.YesNo(rep, u"Default Printer", s.default_printer);
  io.Int(rep, u"Printer Index", s.printer_index);
  io.Int(rep, u"Report Viewing Window Left", s.report_window_left);
  io.Int(rep, u"Report Viewing Window Top", s.report_window_top);
  io.Int(rep, u"Report Viewing Window Width", s.report_window_width);
  io.Int(rep, u"Report Viewing Window Height", s.report_window_height);
}

}  // namespace

// Field i+1 starts with its default title, and grid and export positions equal to its number
// (field 3 gets order 3), so an unread file shows fields in table order.
DatabaseSettings::DatabaseSettings() {
  for (int i = 0; i < kFieldCount; ++i) {
    fields[i].title = DefaultTitle(i + 1);
    fields[i].order = i + 1;
    fields[i].export_order = i + 1;
  }
  // Every window group starts with the same colour set.
  window_colors.fill(kDefaultColors);
  // Only the title font is raised to 12; grid_font keeps the GridFont default of 10.
  grid_title_font.size = 12;
}

// `field` is 1-based and is used as an index without a check; a stored blank title falls back to
// the same default title the constructor sets.
QString DatabaseSettings::FieldTitle(int field) const {
  const QString& title = fields[static_cast<size_t>(field - 1)].title;
  return title.isEmpty() ? DefaultTitle(field) : title;
}

void DatabaseSettings::Read(const ProfileFile& file) {
  Reader reader(file);
  VisitDatabase(reader, *this);
}

// The batch makes the whole key list one save, and EndBatch reports whether that save worked.
bool DatabaseSettings::Write(ProfileFile& file) const {
  file.BeginBatch();
  Writer writer(file);
  VisitDatabase(writer, *this);
  return file.EndBatch();
}

void Settings::ReadGlobal(const ProfileFile& file, const QString& startup_dir) {
  // Reset first, so that values from an earlier read can't act as fallbacks for keys missing now.
  misc = MiscSettings{};
  record_defaults = RecordDefaults{};
  // Set before the read so that startup_dir becomes the fallback, kept only when the file has no
  // such key.
  misc.last_import_file = startup_dir;
  misc.last_export_file = startup_dir;
  Reader reader(file);
  VisitGlobal(reader, misc, record_defaults);
}

bool Settings::WriteGlobal(ProfileFile& file) const {
  file.BeginBatch();
  Writer writer(file);
  VisitGlobal(writer, misc, record_defaults);
  return file.EndBatch();
}

void Settings::ReadDatabase(const QString& path, const QString& global_path) {
  // Reset so that keys missing from the file fall back to constructor defaults, not to the
  // previous database's values.
  database = DatabaseSettings{};
  // A path that does not exist, the empty path included, reads the global file instead; a missing
  // global file reads as empty, so all defaults stay.
  database.Read(ProfileFile(QFileInfo::exists(path) ? path : global_path));
}

bool Settings::WriteDatabase(const QString& path, QString* why) const {
  // The existing file is loaded first so that its other lines and layout are kept when the keys
  // are rewritten.
  ProfileFile file(path);
  if (database.Write(file)) return true;
  // `why` is touched only on failure and holds the reason from the failed save.
  if (why != nullptr) *why = file.save_error();
  return false;
}

}  // namespace store
