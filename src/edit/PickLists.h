// The pick lists that offer values for a coin's Country, Topic and Condition, kept per
// database, and the list files they live in.
//
// List files are plain text, one value per line, in list order. They are written in UTF-8
// with CR LF line ends; files made by older versions are single-byte Windows-1252 and read as
// such. The per-database lists sit beside the table (base path + ".001", ".002", ".003"); the
// defaults a new database starts with, and the installation-wide Miscellaneous list, sit in
// the data folder.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

namespace edit {

enum class PickList { kCountry = 0, kTopic = 1, kCondition = 2 };
inline constexpr int kPickListCount = 3;

// The longest line a list file gives (characters); the rest of a longer line is dropped.
inline constexpr int kListLineLimit = 255;

// The values of the list file at `path`, in file order. A line is cut to kListLineLimit
// characters, a line that is blank once trimmed is skipped, any other line is kept as it
// stands, blanks at its ends included. Empty when the file cannot be opened, without a word.
// When the exact name is missing, a name differing only in letter case is read instead.
QStringList ReadPickList(const QString& path);

// Creates or replaces the list file at `path` (or the file of the same name in other letter
// case that is already there) with `items`, one per line. The file is written beside and
// renamed over, so a failure leaves the old file whole. False when it could not be written;
// `not_saved` then holds the message for the user, naming the file and the reason.
bool WritePickList(const QString& path, const QStringList& items, QString* not_saved = nullptr);

// Appends the trimmed `value` when no item equals it (letter case counts). An empty value is
// never added. True when it was appended.
bool AddToList(QStringList& items, const QString& value);

// The open database's file of `list`: "/d/MASTER" -> "/d/MASTER.001" (.002, .003).
QString DatabaseListPath(const QString& database_base_path, PickList list);
// The default file of `list` in the data folder: COUNTRY.LST, TOPIC.LST, CONDTION.LST.
QString DefaultListPath(const QString& data_folder, PickList list);
// MISC.LST in the data folder.
QString MiscListPath(const QString& data_folder);

// The Country, Topic and Condition lists of the open database. The record edit window's
// combos and the grid's drop-down editors both show these, so an item added or a list
// replaced reaches both at once.
class PickLists : public QObject {
  Q_OBJECT

 public:
  explicit PickLists(QObject* parent = nullptr);

  const QStringList& items(PickList list) const;
  // Replaces the list and emits Changed(list).
  void SetItems(PickList list, QStringList items);
  // AddToList on `list`; emits Changed(list) when the value was appended.
  bool Add(PickList list, const QString& value);

  // The database's own three files when its ".001" exists; otherwise the defaults, even when
  // its ".002" or ".003" are there.
  void LoadAllList(const QString& database_base_path, const QString& data_folder);
  // Writes the three database files. Nothing is written without a database (an empty base
  // path). A file that cannot be written is left as it was and the others are still written;
  // the message for the first such file, or nothing when all were saved.
  std::optional<QString> SaveAllLists(const QString& database_base_path) const;
  // The three lists from COUNTRY.LST, TOPIC.LST and CONDTION.LST in the data folder.
  void LoadDefaultList(const QString& data_folder);
  // As SaveAllLists, to the three default files.
  std::optional<QString> SaveDefaultLists(const QString& data_folder) const;

 signals:
  void Changed(edit::PickList list);

 private:
  std::optional<QString> SaveLists(const std::function<QString(PickList)>& path_of) const;

  std::array<QStringList, kPickListCount> items_;
};

}  // namespace edit
