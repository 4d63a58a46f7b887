/*
 * Loads an INI-style settings file into a list of sections, each a list of lines, and keeps every
 * line's raw text so that Save writes untouched lines back exactly as read. Reads look up a key
 * case-insensitively in the first section of that name. Writes change the lines in memory and save
 * at once, but while batch_depth_ is above zero the save waits for the outermost EndBatch. The
 * constructor loads the file through Reload.
 */
#include "store/ProfileFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <limits>

#include "store/WholeFile.h"
#include "store/Windows1252.h"

namespace store {

using namespace Qt::Literals::StringLiterals;

namespace {

bool SameName(QStringView a, QStringView b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Files written by older versions are single-byte; anything that is not valid UTF-8 is
// taken to be one of those.
QString DecodeText(const QByteArray& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8(bytes);
  // A single invalid UTF-8 sequence makes the whole file decode as Windows-1252. A leading byte
  // order mark is dropped from UTF-8 text.
  if (utf8.hasError()) return FromWindows1252(std::string_view(bytes.constData(), bytes.size()));
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  return text;
}

}  // namespace

ProfileFile::ProfileFile(QString path) : path_(std::move(path)) { Reload(); }

void ProfileFile::Reload() {
  sections_.clear();
  dirty_ = false;
  // This headerless first section means sections_.back() always exists. Save writes no header for
  // it.
  sections_.push_back(Section{});  // lines before the first header
  QFile file(path_);
  // A missing or unreadable file leaves only the empty leading section, so every read returns its
  // fallback.
  if (!file.open(QIODevice::ReadOnly)) return;
  const QString text = DecodeText(file.readAll());
  const QStringList lines = text.split(u'\n');
  for (qsizetype i = 0; i < lines.size(); ++i) {
    QString raw = lines[i];
    if (raw.endsWith(u'\r')) raw.chop(1);
    // split() yields an empty piece after the final line end; it is no line of the file.
    if (i == lines.size() - 1 && raw.isEmpty()) break;
    const QString trimmed = raw.trimmed();
    // A header needs a ']' after the '['; "[]" gives an empty name. The raw line is stored so Save
    // can reproduce it. "[Main" with no ']' is treated as an ordinary line.
    if (trimmed.startsWith(u'[')) {
      const qsizetype close = trimmed.indexOf(u']');
      if (close > 0) {
        sections_.push_back(Section{trimmed.mid(1, close - 1).trimmed(), true, raw, {}});
        continue;
      }
    }
    const qsizetype eq = raw.indexOf(u'=');
    // "  Size = 12 " becomes key "Size" and value "12". Comments starting with ';', lines with no
    // '=' and lines with a blank key keep an empty key, so they are copied through unchanged.
    if (eq > 0 && !trimmed.startsWith(u';') && !raw.left(eq).trimmed().isEmpty()) {
      sections_.back().lines.push_back(
          Line{raw, raw.left(eq).trimmed(), raw.mid(eq + 1).trimmed()});
    } else {
      sections_.back().lines.push_back(Line{raw, {}, {}});
    }
  }
}

const ProfileFile::Section* ProfileFile::FindSection(QStringView name) const {
  for (const Section& s : sections_) {
    // When a name appears twice, the first section wins. The leading headerless section never
    // matches.
    if (s.has_header && SameName(s.name, name)) return &s;
  }
  return nullptr;
}

const ProfileFile::Line* ProfileFile::FindLine(QStringView section, QStringView key) const {
  const Section* s = FindSection(section);
  if (s == nullptr) return nullptr;
  for (const Line& line : s->lines) {
    if (!line.key.isEmpty() && SameName(line.key, key)) return &line;
  }
  return nullptr;
}

bool ProfileFile::HasSection(QStringView section) const { return FindSection(section) != nullptr; }

QString ProfileFile::ReadString(QStringView section, QStringView key, const QString& fallback,
                                int limit) const {
  const Line* line = FindLine(section, key);
  if (line == nullptr) return fallback;
  return line->value.left(limit);
}

int ProfileFile::ReadInt(QStringView section, QStringView key, int fallback) const {
  const Line* line = FindLine(section, key);
  if (line == nullptr) return fallback;
  // Reading skips leading spaces, takes an optional sign, then ASCII digits up to the first other
  // character, so "12abc" gives 12. The check inside the loop allows INT_MAX + 1 so that
  // "-2147483648" still gives INT_MIN, while "2147483648" fails the final range check.
  const QString text = line->value.left(kNumberLimit);
  qsizetype i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
    negative = text[i] == u'-';
    ++i;
  }
  const qsizetype digits_start = i;
  long long value = 0;
  while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) {
    value = value * 10 + (text[i].unicode() - u'0');
    if (value > static_cast<long long>(std::numeric_limits<int>::max()) + 1) return fallback;
    ++i;
  }
  if (i == digits_start) return fallback;
  if (negative) value = -value;
  if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min()) {
    return fallback;
  }
  return static_cast<int>(value);
}

