// Settings files in the INI form: "[Section]" headers and "Key=Value" lines. Sections and keys
// match without regard to case, and a write keeps every other line where it stood, so a file
// edited by hand keeps its layout and comments.
#pragma once

#include <QString>
#include <QStringView>
#include <vector>

namespace store {

class ProfileFile {
 public:
  // Read limits (characters) of the kinds of values kept in settings files.
  static constexpr int kNumberLimit = 15;
  static constexpr int kPathLimit = 250;
  static constexpr int kRecordDefaultLimit = 110;
  static constexpr int kTitleLimit = 150;

  // Loads `path` now; a missing or unreadable file reads as empty.
  explicit ProfileFile(QString path);

  const QString& path() const { return path_; }
  // Loads the file again, dropping changes not yet written.
  void Reload();

  bool HasSection(QStringView section) const;
  // The value, at most `limit` characters, or `fallback` when the section or key is missing.
  QString ReadString(QStringView section, QStringView key, const QString& fallback,
                     int limit) const;
  // Decimal text, leading blanks and a sign allowed, digits after the number ignored.
  // Text that is no number, or one out of range, gives `fallback` like a missing key.
  int ReadInt(QStringView section, QStringView key, int fallback) const;
  // Yes exactly when the upper-cased text is "YES"; anything else present is no.
  bool ReadYesNo(QStringView section, QStringView key, bool fallback) const;

  // Each write replaces the value in place or adds the key at the end of its section (the
  // section at the end of the file). Outside a batch the file is saved at once. False when
  // the file could not be saved; the old file is then left as it was.
  bool WriteString(QStringView section, QStringView key, const QString& value);
  bool WriteInt(QStringView section, QStringView key, int value);
  bool WriteYesNo(QStringView section, QStringView key, bool value);

  // Between BeginBatch and EndBatch writes stay in memory; EndBatch saves them in one go
  // (so writing every setting rewrites the file once) and reports whether that worked.
  // Batches nest; only the outermost EndBatch saves.
  void BeginBatch() { ++batch_depth_; }
  bool EndBatch();
  // Why the last save failed (the system's words), empty after a save that worked.
  const QString& save_error() const { return save_error_; }

 private:
  struct Line {
    QString text;  // as read; emptied when the value changes
    QString key;   // empty for other lines
    QString value;
  };
  struct Section {
    QString name;  // as written; empty for lines before the first header
    bool has_header = false;
    QString header;  // the header line as read, so an untouched file is written back as it was
    std::vector<Line> lines;
  };

  const Section* FindSection(QStringView name) const;
  const Line* FindLine(QStringView section, QStringView key) const;
  bool Save();

  QString path_;
  std::vector<Section> sections_;
  int batch_depth_ = 0;
  bool dirty_ = false;
  QString save_error_;
};

}  // namespace store
