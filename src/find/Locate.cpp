#include "find/Locate.h"

#include <optional>
#include <string>

#include "dbase/DbfFile.h"
#include "dbase/Env.h"
#include "find/SearchCriteria.h"
#include "store/FieldTable.h"
#include "store/FieldText.h"

namespace find {

namespace {

// Letters a-z upper-cased, every other character as it is.
QString UpperAscii(QString text) {
  for (QChar& c : text) {
    if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - u'a' + u'A');
  }
  return text;
}

}  // namespace

bool Matches(const LocateRequest& request, const QString& field_text, const double* number) {
  if (request.value.isEmpty()) return request.match == MatchType::kExact && field_text.isEmpty();
  if (number != nullptr && request.match == MatchType::kExact) {
    if (const std::optional<double> wanted = ReadPlainNumber(request.value)) {
      return *number == *wanted;
    }
  }
  const QString value = request.case_sensitive ? request.value : UpperAscii(request.value);
  const QString text = request.case_sensitive ? field_text : UpperAscii(field_text);
  switch (request.match) {
    case MatchType::kExact:
      return text == value;
    case MatchType::kStart:
      return text.startsWith(value);
    case MatchType::kAnywhere:
      return text.contains(value);
  }
  return false;
}

LocateOutcome LocateRecord(dbase::Table& table, const LocateRequest& request, bool from_first,
                           const store::NumberDisplay& numbers) {
  const int index = table.FindField(request.field.toStdString());
  if (index < 0) return LocateOutcome::kNoSuchField;
  const char type = table.field(index).type;
  const int field = index + 1;

  const std::unique_ptr<dbase::DbfFile> reader =
      dbase::DbfFile::Open(dbase::Env::Default(), table.path(), false);
  std::string record(static_cast<size_t>(reader->record_length()), ' ');
  const uint32_t current = table.recno();
  bool started = from_first || current == 0;
  uint32_t found = 0;
  table.ForEachInView([&](uint32_t recno) {
    if (!started) {
      started = recno == current;
      return true;
    }
    if (recno > reader->record_count()) reader->RefreshCount();
    reader->ReadRecords(recno, 1, record.data());
    const dbase::RecordView view(reader->fields(), record.data());
    const QString text = store::FieldText(view, field, type, numbers);
    double value = 0;
    const bool is_number = type == 'N' || type == 'F';
    if (is_number) value = view.Number(index);
    if (!Matches(request, text, is_number && !text.isEmpty() ? &value : nullptr)) return true;
    found = recno;
    return false;
  });
  if (found == 0 || !table.GotoBookmark(found)) return LocateOutcome::kNotFound;
  return LocateOutcome::kFound;
}

}  // namespace find
