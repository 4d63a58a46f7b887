/*
 * Reads and writes the list files and holds the open database's Country, Topic and Condition
 * lists. Reading decodes the file as UTF-8 or Windows-1252, cuts it at Ctrl+Z and splits it on any
 * line end; writing always uses UTF-8 with CR LF. PickLists keeps the three lists in an array
 * indexed by the PickList value, and emits Changed on every replacement or append. Loading picks
 * the database's files or the defaults as a set, and saving writes all three, reporting only the
 * first failure.
 */
#include "edit/PickLists.h"

#include <QFile>
#include <QStringDecoder>
#include <algorithm>

#include "store/DatabasePaths.h"
#include "store/WholeFile.h"
#include "store/Windows1252.h"

namespace edit {

using namespace Qt::Literals::StringLiterals;

namespace {

// Indexed by the PickList value, so the order must stay Country, Topic, Condition, as in the enum.
constexpr std::array<QStringView, kPickListCount> kDatabaseExtensions = {u".001", u".002", u".003"};
// CONDTION, not CONDITION: the default files keep their eight-letter names.
constexpr std::array<QStringView, kPickListCount> kDefaultNames = {u"COUNTRY.LST", u"TOPIC.LST",
                                                                   u"CONDTION.LST"};

constexpr std::array<PickList, kPickListCount> kAllLists = {PickList::kCountry, PickList::kTopic,
                                                            PickList::kCondition};

// Files written by older versions are single-byte; anything that is not valid UTF-8 is taken
// to be one of those.
QString DecodeText(const QByteArray& bytes) {
  // Stateless, so hasError covers the whole buffer, including a sequence cut off at its end.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8(bytes);
  if (utf8.hasError()) {
    // The raw bytes are decoded again, and the UTF-8 attempt is discarded.
    return store::FromWindows1252(std::string_view(bytes.constData(), bytes.size()));
  }
  // A leading byte order mark would otherwise become part of the first value.
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  return text;
}

QString InFolder(const QString& folder, QStringView name) {
  // Adds a slash only when missing: "/d" and "/d/" both give "/d/MISC.LST".
  return folder.endsWith(u'/') ? folder + name.toString() : folder + u'/' + name.toString();
}

}  // namespace

QStringList ReadPickList(const QString& path) {
  QStringList items;
  QFile file(store::FindCompanion(path));
  if (!file.open(QIODevice::ReadOnly)) return items;
  QString text = DecodeText(file.readAll());
  // Editors of the DOS days ended a text file with Ctrl+Z; nothing after it is text.
  const qsizetype end_mark = text.indexOf(QChar(0x1A));
  if (end_mark >= 0) text.truncate(end_mark);
  // Lines end in CR LF as written here, in LF when edited on this platform, or in a lone CR.
  qsizetype at = 0;
  while (at < text.size()) {
    qsizetype end = at;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
    // A line of 300 characters keeps its first 255.
    const QString line = text.mid(at, std::min<qsizetype>(end - at, kListLineLimit));
    if (!line.trimmed().isEmpty()) items.append(line);
    at = end;
    // CR then LF is consumed as one line end, so "A\r\nB" gives two values and not an empty third.
    if (at < text.size() && text[at] == u'\r') ++at;
    if (at < text.size() && text[at] == u'\n') ++at;
  }
  return items;
}

bool WritePickList(const QString& path, const QStringList& items, QString* not_saved) {
  QString text;
  // Every item, the last included, ends in CR LF; an empty list writes an empty file.
  for (const QString& item : items) text += item + u"\r\n"_s;
  const QString target = store::FindCompanion(path);
  const std::optional<QString> why = store::WriteWholeFile(target, text.toUtf8());
  // The message is built only when the caller asked for one; the return value alone reports
  // failure.
  if (why && not_saved != nullptr) *not_saved = store::NotSavedMessage(target, *why);
  return !why;
}

bool AddToList(QStringList& items, const QString& value) {
  const QString trimmed = value.trimmed();
  // Duplicates are checked after trimming, so " Gold " is refused when "Gold" is already there.
  if (trimmed.isEmpty() || items.contains(trimmed, Qt::CaseSensitive)) return false;
  items.append(trimmed);
  return true;
}

QString DatabaseListPath(const QString& database_base_path, PickList list) {
  // "/d/MASTER" with kTopic gives "/d/MASTER.002".
  return database_base_path + kDatabaseExtensions[static_cast<int>(list)].toString();
}

QString DefaultListPath(const QString& data_folder, PickList list) {
  return InFolder(data_folder, kDefaultNames[static_cast<int>(list)]);
}

QString MiscListPath(const QString& data_folder) { return InFolder(data_folder, u"MISC.LST"); }

PickLists::PickLists(QObject* parent) : QObject(parent) {}

const QStringList& PickLists::items(PickList list) const { return items_[static_cast<int>(list)]; }

void PickLists::SetItems(PickList list, QStringList items) {
  items_[static_cast<int>(list)] = std::move(items);
  // Emitted even when the new items equal the old ones.
  emit Changed(list);
}

bool PickLists::Add(PickList list, const QString& value) {
  if (!AddToList(items_[static_cast<int>(list)], value)) return false;
  emit Changed(list);
  return true;
}

void PickLists::LoadAllList(const QString& database_base_path, const QString& data_folder) {
  // Only the ".001" file decides; without it all three come from the defaults, so the database's
  // lists are never mixed with default ones.
  if (database_base_path.isEmpty() ||
      !store::CompanionExists(DatabaseListPath(database_base_path, PickList::kCountry))) {
    LoadDefaultList(data_folder);
    return;
  }
  for (const PickList list : kAllLists) {
    // Each SetItems emits Changed, so listeners hear three signals, one per list.
    SetItems(list, ReadPickList(DatabaseListPath(database_base_path, list)));
  }
}

std::optional<QString> PickLists::SaveAllLists(const QString& database_base_path) const {
  // No files are touched when no database is open, and that counts as success.
  if (database_base_path.isEmpty()) return std::nullopt;
  return SaveLists([&](PickList list) { return DatabaseListPath(database_base_path, list); });
}

void PickLists::LoadDefaultList(const QString& data_folder) {
  for (const PickList list : kAllLists) {
    SetItems(list, ReadPickList(DefaultListPath(data_folder, list)));
  }
}

std::optional<QString> PickLists::SaveDefaultLists(const QString& data_folder) const {
  return SaveLists([&](PickList list) { return DefaultListPath(data_folder, list); });
}

std::optional<QString> PickLists::SaveLists(const std::function<QString(PickList)>& path_of) const {
  std::optional<QString> first_failure;
  for (const PickList list : kAllLists) {
    QString not_saved;
    // A failure does not stop the loop, so later lists are still written; only the first message
    // is kept.
    if (!WritePickList(path_of(list), items(list), &not_saved) && !first_failure) {
      first_failure = not_saved;
    }
  }
  return first_failure;
}

}  // namespace edit