bool ProfileFile::ReadYesNo(QStringView section, QStringView key, bool fallback) const {
  const Line* line = FindLine(section, key);
  if (line == nullptr) return fallback;
  // A key that is present but holds anything other than "yes" (in any case) gives false, not the
  // fallback.
  return line->value.left(kNumberLimit).toUpper() == u"YES"_s;
}

bool ProfileFile::WriteString(QStringView section, QStringView key, const QString& value) {
  // Line ends and leading or trailing blanks would not survive the round trip.
  QString clean = value;
  clean.replace(u'\r', u' ').replace(u'\n', u' ');
  clean = clean.trimmed();

  Section* target = const_cast<Section*>(FindSection(section));
  if (target == nullptr) {
    // A blank line between sections, as a new file gets.
    Section& last = sections_.back();
    // The separating blank line is skipped only when the file is still empty, so a new file starts
    // directly with its header.
    if (!last.lines.empty() || last.has_header) last.lines.push_back(Line{});
    sections_.push_back(Section{section.toString(), true, {}, {}});
    target = &sections_.back();
  }
  Line* found = nullptr;
  for (Line& line : target->lines) {
    if (!line.key.isEmpty() && SameName(line.key, key)) {
      found = &line;
      break;
    }
  }
  if (found != nullptr) {
    found->value = clean;
    // Clearing the raw text makes Save write key=value from the new value.
    found->text.clear();
  } else {
    // Insert before the blank lines that close the section, so it stays in one piece.
    auto at = target->lines.end();
    // With lines "A=1", "", "", the new key goes in right after "A=1", and the blank lines stay
    // before the next header.
    while (at != target->lines.begin() && std::prev(at)->key.isEmpty() &&
           std::prev(at)->text.trimmed().isEmpty()) {
      --at;
    }
    target->lines.insert(at, Line{{}, key.toString(), clean});
  }
  dirty_ = true;
  // Inside a batch, true means only that the change is recorded; it is not yet saved.
  if (batch_depth_ > 0) return true;
  return Save();
}

bool ProfileFile::WriteInt(QStringView section, QStringView key, int value) {
  return WriteString(section, key, QString::number(value));
}

bool ProfileFile::WriteYesNo(QStringView section, QStringView key, bool value) {
  return WriteString(section, key, value ? u"Yes"_s : u"No"_s);
}

bool ProfileFile::EndBatch() {
  if (batch_depth_ == 0) return true;
  // Only the outermost EndBatch saves, and only if something changed. An EndBatch with no batch
  // open does nothing.
  if (--batch_depth_ > 0 || !dirty_) return true;
  return Save();
}

bool ProfileFile::Save() {
  QString text;
  for (const Section& s : sections_) {
    // A header read from the file goes back as its raw line. A section created by WriteString gets
    // "[name]".
    if (s.has_header) text += s.header.isEmpty() ? u'[' + s.name + u"]\n"_s : s.header + u'\n';
    for (const Line& line : s.lines) {
      // Lines not changed go back as they were read, blanks and comments included.
      text += line.key.isEmpty() || !line.text.isEmpty() ? line.text
                                                         : line.key + u'=' + line.value;
      text += u'\n';
    }
  }
  const QFileInfo info(path_);
  // On failure the reason is kept in save_error_, and dirty_ stays true.
  if (!QDir().mkpath(info.absolutePath())) {
    save_error_ = u"the folder %1 could not be made"_s.arg(info.absolutePath());
    return false;
  }
  // The file is always written as UTF-8, even when it was read as Windows-1252.
  if (std::optional<QString> why = WriteWholeFile(path_, text.toUtf8())) {
    save_error_ = *std::move(why);
    return false;
  }
  save_error_.clear();
  dirty_ = false;
  return true;
}

}  // namespace store
