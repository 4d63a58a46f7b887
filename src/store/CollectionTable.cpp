#include "store/CollectionTable.h"

#include <QFile>
#include <QFileInfo>
#include <array>

#include "store/DatabasePaths.h"
#include "store/FieldTable.h"

namespace store {

using namespace Qt::Literals::StringLiterals;

namespace {

// .DBF header: version byte at 0 (low three bits 3 for dBase III/IV), production index
// flag at 28. See dbase/DbfFile.h.
constexpr qint64 kHeaderSize = 32;
constexpr qint64 kMdxFlagOffset = 28;

}  // namespace

bool HasTag(const dbase::Table& table, std::string_view name) {
  const QString wanted = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  for (int i = 0; i < table.tag_count(); ++i) {
    if (QString::fromStdString(table.tag(i).name).compare(wanted, Qt::CaseInsensitive) == 0) {
      return true;
    }
  }
  return false;
}

QString ErrorText(const dbase::DatabaseError& error) { return QString::fromUtf8(error.what()); }

bool DBaseInUse(const QString& path) {
  try {
    dbase::Table::Open(NativePath(AbsolutePath(path)), dbase::OpenAccess::kExclusive);
  } catch (const dbase::DatabaseError&) {
    return true;
  }
  return false;
}

bool MakeNewDB(Dialogs& dialogs, const QString& path) {
  const QString full = AbsolutePath(path);
  if (QFileInfo::exists(full) && DBaseInUse(full)) {
    dialogs.ShowMessage(QStringLiteral("Error"),
                        u"The table \""_s + full +
                            u"\" is currently in use by another program.  New table creation "
                            u"will be aborted."_s,
                        MessageIcon::kError);
    return false;
  }
  dbase::Table::Create(NativePath(full), CollectionFieldDefs());
  return QFileInfo::exists(full);
}

bool CheckDBaseFormat(Dialogs& dialogs, const QString& path) {
  const QString full = AbsolutePath(path);
  if (!CompanionExists(BasePathOf(full) + u".MDX"_s)) RemoveMDXByte(full);
  bool valid = false;
  try {
    const auto table = dbase::Table::Open(NativePath(full), dbase::OpenAccess::kReadOnly);
    valid = table->field_count() == kFieldCount;
    for (int i = 0; valid && i < kFieldCount; ++i) {
      valid = FieldNumberByName(table->field(i).name) == i + 1;
    }
  } catch (const dbase::DatabaseError& error) {
    // Not a table at all: the engine's own words say more than ours would.
    dialogs.ShowMessage(QStringLiteral("Error"), ErrorText(error), MessageIcon::kError);
    return false;
  }
  if (!valid) {
    dialogs.ShowMessage(QStringLiteral("Error"),
                        QStringLiteral("This DBase file was not created with Quillbury Coins 97.  "
                                       "It cannot be opened.  You may, however, import data from "
                                       "this file using the import function."),
                        MessageIcon::kError);
  }
  return valid;
}

void RemoveMDXByte(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) return;
  std::array<char, kHeaderSize> header{};
  if (file.read(header.data(), kHeaderSize) != kHeaderSize) return;
  // A file of another kind is not ours to change, even by one byte.
  if ((header[0] & 0x07) != 0x03) return;
  if (header[kMdxFlagOffset] == 0) return;
  const char zero = 0;
  if (file.seek(kMdxFlagOffset)) file.write(&zero, 1);
}

std::string ApplySortOrder(const QString& path, const std::string& expression) {
  if (expression.empty()) return {};
  const QString full = AbsolutePath(path);
  const auto table = dbase::Table::Open(NativePath(full), dbase::OpenAccess::kExclusive);
  // The old tag goes even when its key is the same: building it anew is also how an index
  // that no longer matches its table gets put right.
  if (CompanionExists(BasePathOf(full) + u".MDX"_s) && HasTag(*table, kSortTagName)) {
    table->SetIndex({});
    table->DeleteIndex(std::string(kSortTagName));
  }
  table->AddIndex(std::string(kSortTagName), expression);
  return std::string(kSortTagName);
}

}  // namespace store
